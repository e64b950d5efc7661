// URLs as pages and feeds hand them over. A URL that parses serialises to
// ASCII, and its serialisation parses again to itself: every decision taken
// on the parsed form holds for what the web view loads.
#include "common/url.hpp"
#include "fuzz.hpp"

using namespace crewdesk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto url = parse_url(fuzz::als_tekst(data, size));
  if (!url) return 0;
  for (const char c : url->href) fuzz::moet(static_cast<unsigned char>(c) < 0x80);
  const auto opnieuw = parse_url(url->href);
  fuzz::moet(opnieuw && opnieuw->href == url->href && opnieuw->host == url->host &&
             opnieuw->scheme == url->scheme);
  return 0;
}
