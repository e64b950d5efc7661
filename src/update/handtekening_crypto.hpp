// The cryptography that installer signatures need, behind one small header
// with an implementation per platform: libsodium on Linux, libgcrypt on
// Windows. Every function is safe to call from several threads at once.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace crewdesk::handtekening_crypto {

inline constexpr std::size_t blake2b_lengte = 64;
using Blake2b512 = std::array<unsigned char, blake2b_lengte>;

// BLAKE2b-512 without a key, fed in pieces: a caller may hash a download as
// its bytes arrive. A fresh object hashes the empty input.
class Blake2b {
 public:
  Blake2b();
  ~Blake2b();
  Blake2b(const Blake2b&) = delete;
  Blake2b& operator=(const Blake2b&) = delete;
  Blake2b(Blake2b&&) noexcept;
  Blake2b& operator=(Blake2b&&) noexcept;

  // False when the library could not start; then voeg_toe and einde do
  // nothing and return false/nullopt, so a caller fails closed.
  [[nodiscard]] bool gereed() const noexcept;
  bool voeg_toe(std::span<const std::byte> bytes) noexcept;
  // The digest of everything added; afterwards the object is spent.
  [[nodiscard]] std::optional<Blake2b512> einde() noexcept;

 private:
  struct Staat;
  std::unique_ptr<Staat> staat_;
};

// Whether `handtekening` is a valid Ed25519 signature of `bericht` under
// `sleutel` (RFC 8032, strict: a non-canonical signature does not verify).
bool ed25519_klopt(const std::array<unsigned char, 64>& handtekening, std::span<const std::byte> bericht,
                   const std::array<unsigned char, 32>& sleutel) noexcept;

// Strict Base64 (standard alphabet, '=' padding required, nothing else
// allowed, unused bits zero). Nothing when the text breaks a rule or decodes
// to more than `max_bytes` bytes.
std::optional<std::string> base64_decodeer(std::string_view tekst, std::size_t max_bytes);

}  // namespace crewdesk::handtekening_crypto
