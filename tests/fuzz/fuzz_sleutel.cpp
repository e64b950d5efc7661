// Public keys, as a key file's text and as the configured Base64 of it. A key
// file that reads must read the same once encoded the way the build setting
// holds it.
#include <sodium.h>

#include <string>

#include "fuzz.hpp"
#include "update/minisign.hpp"

using namespace crewdesk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto tekst = fuzz::als_tekst(data, size);
  (void)lees_publieke_sleutel(tekst);
  const auto uit_bestand = lees_sleutelbestand(tekst);
  if (!uit_bestand) return 0;
  std::string base64(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(base64.data(), base64.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  base64.resize(base64.find('\0'));
  const auto uit_instelling = lees_publieke_sleutel(base64);
  fuzz::moet(uit_instelling && *uit_instelling == *uit_bestand);
  return 0;
}
