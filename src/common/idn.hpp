// International domain names in their ASCII form, as URL parsing needs them
// (UTS #46 processing, non-transitional, without the STD3 and DNS-length
// checks). One implementation per platform: libidn2 with ICU on Linux, the
// system's IdnToAscii on Windows.
#pragma once

#include <optional>
#include <string>

namespace crewdesk::idn {

// The ASCII form of a UTF-8 domain, or nothing when it is no valid name. A
// label already written in ASCII-compatible form ("xn--…") must decode to a
// label that encodes back to the same text. The caller handles plain ASCII
// names without such labels itself (they only need lower case).
std::optional<std::string> naar_ascii(const std::string& domein);

}  // namespace crewdesk::idn
