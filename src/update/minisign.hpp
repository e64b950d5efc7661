// Verifying downloaded installers against a minisign signature.
//
// The maker signs every installer with minisign; the client holds the public
// key as a build setting and runs nothing whose signature does not verify.
// Signature texts come from the update feed and are untrusted: every reader
// here answers "invalid" on any byte string and never throws.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace crewdesk {

// The Ed25519 public key of a minisign key pair and the identifier that
// signatures made with it carry.
struct PubliekeSleutel {
  std::array<unsigned char, 8> sleutel_id{};
  std::array<unsigned char, 32> sleutel{};

  friend bool operator==(const PubliekeSleutel&, const PubliekeSleutel&) = default;
};

// The configured form: the Base64 text of a whole public-key file.
std::optional<PubliekeSleutel> lees_publieke_sleutel(std::string_view base64_van_sleutelbestand);

// The text of a public-key file: a free comment line, then the Base64 key line.
std::optional<PubliekeSleutel> lees_sleutelbestand(std::string_view bestandstekst);

// The four lines of a minisign signature file, decoded.
struct Handtekening {
  enum class Algoritme {
    rechtstreeks,  // "Ed": Ed25519 over the bytes themselves (legacy)
    voorgehasht,   // "ED": Ed25519 over the BLAKE2b-512 digest of the bytes
  };
  Algoritme algoritme = Algoritme::voorgehasht;
  std::array<unsigned char, 8> sleutel_id{};
  std::array<unsigned char, 64> handtekening{};
  // The text after "trusted comment: "; the global signature covers it.
  std::string vertrouwd_commentaar;
  std::array<unsigned char, 64> globale_handtekening{};
};

// The form the feed carries: the Base64 text of a whole signature file.
std::optional<Handtekening> lees_handtekening(std::string_view handtekening_base64);

// The text of a signature file as minisign writes it.
std::optional<Handtekening> lees_handtekeningbestand(std::string_view bestandstekst);

struct Verificatie {
  // Which check decided, in the order they are made.
  enum class Uitkomst {
    geldig,
    onleesbare_handtekening,  // not a signature file (or not one this reader accepts)
    andere_sleutel,           // signed with another key
    handtekening_klopt_niet,  // the bytes are not the ones that were signed
    commentaar_klopt_niet,    // the trusted comment was changed
  };
  Uitkomst uitkomst = Uitkomst::onleesbare_handtekening;

  [[nodiscard]] constexpr bool geverifieerd() const noexcept { return uitkomst == Uitkomst::geldig; }
  constexpr explicit operator bool() const noexcept { return geverifieerd(); }

  friend bool operator==(const Verificatie&, const Verificatie&) = default;
};

// Checks the key identifier, then the signature over `data`, then the global
// signature over signature and trusted comment. `data` is read in place: a
// large installer is never copied.
Verificatie verifieer(const PubliekeSleutel& sleutel, const Handtekening& handtekening,
                      std::span<const std::byte> data);

Verificatie verifieer(const PubliekeSleutel& sleutel, std::string_view handtekening_base64,
                      std::span<const std::byte> data);

inline Verificatie verifieer(const PubliekeSleutel& sleutel, std::string_view handtekening_base64,
                             std::string_view data) {
  return verifieer(sleutel, handtekening_base64, std::as_bytes(std::span(data.data(), data.size())));
}

// Verifies a prehashed signature over bytes that arrive in pieces, so that a
// large download is checked as it is received and never has to be held whole.
// The pieces given to `voeg_toe`, in order, are the data; `klaar` answers as
// the one-shot `verifieer` does for the same bytes. A legacy signature signs
// the bytes themselves, not their digest, and cannot be checked this way: it
// is answered `onleesbare_handtekening`.
class Voorgehashte_verificatie {
 public:
  Voorgehashte_verificatie(const PubliekeSleutel& sleutel, const Handtekening& handtekening);
  ~Voorgehashte_verificatie();
  Voorgehashte_verificatie(Voorgehashte_verificatie&&) noexcept;
  Voorgehashte_verificatie& operator=(Voorgehashte_verificatie&&) noexcept;

  void voeg_toe(std::span<const std::byte> stuk);

  // The verdict over everything added. The digest is final after the first
  // call: later pieces are ignored and the same verdict comes back.
  Verificatie klaar();

 private:
  struct Staat;  // the hash state, kept out of this header
  std::unique_ptr<Staat> staat_;
};

}  // namespace crewdesk
