// Every reader of outside input answers "invalid" for any byte string: it
// never crashes, never throws, and never takes a hostile input as valid.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/url.hpp"
#include "crewdesk/build_settings.hpp"
#include "update/feed.hpp"
#include "update/installer.hpp"
#include "update/minisign.hpp"
#include "update/rfc3339.hpp"
#include "update/versie.hpp"
#include "update/zip_installer.hpp"
#include "window/vensterstand.hpp"

using namespace crewdesk;

namespace {

// Views the string's characters as bytes without copying, for the readers that take a byte span;
// the string must outlive the span.
std::span<const std::byte> bytes(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

// Random byte strings, truncations of real inputs, and a few pathological shapes.
std::vector<std::string> vijandige_invoer(const std::vector<std::string>& voorbeelden) {
  // Fixed shapes: empty input, a lone NUL, a byte-order mark, bytes that are never valid UTF-8,
  // 100000-deep nesting, one very long number, a 1 MiB run, a lone surrogate escape and an
  // exponent far beyond double range.
  std::vector<std::string> invoer{
      "",
      std::string(1, '\0'),
      "\xEF\xBB\xBF",
      "\xFF\xFE\xFD",
      std::string(100000, '['),
      std::string(100000, '{'),
      "[" + std::string(50000, '1') + "]",
      std::string(1 << 20, 'a'),
      "\"\\ud800\"",
      "{\"x\":1e999999}",
  };
  // A fixed seed makes the 3000 random strings, each 0 to 300 uniformly drawn bytes, the same on
  // every run, so a failing input reproduces.
  std::mt19937 willekeur(20261217);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> lengte(0, 300);
  for (int i = 0; i < 3000; ++i) {
    std::string s(lengte(willekeur), '\0');
    for (char& c : s) c = static_cast<char>(byte(willekeur));
    invoer.push_back(std::move(s));
  }
  for (const auto& voorbeeld : voorbeelden) {
    // Prefixes step by 1 + size/40, so there are at most about 40 truncations per example: a
    // 120-byte example steps by 4, giving prefixes of length 0, 4, … 116.
    for (std::size_t n = 0; n < voorbeeld.size(); n += 1 + voorbeeld.size() / 40) invoer.push_back(voorbeeld.substr(0, n));
    for (int i = 0; i < 200; ++i) {  // one flipped byte somewhere
      std::string s = voorbeeld;
      // An empty example has no byte to flip and, since n < 0 never holds, no truncations either,
      // so it adds nothing.
      if (s.empty()) break;
      // The drawn byte may equal the one it replaces, so some of the 200 copies are the unchanged
      // example.
      s[std::uniform_int_distribution<std::size_t>(0, s.size() - 1)(willekeur)] = static_cast<char>(byte(willekeur));
      invoer.push_back(std::move(s));
    }
  }
  return invoer;
}

}  // namespace

TEST(BadInput, WindowStateFile) {
  // Two valid documents back to back must be refused, so the reader has to reject trailing content
  // after the first one.
  const std::string goed = schrijf_vensterstand({200, 100, 1400, 900, false});
  for (const auto& s : vijandige_invoer({goed, "[1,2,3,4,true]"})) {
    EXPECT_NO_THROW((void)lees_vensterstand(s));
  }
  EXPECT_FALSE(lees_vensterstand(std::string(100000, '[')));
  EXPECT_FALSE(lees_vensterstand(goed + goed));
}

TEST(BadInput, FeedDocumentAndVersions) {
  const std::string goed =
      R"({"version":"1.4.2","pub_date":"2025-06-01T12:00:00Z","platforms":{"linux-x86_64":{"url":"https://h/i","signature":"c2ln"}}})";
  const std::vector<std::string> endpoints{"https://h/latest.json"};
  const std::vector<std::string> sleutels{"linux-x86_64"};
  for (const auto& s : vijandige_invoer({goed})) {
    EXPECT_NO_THROW((void)lees_feeddocument(s));
    EXPECT_NO_THROW((void)lees_feedversie(s));
    EXPECT_NO_THROW((void)is_rfc3339_date_time(s));
    const auto uitkomst = zoek_in_feed(
        endpoints, [&](const std::string&) { return std::optional<FeedAntwoord>(FeedAntwoord{200, s}); }, "1.4.1",
        sleutels);
    // The real document may be found; any other input, flipped or truncated, may count as found
    // only if lees_feeddocument still accepts it on its own.
    if (s != goed) {
      // Anything but the real document may be found only if it still reads as one.
      if (std::holds_alternative<Gevonden>(uitkomst)) {
        EXPECT_TRUE(lees_feeddocument(s)) << s;
      }
    }
  }
  // A 100 MiB body of spaces must end in Mislukt rather than a found or absent update.
  EXPECT_TRUE(std::holds_alternative<Mislukt>(zoek_in_feed(
      endpoints, [](const std::string&) { return std::optional<FeedAntwoord>(FeedAntwoord{200, std::string(100 << 20, ' ')}); },
      "1.4.1", sleutels)));
}

TEST(BadInput, SignaturesAndKeys) {
  const auto sleutel = lees_publieke_sleutel(build::update_pubkey);
  ASSERT_TRUE(sleutel);
  const std::string data = "installer";
  // The real public key, truncated or with one flipped byte, is among the inputs, so near-keys and
  // near-signatures are also checked against the signed text "installer".
  for (const auto& s : vijandige_invoer({std::string(build::update_pubkey)})) {
    EXPECT_NO_THROW((void)lees_publieke_sleutel(s));
    EXPECT_NO_THROW((void)lees_sleutelbestand(s));
    EXPECT_NO_THROW((void)lees_handtekening(s));
    EXPECT_FALSE(verifieer(*sleutel, s, bytes(data)).geverifieerd());
  }
}

TEST(BadInput, Urls) {
  for (const auto& s : vijandige_invoer({"https://crewdesk.test:8443/a/b?c=d#e", "https://[::1]/", "mailto:x@y"})) {
    EXPECT_NO_THROW((void)parse_url(s));
  }
  // 64 KiB of control bytes must be refused outright, not only survived.
  EXPECT_FALSE(parse_url(std::string(64 * 1024, '\x01')));
}

TEST(BadInput, ArchivesAndInstallers) {
  // The two examples are a local-file-header signature padded with zeros and an empty
  // end-of-central-directory record (signature plus 18 zero bytes), so flips land inside zip
  // structures.
  const std::string zip_kop = std::string("PK\x03\x04", 4);
  for (const auto& s : vijandige_invoer({zip_kop + std::string(200, '\0'), std::string("PK\x05\x06", 4) + std::string(18, '\0')})) {
    EXPECT_NO_THROW((void)herken_bestandssoort(bytes(s)));
    EXPECT_NO_THROW((void)installer_uit_zip(bytes(s), "linux"));
    EXPECT_NO_THROW((void)installer_uit_zip(bytes(s), "windows"));
  }
}
