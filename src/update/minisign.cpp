#include "update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <vector>

namespace crewdesk {
namespace {

// The reading rules follow what the minisign tool itself accepts, so that a
// signature the maker checked with `minisign -V` is accepted here too: lines
// end in LF or CRLF, the last line may lack its end, anything after the fourth
// line is ignored, and the untrusted comment is not looked at beyond its prefix.
constexpr std::string_view onvertrouwd_voorvoegsel = "untrusted comment: ";
constexpr std::string_view vertrouwd_voorvoegsel = "trusted comment: ";

// Longest comment lines minisign reads, line end included.
constexpr std::size_t max_onvertrouwde_regel = 1023;
constexpr std::size_t max_vertrouwde_regel = 8191;

// A signature file is under 10 KiB; a key file about 120 bytes. Anything much
// larger is refused before decoding, so that a hostile feed cannot make us
// allocate at will.
constexpr std::size_t max_bestandsgrootte = 64 * 1024;
constexpr std::size_t max_base64_lengte = (max_bestandsgrootte + 2) / 3 * 4;

// For the Base64 lines, whose exact decoded length is checked anyway.
constexpr std::size_t geen_grens = max_bestandsgrootte;

constexpr std::array<unsigned char, 2> label_rechtstreeks{'E', 'd'};
constexpr std::array<unsigned char, 2> label_voorgehasht{'E', 'D'};

bool sodium_gereed() {
  // The initialisation of a function-local static runs exactly once, also
  // when several threads verify at the same time.
  static const bool gereed = sodium_init() >= 0;
  return gereed;
}

// Takes the next line off `rest`: the bytes up to the line feed (or the end),
// without a carriage return before it. A line that is too long with its line
// end, or that holds a NUL byte, is refused, as minisign does. (A line that
// runs to the end leaves nothing for the lines that must follow it.)
std::optional<std::string_view> neem_regel(std::string_view& rest, std::size_t max_lengte) {
  const std::size_t lf = rest.find('\n');
  const std::size_t inhoud_lengte = lf == std::string_view::npos ? rest.size() : lf;
  const std::size_t ruwe_lengte = lf == std::string_view::npos ? rest.size() : lf + 1;
  if (ruwe_lengte > max_lengte) {
    return std::nullopt;
  }
  std::string_view regel = rest.substr(0, inhoud_lengte);
  rest.remove_prefix(ruwe_lengte);
  if (!regel.empty() && regel.back() == '\r') {
    regel.remove_suffix(1);
  }
  if (regel.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  return regel;
}

// Strict Base64 (standard alphabet, padding required, no other characters,
// unused bits zero) of exactly N bytes.
template <std::size_t N>
std::optional<std::array<unsigned char, N>> decodeer_precies(std::string_view base64) {
  std::array<unsigned char, N> bytes{};
  std::size_t lengte = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), base64.data(), base64.size(), nullptr, &lengte,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      lengte != N) {
    return std::nullopt;
  }
  return bytes;
}

// Strict Base64 of a whole file, up to the size limit.
std::optional<std::string> decodeer_bestand(std::string_view base64) {
  if (base64.empty() || base64.size() > max_base64_lengte) {
    return std::nullopt;
  }
  std::string tekst(base64.size() / 4 * 3 + 3, '\0');
  std::size_t lengte = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(tekst.data()), tekst.size(), base64.data(),
                        base64.size(), nullptr, &lengte, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  tekst.resize(lengte);
  return tekst;
}

template <std::size_t N>
bool begint_met(const std::array<unsigned char, N>& bytes, const std::array<unsigned char, 2>& label) {
  return std::equal(label.begin(), label.end(), bytes.begin());
}

}  // namespace

std::optional<PubliekeSleutel> lees_sleutelbestand(std::string_view bestandstekst) {
  if (bestandstekst.size() > max_bestandsgrootte) {
    return std::nullopt;
  }
  // The first line is a free comment; minisign itself does not read it.
  const std::size_t lf = bestandstekst.find('\n');
  if (lf == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view rest = bestandstekst.substr(lf + 1);
  const auto regel = neem_regel(rest, geen_grens);
  if (!regel) {
    return std::nullopt;
  }
  // "Ed", key identifier, Ed25519 key.
  const auto bytes = decodeer_precies<42>(*regel);
  if (!bytes || !begint_met(*bytes, label_rechtstreeks)) {
    return std::nullopt;
  }
  PubliekeSleutel sleutel;
  std::copy_n(bytes->begin() + 2, 8, sleutel.sleutel_id.begin());
  std::copy_n(bytes->begin() + 10, 32, sleutel.sleutel.begin());
  return sleutel;
}

std::optional<PubliekeSleutel> lees_publieke_sleutel(std::string_view base64_van_sleutelbestand) {
  const auto tekst = decodeer_bestand(base64_van_sleutelbestand);
  if (!tekst) {
    return std::nullopt;
  }
  return lees_sleutelbestand(*tekst);
}

std::optional<Handtekening> lees_handtekeningbestand(std::string_view bestandstekst) {
  if (bestandstekst.size() > max_bestandsgrootte) {
    return std::nullopt;
  }
  std::string_view rest = bestandstekst;

  const auto onvertrouwd = neem_regel(rest, max_onvertrouwde_regel);
  if (!onvertrouwd || !onvertrouwd->starts_with(onvertrouwd_voorvoegsel)) {
    return std::nullopt;
  }

  const auto handtekeningregel = neem_regel(rest, geen_grens);
  if (!handtekeningregel) {
    return std::nullopt;
  }
  // Algorithm label, key identifier, Ed25519 signature.
  const auto bytes = decodeer_precies<74>(*handtekeningregel);
  if (!bytes) {
    return std::nullopt;
  }
  Handtekening handtekening;
  if (begint_met(*bytes, label_voorgehasht)) {
    handtekening.algoritme = Handtekening::Algoritme::voorgehasht;
  } else if (begint_met(*bytes, label_rechtstreeks)) {
    handtekening.algoritme = Handtekening::Algoritme::rechtstreeks;
  } else {
    return std::nullopt;
  }
  std::copy_n(bytes->begin() + 2, 8, handtekening.sleutel_id.begin());
  std::copy_n(bytes->begin() + 10, 64, handtekening.handtekening.begin());

  const auto vertrouwd = neem_regel(rest, max_vertrouwde_regel);
  if (!vertrouwd || !vertrouwd->starts_with(vertrouwd_voorvoegsel)) {
    return std::nullopt;
  }
  handtekening.vertrouwd_commentaar = vertrouwd->substr(vertrouwd_voorvoegsel.size());

  const auto globale_regel = neem_regel(rest, geen_grens);
  if (!globale_regel) {
    return std::nullopt;
  }
  const auto globaal = decodeer_precies<64>(*globale_regel);
  if (!globaal) {
    return std::nullopt;
  }
  handtekening.globale_handtekening = *globaal;
  return handtekening;
}

std::optional<Handtekening> lees_handtekening(std::string_view handtekening_base64) {
  const auto tekst = decodeer_bestand(handtekening_base64);
  if (!tekst) {
    return std::nullopt;
  }
  return lees_handtekeningbestand(*tekst);
}

namespace {

using Samenvatting = std::array<unsigned char, crypto_generichash_BYTES_MAX>;

// The checks after the signed bytes are known: the signature over `bericht`
// (the bytes themselves, or their digest for a prehashed signature), then the
// global signature that binds the trusted comment to it.
Verificatie verifieer_bericht(const PubliekeSleutel& sleutel, const Handtekening& handtekening,
                              const unsigned char* bericht, std::size_t lengte) {
  if (crypto_sign_verify_detached(handtekening.handtekening.data(), bericht, lengte, sleutel.sleutel.data()) != 0) {
    return {Verificatie::Uitkomst::handtekening_klopt_niet};
  }
  std::vector<unsigned char> gedekt(handtekening.handtekening.begin(), handtekening.handtekening.end());
  gedekt.insert(gedekt.end(), handtekening.vertrouwd_commentaar.begin(),
                handtekening.vertrouwd_commentaar.end());
  if (crypto_sign_verify_detached(handtekening.globale_handtekening.data(), gedekt.data(), gedekt.size(),
                                  sleutel.sleutel.data()) != 0) {
    return {Verificatie::Uitkomst::commentaar_klopt_niet};
  }
  return {Verificatie::Uitkomst::geldig};
}

// What can be decided before any byte is hashed: the key identifier is only
// a label, but comparing it first tells "signed with another key" apart from
// "changed" without any cryptography; without a working library nothing can
// be shown to be genuine, so that fails closed.
std::optional<Verificatie> vooraf_beslist(const PubliekeSleutel& sleutel, const Handtekening& handtekening) {
  if (handtekening.sleutel_id != sleutel.sleutel_id) {
    return Verificatie{Verificatie::Uitkomst::andere_sleutel};
  }
  if (!sodium_gereed()) {
    return Verificatie{Verificatie::Uitkomst::handtekening_klopt_niet};
  }
  return std::nullopt;
}

}  // namespace

Verificatie verifieer(const PubliekeSleutel& sleutel, const Handtekening& handtekening,
                      std::span<const std::byte> data) {
  if (const auto beslist = vooraf_beslist(sleutel, handtekening)) {
    return *beslist;
  }

  // An empty span may carry a null pointer; the library wants a real one.
  static constexpr unsigned char leeg = 0;
  const unsigned char* bytes =
      data.empty() ? &leeg : reinterpret_cast<const unsigned char*>(data.data());

  if (handtekening.algoritme == Handtekening::Algoritme::voorgehasht) {
    Samenvatting samenvatting{};
    if (crypto_generichash(samenvatting.data(), samenvatting.size(), bytes, data.size(), nullptr, 0) != 0) {
      return {Verificatie::Uitkomst::handtekening_klopt_niet};
    }
    return verifieer_bericht(sleutel, handtekening, samenvatting.data(), samenvatting.size());
  }
  return verifieer_bericht(sleutel, handtekening, bytes, data.size());
}

struct Voorgehashte_verificatie::Staat {
  PubliekeSleutel sleutel;
  Handtekening handtekening;
  crypto_generichash_state hash{};
  // Set as soon as the verdict is known: before hashing when the signature
  // cannot be checked this way, else by `klaar`.
  std::optional<Verificatie> uitkomst;
};

Voorgehashte_verificatie::Voorgehashte_verificatie(const PubliekeSleutel& sleutel, const Handtekening& handtekening)
    : staat_(std::make_unique<Staat>()) {
  staat_->sleutel = sleutel;
  staat_->handtekening = handtekening;
  if (handtekening.algoritme != Handtekening::Algoritme::voorgehasht) {
    staat_->uitkomst = Verificatie{Verificatie::Uitkomst::onleesbare_handtekening};
  } else if (auto beslist = vooraf_beslist(sleutel, handtekening)) {
    staat_->uitkomst = beslist;
  } else if (crypto_generichash_init(&staat_->hash, nullptr, 0, crypto_generichash_BYTES_MAX) != 0) {
    staat_->uitkomst = Verificatie{Verificatie::Uitkomst::handtekening_klopt_niet};
  }
}

Voorgehashte_verificatie::~Voorgehashte_verificatie() = default;
Voorgehashte_verificatie::Voorgehashte_verificatie(Voorgehashte_verificatie&&) noexcept = default;
Voorgehashte_verificatie& Voorgehashte_verificatie::operator=(Voorgehashte_verificatie&&) noexcept = default;

void Voorgehashte_verificatie::voeg_toe(std::span<const std::byte> stuk) {
  if (!staat_ || staat_->uitkomst || stuk.empty()) {
    return;
  }
  if (crypto_generichash_update(&staat_->hash, reinterpret_cast<const unsigned char*>(stuk.data()), stuk.size()) !=
      0) {
    staat_->uitkomst = Verificatie{Verificatie::Uitkomst::handtekening_klopt_niet};
  }
}

Verificatie Voorgehashte_verificatie::klaar() {
  if (!staat_) {
    return {Verificatie::Uitkomst::handtekening_klopt_niet};
  }
  if (!staat_->uitkomst) {
    Samenvatting samenvatting{};
    staat_->uitkomst =
        crypto_generichash_final(&staat_->hash, samenvatting.data(), samenvatting.size()) != 0
            ? Verificatie{Verificatie::Uitkomst::handtekening_klopt_niet}
            : verifieer_bericht(staat_->sleutel, staat_->handtekening, samenvatting.data(), samenvatting.size());
  }
  return *staat_->uitkomst;
}

Verificatie verifieer(const PubliekeSleutel& sleutel, std::string_view handtekening_base64,
                      std::span<const std::byte> data) {
  const auto handtekening = lees_handtekening(handtekening_base64);
  if (!handtekening) {
    return {Verificatie::Uitkomst::onleesbare_handtekening};
  }
  return verifieer(sleutel, *handtekening, data);
}

}  // namespace crewdesk
