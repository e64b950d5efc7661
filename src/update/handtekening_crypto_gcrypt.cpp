// The signature cryptography on libgcrypt (Windows), with Base64 of its own:
// the same answers as the libsodium implementation, case for case.
#include "update/handtekening_crypto.hpp"

#include <gcrypt.h>

#include <algorithm>
#include <climits>
#include <new>

namespace crewdesk::handtekening_crypto {
namespace {

bool gcrypt_gereed() {
  // The initialisation of a function-local static runs exactly once, also
  // when several threads verify at the same time. Only public data passes
  // through here, so no secure memory is needed.
  static const bool gereed = [] {
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) return false;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P) != 0;
  }();
  return gereed;
}

class SExpressie {
 public:
  SExpressie() = default;
  SExpressie(const SExpressie&) = delete;
  SExpressie& operator=(const SExpressie&) = delete;
  ~SExpressie() { gcry_sexp_release(sexp_); }
  gcry_sexp_t* adres() { return &sexp_; }
  gcry_sexp_t get() const { return sexp_; }

 private:
  gcry_sexp_t sexp_ = nullptr;
};

// The order L of the Ed25519 group, little-endian. RFC 8032 requires S < L;
// libgcrypt reduces S instead, so a signature with L added to S would pass
// there although it is not the one that was made.
constexpr std::array<unsigned char, 32> groepsorde{
    0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

bool s_is_canoniek(const std::array<unsigned char, 64>& handtekening) {
  for (std::size_t i = 32; i-- > 0;) {
    const unsigned char s = handtekening[32 + i];
    if (s != groepsorde[i]) return s < groepsorde[i];
  }
  return false;  // S == L
}

int base64_waarde(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

struct Blake2b::Staat {
  gcry_md_hd_t hd = nullptr;
  ~Staat() { gcry_md_close(hd); }
};

Blake2b::Blake2b() : staat_(new (std::nothrow) Staat) {
  if (staat_ && gcrypt_gereed() && gcry_md_open(&staat_->hd, GCRY_MD_BLAKE2B_512, 0) != 0) {
    staat_->hd = nullptr;
  }
}
Blake2b::~Blake2b() = default;
Blake2b::Blake2b(Blake2b&&) noexcept = default;
Blake2b& Blake2b::operator=(Blake2b&&) noexcept = default;

bool Blake2b::gereed() const noexcept { return staat_ && staat_->hd != nullptr; }

bool Blake2b::voeg_toe(std::span<const std::byte> bytes) noexcept {
  if (!gereed()) return false;
  if (!bytes.empty()) gcry_md_write(staat_->hd, bytes.data(), bytes.size());
  return true;
}

std::optional<Blake2b512> Blake2b::einde() noexcept {
  if (!gereed()) return std::nullopt;
  std::optional<Blake2b512> uit;
  if (const unsigned char* samenvatting = gcry_md_read(staat_->hd, GCRY_MD_BLAKE2B_512)) {
    uit.emplace();
    std::copy_n(samenvatting, blake2b_lengte, uit->begin());
  }
  gcry_md_close(staat_->hd);
  staat_->hd = nullptr;
  return uit;
}

bool ed25519_klopt(const std::array<unsigned char, 64>& handtekening, std::span<const std::byte> bericht,
                   const std::array<unsigned char, 32>& sleutel) noexcept {
  // Without a working library nothing can be shown to be genuine: fail closed.
  if (!gcrypt_gereed() || !s_is_canoniek(handtekening)) return false;
  // The library takes lengths as int; a larger message cannot be verified.
  if (bericht.size() > static_cast<std::size_t>(INT_MAX)) return false;

  static constexpr unsigned char leeg = 0;
  const void* bytes = bericht.empty() ? static_cast<const void*>(&leeg) : static_cast<const void*>(bericht.data());
  SExpressie sig, data, sleutel_sexp;
  if (gcry_sexp_build(sig.adres(), nullptr, "(sig-val(eddsa(r %b)(s %b)))", 32, handtekening.data(), 32,
                      handtekening.data() + 32) != 0 ||
      gcry_sexp_build(data.adres(), nullptr, "(data(flags eddsa)(hash-algo sha512)(value %b))",
                      static_cast<int>(bericht.size()), bytes) != 0 ||
      gcry_sexp_build(sleutel_sexp.adres(), nullptr, "(public-key(ecc(curve Ed25519)(flags eddsa)(q %b)))", 32,
                      sleutel.data()) != 0) {
    return false;
  }
  return gcry_pk_verify(sig.get(), data.get(), sleutel_sexp.get()) == 0;
}

std::optional<std::string> base64_decodeer(std::string_view tekst, std::size_t max_bytes) {
  std::string bytes;
  unsigned verzameld = 0;  // bits not yet written, in the low end
  unsigned aantal_bits = 0;
  std::size_t i = 0;
  for (; i < tekst.size(); ++i) {
    const int waarde = base64_waarde(tekst[i]);
    if (waarde < 0) break;
    verzameld = (verzameld << 6U) | static_cast<unsigned>(waarde);
    aantal_bits += 6;
    if (aantal_bits >= 8) {
      aantal_bits -= 8;
      if (bytes.size() == max_bytes) return std::nullopt;
      bytes.push_back(static_cast<char>((verzameld >> aantal_bits) & 0xFFU));
      verzameld &= (1U << aantal_bits) - 1U;
    }
  }
  // One character alone carries no whole byte; bits left over must be zero.
  if (aantal_bits > 4 || verzameld != 0) return std::nullopt;
  // Exactly the padding the last group needs, then the end.
  const std::size_t opvulling = aantal_bits / 2;
  for (std::size_t n = 0; n < opvulling; ++n, ++i) {
    if (i >= tekst.size() || tekst[i] != '=') return std::nullopt;
  }
  if (i != tekst.size()) return std::nullopt;
  return bytes;
}

}  // namespace crewdesk::handtekening_crypto
