// The host part of URL parsing: IPv6 literals, domains (with international
// names brought to their ASCII form), IPv4 addresses in all the notations
// the web accepts, and the opaque hosts of non-special schemes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace crewdesk::url_detail {

// Parses the host text of a URL and answers its serialisation, or nullopt
// when it is not a valid host. `is_opaque` is true for non-special schemes.
std::optional<std::string> parse_host(std::u32string_view input, bool is_opaque);

// Appends the UTF-8 bytes of `c` as %XX escapes (upper-case hex).
void append_percent_encoded(std::string& out, char32_t c);

}  // namespace crewdesk::url_detail
