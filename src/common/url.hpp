// Absolute URLs read the way the web view reads them (the WHATWG URL
// Standard's basic URL parser, without a base URL), so that every decision
// about a URL is taken on the same host, scheme and path the web view will
// actually load.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace crewdesk {

struct Url {
  std::string scheme;  // lower case, without ':'
  std::string username;
  std::string password;
  std::optional<std::string> host;    // serialised host; nullopt when the URL has none
  std::optional<std::uint16_t> port;  // nullopt when absent or the scheme's default
  std::string path;                   // serialised path (the opaque path of a URL such as mailto:)
  std::optional<std::string> query;     // without '?'
  std::optional<std::string> fragment;  // without '#'
  std::string href;                     // the whole serialisation; always ASCII

  // http, https, ws, wss, ftp and file.
  bool is_special() const;
};

// Parses an absolute URL. Answers nullopt for anything that is not one,
// including input that is not valid UTF-8. Never throws.
std::optional<Url> parse_url(std::string_view input);

}  // namespace crewdesk
