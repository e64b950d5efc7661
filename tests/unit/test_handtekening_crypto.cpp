// The cryptography under the signature check, the same cases for every
// implementation (libsodium on Linux, libgcrypt on Windows): published test
// vectors, what must not verify, and strict Base64.
#include "update/handtekening_crypto.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace crewdesk::handtekening_crypto {
namespace {

std::vector<unsigned char> uit_hex(std::string_view hex) {
  std::vector<unsigned char> uit;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    uit.push_back(static_cast<unsigned char>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return uit;
}

template <std::size_t N>
std::array<unsigned char, N> array_uit_hex(std::string_view hex) {
  const auto bytes = uit_hex(hex);
  std::array<unsigned char, N> uit{};
  EXPECT_EQ(bytes.size(), N) << hex;
  std::copy_n(bytes.begin(), std::min(N, bytes.size()), uit.begin());
  return uit;
}

std::span<const std::byte> als_bytes(std::string_view s) { return std::as_bytes(std::span(s.data(), s.size())); }
std::span<const std::byte> als_bytes(const std::vector<unsigned char>& v) { return std::as_bytes(std::span(v)); }

std::string hex(const Blake2b512& bytes) {
  static constexpr char cijfers[] = "0123456789abcdef";
  std::string uit;
  for (const unsigned char b : bytes) {
    uit += cijfers[b >> 4U];
    uit += cijfers[b & 0x0FU];
  }
  return uit;
}

// ---------------------------------------------------------------- BLAKE2b-512

// RFC 7693 (appendix A) and the reference implementation's empty input.
TEST(Blake2b, KnownDigestsInOnePieceAndInMany) {
  struct Geval {
    std::string invoer;
    std::string_view verwacht;
  };
  std::string lang;
  for (unsigned i = 0; i < 1000; ++i) lang += static_cast<char>(i & 0xFFU);
  const Geval gevallen[] = {
      {"", "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419"
           "d25e1031afee585313896444934eb04b903a685b1448b755d56f701afe9be2ce"},
      {"abc", "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
              "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923"},
  };
  for (const auto& g : gevallen) {
    Blake2b heel;
    ASSERT_TRUE(heel.gereed());
    EXPECT_TRUE(heel.voeg_toe(als_bytes(g.invoer)));
    const auto samenvatting = heel.einde();
    ASSERT_TRUE(samenvatting);
    EXPECT_EQ(hex(*samenvatting), g.verwacht) << '"' << g.invoer << '"';
  }

  // Pieces of every size from 1 to 200 bytes (across the 128-byte blocks)
  // give the digest of the whole.
  Blake2b heel;
  heel.voeg_toe(als_bytes(lang));
  const auto verwacht = heel.einde();
  ASSERT_TRUE(verwacht);
  for (std::size_t stuk : {1U, 7U, 127U, 128U, 129U, 200U}) {
    Blake2b in_stukken;
    for (std::size_t i = 0; i < lang.size(); i += stuk) {
      in_stukken.voeg_toe(als_bytes(std::string_view(lang).substr(i, stuk)));
    }
    in_stukken.voeg_toe({});  // an empty piece changes nothing
    EXPECT_EQ(in_stukken.einde(), verwacht) << "pieces of " << stuk;
  }
}

TEST(Blake2b, ASpentHasherAnswersNothing) {
  Blake2b hasher;
  hasher.voeg_toe(als_bytes("abc"));
  ASSERT_TRUE(hasher.einde());
  EXPECT_FALSE(hasher.voeg_toe(als_bytes("more")));
  EXPECT_FALSE(hasher.einde());

  Blake2b verplaatst(std::move(hasher));
  EXPECT_FALSE(verplaatst.gereed());
}

// ---------------------------------------------------------------- Ed25519

// RFC 8032, section 7.1, tests 1 to 3.
struct Vector {
  const char* naam;
  std::string_view sleutel;
  std::string_view bericht;
  std::string_view handtekening;
};
constexpr Vector rfc8032[] = {
    {"test 1", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"test 2", "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"test 3", "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

// Adds the group order L to the S half: the same value, not canonically encoded.
std::array<unsigned char, 64> met_l_bij_s(std::array<unsigned char, 64> handtekening) {
  static constexpr std::array<unsigned char, 32> l{
      0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
  unsigned overdracht = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    const unsigned som = handtekening[32 + i] + l[i] + overdracht;
    handtekening[32 + i] = static_cast<unsigned char>(som & 0xFFU);
    overdracht = som >> 8U;
  }
  return handtekening;
}

TEST(Ed25519, PublishedVectorsVerifyAndEveryChangeIsRefused) {
  for (const auto& v : rfc8032) {
    SCOPED_TRACE(v.naam);
    const auto sleutel = array_uit_hex<32>(v.sleutel);
    const auto bericht = uit_hex(v.bericht);
    const auto handtekening = array_uit_hex<64>(v.handtekening);
    EXPECT_TRUE(ed25519_klopt(handtekening, als_bytes(bericht), sleutel));

    // A flipped bit in the signature's R half, in its S half, in the key.
    for (const std::size_t bit : {0U, 255U, 256U, 500U}) {
      auto anders = handtekening;
      anders[bit / 8] ^= static_cast<unsigned char>(1U << (bit % 8));
      EXPECT_FALSE(ed25519_klopt(anders, als_bytes(bericht), sleutel)) << "signature bit " << bit;
    }
    auto andere_sleutel = sleutel;
    andere_sleutel[5] ^= 0x10U;
    EXPECT_FALSE(ed25519_klopt(handtekening, als_bytes(bericht), andere_sleutel));

    // One byte more, one byte fewer.
    auto langer = bericht;
    langer.push_back(0);
    EXPECT_FALSE(ed25519_klopt(handtekening, als_bytes(langer), sleutel));
    if (!bericht.empty()) {
      const std::vector<unsigned char> korter(bericht.begin(), bericht.end() - 1);
      EXPECT_FALSE(ed25519_klopt(handtekening, als_bytes(korter), sleutel));
    }

    // S + L is the same number modulo L, but not the signature that was made.
    EXPECT_FALSE(ed25519_klopt(met_l_bij_s(handtekening), als_bytes(bericht), sleutel));
  }
}

// ---------------------------------------------------------------- Base64

TEST(Base64, DecodesOnlyStrictStandardText) {
  struct Geval {
    std::string_view tekst;
    std::size_t max_bytes;
    std::optional<std::string> verwacht;
  };
  const Geval gevallen[] = {
      {"", 10, std::string()},
      {"TWFu", 10, "Man"},
      {"TWE=", 10, "Ma"},
      {"TQ==", 10, "M"},
      {"+/+/", 10, std::string("\xfb\xff\xbf", 3)},
      {"AAAA", 10, std::string(3, '\0')},
      {"TWFu", 3, "Man"},      // exactly the limit
      {"TWFu", 2, std::nullopt},  // one byte over
      {"TWFuTQ==", 3, std::nullopt},
      {"TWE", 10, std::nullopt},     // padding missing
      {"TQ", 10, std::nullopt},
      {"TQ=", 10, std::nullopt},     // padding short
      {"TQ===", 10, std::nullopt},   // padding too long
      {"TWFu====", 10, std::nullopt},
      {"T", 10, std::nullopt},       // six bits make no byte
      {"TR==", 10, std::nullopt},    // unused bits not zero
      {"TWF=", 10, std::nullopt},
      {"TW=u", 10, std::nullopt},    // padding inside
      {"=TWF", 10, std::nullopt},
      {"TW Fu", 10, std::nullopt},   // white space
      {"TWFu\n", 10, std::nullopt},
      {"TWF-", 10, std::nullopt},    // URL-safe alphabet
      {"TWF_", 10, std::nullopt},
      {std::string_view("TW\0u", 4), 10, std::nullopt},
      {"TWFu\xc3\xa9", 10, std::nullopt},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(base64_decodeer(g.tekst, g.max_bytes), g.verwacht)
        << '"' << std::string(g.tekst) << "\" at most " << g.max_bytes;
  }
}

}  // namespace
}  // namespace crewdesk::handtekening_crypto
