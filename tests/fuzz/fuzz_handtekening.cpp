// Signature texts: as the feed carries them (Base64 of the whole file) and as
// minisign writes them. A signature that reads is verified against the seed
// corpus's key over a fixed text, so the key-id, signature and comment checks
// run too.
#include "fuzz.hpp"
#include "update/minisign.hpp"

using namespace crewdesk;

namespace {
// The public half of a throw-away key whose signatures over `ondertekend` are
// in the seed corpus; its secret half no longer exists.
constexpr std::string_view sleutelbestand_tekst =
    "untrusted comment: minisign public key 96C35BD5D967E9DF\n"
    "RWTf6WfZ1VvDlskBT/L6/u8KfXeUTFpRVXbfgwjEaDa2m9VvVI9co5dd\n";
constexpr std::string_view ondertekend = "crewdesk fuzz\n";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto sleutel = lees_sleutelbestand(sleutelbestand_tekst);
  fuzz::moet(sleutel.has_value());
  const auto tekst = fuzz::als_tekst(data, size);
  const auto bytes = std::as_bytes(std::span(ondertekend.data(), ondertekend.size()));
  if (const auto uit_feed = lees_handtekening(tekst)) {
    (void)verifieer(*sleutel, *uit_feed, bytes);
  }
  if (const auto uit_bestand = lees_handtekeningbestand(tekst)) {
    (void)verifieer(*sleutel, *uit_bestand, bytes);
  }
  (void)verifieer(*sleutel, tekst, ondertekend);
  return 0;
}
