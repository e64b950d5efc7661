// The signature cryptography on libsodium (Linux).
#include "update/handtekening_crypto.hpp"

#include <sodium.h>

#include <new>

namespace crewdesk::handtekening_crypto {
namespace {

bool sodium_gereed() {
  // The initialisation of a function-local static runs exactly once, also
  // when several threads verify at the same time.
  static const bool gereed = sodium_init() >= 0;
  return gereed;
}

// An empty span may carry a null pointer; the library wants a real one.
const unsigned char* bytes_van(std::span<const std::byte> bytes) {
  static constexpr unsigned char leeg = 0;
  return bytes.empty() ? &leeg : reinterpret_cast<const unsigned char*>(bytes.data());
}

}  // namespace

struct Blake2b::Staat {
  crypto_generichash_state toestand{};
  bool bruikbaar = false;
};

Blake2b::Blake2b() : staat_(new (std::nothrow) Staat) {
  if (staat_ && sodium_gereed()) {
    staat_->bruikbaar = crypto_generichash_init(&staat_->toestand, nullptr, 0, blake2b_lengte) == 0;
  }
}
Blake2b::~Blake2b() = default;
Blake2b::Blake2b(Blake2b&&) noexcept = default;
Blake2b& Blake2b::operator=(Blake2b&&) noexcept = default;

bool Blake2b::gereed() const noexcept { return staat_ && staat_->bruikbaar; }

bool Blake2b::voeg_toe(std::span<const std::byte> bytes) noexcept {
  if (!gereed()) return false;
  if (crypto_generichash_update(&staat_->toestand, bytes_van(bytes), bytes.size()) != 0) {
    staat_->bruikbaar = false;
  }
  return staat_->bruikbaar;
}

std::optional<Blake2b512> Blake2b::einde() noexcept {
  if (!gereed()) return std::nullopt;
  staat_->bruikbaar = false;
  Blake2b512 samenvatting{};
  if (crypto_generichash_final(&staat_->toestand, samenvatting.data(), samenvatting.size()) != 0) {
    return std::nullopt;
  }
  return samenvatting;
}

bool ed25519_klopt(const std::array<unsigned char, 64>& handtekening, std::span<const std::byte> bericht,
                   const std::array<unsigned char, 32>& sleutel) noexcept {
  // Without a working library nothing can be shown to be genuine: fail closed.
  if (!sodium_gereed()) return false;
  return crypto_sign_verify_detached(handtekening.data(), bytes_van(bericht), bericht.size(), sleutel.data()) == 0;
}

std::optional<std::string> base64_decodeer(std::string_view tekst, std::size_t max_bytes) {
  if (tekst.size() / 4 * 3 > max_bytes + 3) return std::nullopt;
  std::string bytes(tekst.size() / 4 * 3 + 3, '\0');
  std::size_t lengte = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), tekst.data(), tekst.size(),
                        nullptr, &lengte, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      lengte > max_bytes) {
    return std::nullopt;
  }
  bytes.resize(lengte);
  return bytes;
}

}  // namespace crewdesk::handtekening_crypto
