// Signature checks against fixtures made by the minisign tool itself, so that
// what the maker's `minisign -S` writes is what the client accepts. Key pairs
// are made afresh in a temporary folder for every run; none is committed.
#include "update/minisign.hpp"

#include "crewdesk/build_settings.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace crewdesk {

// Readable names in failure messages.
void PrintTo(Verificatie::Uitkomst u, std::ostream* os) {
  // GoogleTest calls this to print an outcome in failure messages; a value outside the named ones
  // prints "?".
  switch (u) {
    case Verificatie::Uitkomst::geldig: *os << "geldig"; return;
    case Verificatie::Uitkomst::onleesbare_handtekening: *os << "onleesbare_handtekening"; return;
    case Verificatie::Uitkomst::andere_sleutel: *os << "andere_sleutel"; return;
    case Verificatie::Uitkomst::handtekening_klopt_niet: *os << "handtekening_klopt_niet"; return;
    case Verificatie::Uitkomst::commentaar_klopt_niet: *os << "commentaar_klopt_niet"; return;
  }
  *os << "?";
}

namespace {

using Uitkomst = Verificatie::Uitkomst;
namespace fs = std::filesystem;

// Every fixture signature is made with this trusted comment, and parsed comments are compared with
// it.
constexpr std::string_view vertrouwd_commentaar = "crewdesk 1.4.2 windows-x86_64";

// Wraps the text in single quotes and writes each embedded quote as close, escaped quote, reopen:
// it's becomes 'it'\''s'. The commands run through std::system with paths under the temporary
// folder.
std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Reads the whole file as binary; a missing file reads as an empty string.
std::string lees(const fs::path& pad) {
  std::ifstream in(pad, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void schrijf(const fs::path& pad, std::string_view inhoud) {
  std::ofstream out(pad, std::ios::binary);
  out.write(inhoud.data(), static_cast<std::streamsize>(inhoud.size()));
}

// The verifier takes a signature or key file as Base64 of the whole file, with the standard
// alphabet and padding. ENCODED_LEN counts the terminating NUL, which the resize drops.
std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// A buffer as large as the input is enough, because decoding only shrinks. No characters are
// passed to be ignored, so any whitespace fails the decode; a failure is recorded and gives an
// empty string.
std::string uit_base64(std::string_view tekst) {
  std::string out(tekst.size(), '\0');
  std::size_t lengte = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), tekst.data(),
                        tekst.size(), nullptr, &lengte, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    ADD_FAILURE() << "fixture is not Base64: " << tekst;
    return {};
  }
  out.resize(lengte);
  return out;
}

// The lines of a file as minisign writes it (LF after each line).
std::vector<std::string> regels(std::string_view bestand) {
  // getline drops the LF but keeps a CR, so CRLF input yields lines ending in '\r'; a last line
  // without LF is still read.
  std::vector<std::string> uit;
  std::istringstream in{std::string(bestand)};
  for (std::string r; std::getline(in, r);) {
    uit.push_back(r);
  }
  return uit;
}

// Puts the line end after every line, the last one included.
std::string samen(const std::vector<std::string>& r, std::string_view einde = "\n") {
  std::string uit;
  for (const auto& regel : r) {
    uit += regel;
    uit += einde;
  }
  return uit;
}

std::span<const std::byte> als_bytes(std::string_view s) {
  return std::as_bytes(std::span(s.data(), s.size()));
}

// The order of the Ed25519 group, little-endian: adding it to the S half of a
// signature gives the same value in a non-canonical encoding.
constexpr std::array<unsigned char, 32> groepsorde{
    0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

// Adds the 32-byte little-endian group order to the S half at s_begin, byte by byte with carry.
// For example, a first byte of 0x20 gives 0x20 + 0xed = 0x10d: byte 0x0d with carry 1. A canonical
// S is below L, which is below 2^253, so the sum fits in 32 bytes.
void tel_groepsorde_op(std::string& bytes, std::size_t s_begin) {
  unsigned overdracht = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    const unsigned som = static_cast<unsigned char>(bytes[s_begin + i]) + groepsorde[i] + overdracht;
    bytes[s_begin + i] = static_cast<char>(som & 0xffU);
    overdracht = som >> 8U;
  }
}

class MinisignTest : public ::testing::Test {
 protected:
  // Runs once for the suite. A failure is stored in opzetfout rather than asserted, so that every
  // test reports it from SetUp. sodium_init must come first because the folder name uses
  // randombytes_random.
  static void SetUpTestSuite() {
    if (sodium_init() < 0) {
      opzetfout = "sodium_init failed";
      return;
    }
    map = fs::temp_directory_path() / ("crewdesk-minisign-" + std::to_string(randombytes_random()));
    std::error_code fout;
    if (!fs::create_directory(map, fout)) {
      opzetfout = "cannot make " + map.string();
      return;
    }
    // An installer-like file: a header, then every byte value, NUL included.
    data = "MZ";
    // Writes "MZ" and then 4096 bytes of (i*131+7) mod 256: i=0 gives 7, i=1 gives 138. Because
    // 131 is odd, each run of 256 values of i hits every byte once, so each value, 0 included,
    // occurs 16 times in the 4098 bytes.
    for (unsigned i = 0; i < 4096; ++i) {
      data += static_cast<char>((i * 131U + 7U) & 0xffU);
    }
    schrijf(map / "installer.bin", data);
    schrijf(map / "leeg.bin", "");

    const std::string tool = shell_quote(CREWDESK_MINISIGN);
    const auto p = [](const char* naam) { return shell_quote((map / naam).string()); };
    const std::string t = shell_quote(std::string(vertrouwd_commentaar));
    // Makes two passwordless key pairs (-W). With key a it signs installer.bin both prehashed
    // (default) and legacy (-l); with key b it signs installer.bin once; with key a it signs the
    // empty file both ways. Every signature carries the same trusted comment.
    const std::vector<std::string> opdrachten{
        tool + " -G -W -p " + p("a.pub") + " -s " + p("a.key"),
        tool + " -G -W -p " + p("b.pub") + " -s " + p("b.key"),
        tool + " -S -s " + p("a.key") + " -m " + p("installer.bin") + " -x " + p("ED.sig") + " -t " + t,
        tool + " -S -l -s " + p("a.key") + " -m " + p("installer.bin") + " -x " + p("Ed.sig") + " -t " + t,
        tool + " -S -s " + p("b.key") + " -m " + p("installer.bin") + " -x " + p("b.sig") + " -t " + t,
        tool + " -S -s " + p("a.key") + " -m " + p("leeg.bin") + " -x " + p("leeg-ED.sig") + " -t " + t,
        tool + " -S -l -s " + p("a.key") + " -m " + p("leeg.bin") + " -x " + p("leeg-Ed.sig") + " -t " + t,
    };
    for (const auto& opdracht : opdrachten) {
      // Input and output are redirected so the tool cannot wait for input or clutter the log; the
      // first command to exit nonzero stops the setup.
      if (std::system((opdracht + " </dev/null >/dev/null").c_str()) != 0) {
        opzetfout = "failed: " + opdracht;
        return;
      }
    }
    pub_a = lees(map / "a.pub");
    pub_b = lees(map / "b.pub");
    sig_voorgehasht = lees(map / "ED.sig");
    sig_rechtstreeks = lees(map / "Ed.sig");
    sig_b = lees(map / "b.sig");
    sig_leeg_voorgehasht = lees(map / "leeg-ED.sig");
    sig_leeg_rechtstreeks = lees(map / "leeg-Ed.sig");
    // The keys are read from the file text, whereas lees_publieke_sleutel takes the Base64 of that
    // text.
    const auto a = lees_sleutelbestand(pub_a);
    const auto b = lees_sleutelbestand(pub_b);
    if (!a || !b) {
      opzetfout = "the tool's public keys do not read";
      return;
    }
    sleutel_a = *a;
    sleutel_b = *b;
  }

  // The error_code form keeps a failed cleanup from throwing; map is still empty if sodium_init
  // failed.
  static void TearDownTestSuite() {
    std::error_code fout;
    if (!map.empty()) {
      fs::remove_all(map, fout);
    }
  }

  // A fatal failure in SetUp makes GoogleTest skip the test body.
  void SetUp() override {
    if (!opzetfout.empty()) {
      GTEST_FAIL() << opzetfout;
    }
  }

  // Encodes the whole signature file as verifieer expects it and returns only the outcome.
  static Uitkomst controleer(const PubliekeSleutel& sleutel, std::string_view sigbestand,
                             std::string_view bytes) {
    return verifieer(sleutel, base64(sigbestand), als_bytes(bytes)).uitkomst;
  }

  struct Soort {
    const char* naam;
    const std::string* bestand;
  };
  // Both kinds of signature by key a over installer.bin, so that each check runs on prehashed and
  // on legacy.
  static std::vector<Soort> beide_soorten() {
    return {{"prehashed", &sig_voorgehasht}, {"legacy", &sig_rechtstreeks}};
  }

  static inline std::string opzetfout;
  static inline fs::path map;
  static inline std::string data;
  static inline std::string pub_a, pub_b;
  static inline PubliekeSleutel sleutel_a, sleutel_b;
  static inline std::string sig_voorgehasht, sig_rechtstreeks, sig_b;
  static inline std::string sig_leeg_voorgehasht, sig_leeg_rechtstreeks;
};

// ---------------------------------------------------------------- public key

TEST_F(MinisignTest, ReadsTheConfiguredFormOfAKeyFile) {
  const auto sleutel = lees_publieke_sleutel(base64(pub_a));
  ASSERT_TRUE(sleutel.has_value());
  EXPECT_EQ(*sleutel, sleutel_a);
  EXPECT_NE(sleutel_a, sleutel_b);

  // The tool names the key id in the comment as a little-endian number in
  // hex, without leading zeros.
  std::uint64_t id = 0;
  // The id bytes are read from last to first, so the first byte ends up least significant: bytes
  // 01 02 give 0x0201.
  for (auto it = sleutel->sleutel_id.rbegin(); it != sleutel->sleutel_id.rend(); ++it) {
    id = (id << 8U) | *it;
  }
  const std::string commentaar = regels(pub_a).at(0);
  // The hex number is whatever follows the last space of the first line.
  const std::string hex = commentaar.substr(commentaar.rfind(' ') + 1);
  EXPECT_EQ(std::stoull(hex, nullptr, 16), id) << commentaar;
}

TEST_F(MinisignTest, TheBuildsOwnKeyReads) {
  // The length of the build's configured key text is fixed here, and that text must read as a key.
  EXPECT_EQ(build::update_pubkey.size(), 152U);
  EXPECT_TRUE(lees_publieke_sleutel(build::update_pubkey).has_value());
}

TEST_F(MinisignTest, KeyFileVariants) {
  const auto r = regels(pub_a);
  ASSERT_EQ(r.size(), 2U);
  // The key line decodes to 42 bytes: a 2-byte label, an 8-byte id and a 32-byte key.
  const std::string sleutelbytes = uit_base64(r[1]);
  ASSERT_EQ(sleutelbytes.size(), 42U);
  // Keeps the tool's comment line and replaces the key line with the given bytes, so only the
  // length or the label differs.
  const auto met_bytes = [&](std::string bytes) { return r[0] + "\n" + base64(bytes) + "\n"; };

  struct Geval {
    const char* naam;
    std::string tekst;
    bool leesbaar;
  };
  // The first line may hold any comment but must be there. The key must be exactly line two,
  // without trailing space. CRLF, a missing final LF and extra lines after it are accepted.
  const std::vector<Geval> gevallen{
      {"as written", pub_a, true},
      {"CRLF", samen(r, "\r\n"), true},
      {"no final line feed", r[0] + "\n" + r[1], true},
      {"extra lines", pub_a + "more\n\n", true},
      {"another comment", "my release key\n" + r[1] + "\n", true},
      {"key line alone", r[1] + "\n", false},
      {"empty", "", false},
      {"blank line before the key", r[0] + "\n\n" + r[1] + "\n", false},
      {"trailing space", r[0] + "\n" + r[1] + " \n", false},
      {"character missing", r[0] + "\n" + r[1].substr(1) + "\n", false},
      {"41 bytes", met_bytes(sleutelbytes.substr(0, 41)), false},
      {"43 bytes", met_bytes(sleutelbytes + "x"), false},
      {"label ED", met_bytes("ED" + sleutelbytes.substr(2)), false},
      {"label Ex", met_bytes("Ex" + sleutelbytes.substr(2)), false},
  };
  for (const auto& g : gevallen) {
    // The file reader and the Base64 reader must agree on every case.
    EXPECT_EQ(lees_sleutelbestand(g.tekst).has_value(), g.leesbaar) << g.naam;
    EXPECT_EQ(lees_publieke_sleutel(base64(g.tekst)).has_value(), g.leesbaar) << g.naam;
  }
}

TEST_F(MinisignTest, TheConfiguredFormIsStrictBase64) {
  const std::string goed = base64(pub_a);
  // The encoded file length happens to need padding; asserting it makes the dropped-padding case
  // meaningful.
  ASSERT_TRUE(goed.ends_with("="));
  const std::vector<std::string> slecht{
      goed.substr(0, goed.size() - 1),  // padding dropped
      goed + "\n",
      " " + goed,
      goed.substr(0, 40) + "\n" + goed.substr(40),
      pub_a,  // the file itself, not encoded
      "",
      "****",
  };
  for (const auto& tekst : slecht) {
    EXPECT_FALSE(lees_publieke_sleutel(tekst).has_value()) << tekst;
  }
}

// ---------------------------------------------------------------- verification

TEST_F(MinisignTest, GoodSignaturesOfBothKindsVerify) {
  for (const auto& [naam, bestand] : beide_soorten()) {
    // lees_handtekening parses the Base64 text into its fields without checking any data.
    const auto handtekening = lees_handtekening(base64(*bestand));
    ASSERT_TRUE(handtekening.has_value()) << naam;
    EXPECT_EQ(handtekening->vertrouwd_commentaar, vertrouwd_commentaar);
    EXPECT_EQ(handtekening->sleutel_id, sleutel_a.sleutel_id);

    const Verificatie v = verifieer(sleutel_a, base64(*bestand), als_bytes(data));
    EXPECT_TRUE(v.geverifieerd()) << naam;
    // Converting a Verificatie to bool gives the same answer as geverifieerd().
    EXPECT_TRUE(static_cast<bool>(v)) << naam;
    // The text overload reads the same bytes.
    EXPECT_TRUE(verifieer(sleutel_a, base64(*bestand), std::string_view(data))) << naam;
  }
  // The label alone picks the algorithm: ED is prehashed, Ed is legacy.
  EXPECT_EQ(lees_handtekening(base64(sig_voorgehasht))->algoritme, Handtekening::Algoritme::voorgehasht);
  EXPECT_EQ(lees_handtekening(base64(sig_rechtstreeks))->algoritme, Handtekening::Algoritme::rechtstreeks);
}

TEST_F(MinisignTest, EmptyDataVerifiesAgainstItsOwnSignature) {
  for (const auto* bestand : {&sig_leeg_voorgehasht, &sig_leeg_rechtstreeks}) {
    EXPECT_EQ(verifieer(sleutel_a, base64(*bestand), std::span<const std::byte>{}).uitkomst,
              Uitkomst::geldig);
    EXPECT_EQ(controleer(sleutel_a, *bestand, data), Uitkomst::handtekening_klopt_niet);
  }
}

TEST_F(MinisignTest, AnotherKeyIsRecognisedBeforeAnyCryptography) {
  // Key ids differ in both directions, so the outcome is andere_sleutel before any signature math.
  EXPECT_EQ(controleer(sleutel_a, sig_b, data), Uitkomst::andere_sleutel);
  EXPECT_EQ(controleer(sleutel_b, sig_voorgehasht, data), Uitkomst::andere_sleutel);
  EXPECT_EQ(controleer(sleutel_b, sig_b, data), Uitkomst::geldig);

  // Key B under key A's identifier: the identifier matches, the signature not.
  PubliekeSleutel vermomd = sleutel_b;
  // With key a's id copied in, the id check passes, so the Ed25519 check itself must refuse key b.
  vermomd.sleutel_id = sleutel_a.sleutel_id;
  EXPECT_EQ(controleer(vermomd, sig_voorgehasht, data), Uitkomst::handtekening_klopt_niet);
}

TEST_F(MinisignTest, ChangedDataIsRejected) {
  std::vector<std::string> varianten;
  // Flips a bit at the first, middle and last byte, then adds an appended NUL, a dropped last byte
  // and empty data; the NUL case shows the length counts and is not cut at a terminator.
  for (std::size_t plek : {std::size_t{0}, data.size() / 2, data.size() - 1}) {
    std::string v = data;
    v[plek] = static_cast<char>(v[plek] ^ 0x01);
    varianten.push_back(v);
  }
  varianten.push_back(data + '\0');
  varianten.push_back(data.substr(0, data.size() - 1));
  varianten.emplace_back();
  for (const auto& [naam, bestand] : beide_soorten()) {
    for (std::size_t i = 0; i < varianten.size(); ++i) {
      EXPECT_EQ(controleer(sleutel_a, *bestand, varianten[i]), Uitkomst::handtekening_klopt_niet)
          << naam << " variant " << i;
    }
  }
}

// Changes to the signature file's text, each checked on both kinds. Where the
// reference tool accepts a form, so do we.
TEST_F(MinisignTest, SignatureFileForms) {
  using R = std::vector<std::string>;
  // The prefixes are 19 and 17 characters and each line length counts its LF. 19 + 1003 + 1 = 1023
  // is read and one more is refused; 17 + 8173 + 1 = 8191 is read, which is why it reaches the
  // comment check.
  const auto lang = [](std::size_t n, char c) { return std::string(n, c); };
  struct Geval {
    const char* naam;
    std::function<std::string(R)> maak;
    Uitkomst verwacht;
  };
  const std::vector<Geval> gevallen{
      {"as written", [](R r) { return samen(r); }, Uitkomst::geldig},
      {"CRLF", [](R r) { return samen(r, "\r\n"); }, Uitkomst::geldig},
      {"no final line feed", [](R r) { auto s = samen(r); s.pop_back(); return s; }, Uitkomst::geldig},
      {"final CR without LF", [](R r) { auto s = samen(r); s.back() = '\r'; return s; }, Uitkomst::geldig},
      {"extra lines", [](R r) { return samen(r) + "extra\n\r\nmore"; }, Uitkomst::geldig},
      {"binary after the last line", [](R r) { return samen(r) + std::string("\0\xff\n", 3); },
       Uitkomst::geldig},
      {"untrusted comment changed",
       [](R r) { r[0] = "untrusted comment: anything at all"; return samen(r); }, Uitkomst::geldig},
      {"untrusted comment line of 1023 bytes",
       [&](R r) { r[0] = "untrusted comment: " + lang(1003, 'a'); return samen(r); }, Uitkomst::geldig},
      {"untrusted comment line of 1024 bytes",
       [&](R r) { r[0] = "untrusted comment: " + lang(1004, 'a'); return samen(r); },
       Uitkomst::onleesbare_handtekening},
      {"untrusted comment holding NUL",
       [](R r) { r[0] += std::string("\0x", 2); return samen(r); }, Uitkomst::onleesbare_handtekening},
      {"untrusted prefix without space",
       [](R r) { r[0] = "untrusted comment:"; return samen(r); }, Uitkomst::onleesbare_handtekening},
      {"untrusted prefix capitalised",
       [](R r) { r[0][0] = 'U'; return samen(r); }, Uitkomst::onleesbare_handtekening},
      {"untrusted comment missing",
       [](R r) { r.erase(r.begin()); return samen(r); }, Uitkomst::onleesbare_handtekening},
      {"trusted comment changed",
       [](R r) { r[2] = "trusted comment: crewdesk 9.9.9 windows-x86_64"; return samen(r); },
       Uitkomst::commentaar_klopt_niet},
      {"trusted comment with a trailing space", [](R r) { r[2] += ' '; return samen(r); },
       Uitkomst::commentaar_klopt_niet},
      {"trusted comment emptied", [](R r) { r[2] = "trusted comment: "; return samen(r); },
       Uitkomst::commentaar_klopt_niet},
      // The reference tool strips any run of CRs here; one CR is a line end,
      // a second one is part of the comment and so not signed.
      {"trusted comment ending in CR CR LF", [](R r) { r[2] += '\r'; return samen(r, "\r\n"); },
       Uitkomst::commentaar_klopt_niet},
      {"trusted comment line of 8191 bytes",
       [&](R r) { r[2] = "trusted comment: " + lang(8173, 'b'); return samen(r); },
       Uitkomst::commentaar_klopt_niet},
      {"trusted comment line of 8192 bytes",
       [&](R r) { r[2] = "trusted comment: " + lang(8174, 'b'); return samen(r); },
       Uitkomst::onleesbare_handtekening},
      {"trusted comment holding NUL",
       [](R r) { r[2] += std::string("\0x", 2); return samen(r); }, Uitkomst::onleesbare_handtekening},
      {"trusted prefix capitalised", [](R r) { r[2][0] = 'T'; return samen(r); },
       Uitkomst::onleesbare_handtekening},
      {"global signature missing", [](R r) { r.pop_back(); return samen(r); },
       Uitkomst::onleesbare_handtekening},
      {"blank line inserted", [](R r) { r.insert(r.begin() + 1, ""); return samen(r); },
       Uitkomst::onleesbare_handtekening},
      {"first two lines swapped", [](R r) { std::swap(r[0], r[1]); return samen(r); },
       Uitkomst::onleesbare_handtekening},
      {"signature line with a trailing space", [](R r) { r[1] += ' '; return samen(r); },
       Uitkomst::onleesbare_handtekening},
      {"signature line without padding", [](R r) { r[1].pop_back(); return samen(r); },
       Uitkomst::onleesbare_handtekening},
      {"signature line one group longer", [](R r) { r[1] += "AAAA"; return samen(r); },
       Uitkomst::onleesbare_handtekening},
      {"signature line with a stray character", [](R r) { r[1].insert(10, "*"); return samen(r); },
       Uitkomst::onleesbare_handtekening},
      {"global line without padding", [](R r) { r[3].resize(r[3].size() - 2); return samen(r); },
       Uitkomst::onleesbare_handtekening},
      {"global line with a trailing space", [](R r) { r[3] += ' '; return samen(r); },
       Uitkomst::onleesbare_handtekening},
      {"global line with a stray character", [](R r) { r[3].insert(0, "-"); return samen(r); },
       Uitkomst::onleesbare_handtekening},
  };
  for (const auto& [soort, bestand] : beide_soorten()) {
    const R r = regels(*bestand);
    // Each signature file must have exactly these four lines.
    ASSERT_EQ(r.size(), 4U);
    for (const auto& g : gevallen) {
      EXPECT_EQ(controleer(sleutel_a, g.maak(r), data), g.verwacht) << soort << ": " << g.naam;
    }
  }
}

TEST_F(MinisignTest, TruncatedSignatureTextIsUnreadable) {
  for (const auto& [soort, bestand] : beide_soorten()) {
    // Every cut short of the final line feed loses part of the four lines.
    for (std::size_t lengte = 0; lengte + 1 < bestand->size(); ++lengte) {
      EXPECT_EQ(controleer(sleutel_a, bestand->substr(0, lengte), data), Uitkomst::onleesbare_handtekening)
          << soort << " cut at " << lengte;
    }
    // Cuts of the Base64 text itself.
    const std::string tekst = base64(*bestand);
    // Dropping 1 to 5 characters breaks padding or a group; only the refusal is asserted, not
    // which outcome.
    for (std::size_t weg : {1U, 2U, 3U, 4U, 5U}) {
      EXPECT_FALSE(verifieer(sleutel_a, tekst.substr(0, tekst.size() - weg), als_bytes(data)))
          << soort << " minus " << weg;
    }
  }
}

TEST_F(MinisignTest, TextThatIsNotBase64IsUnreadable) {
  const std::string goed = base64(sig_voorgehasht);
  // Refused forms include whitespace or line breaks anywhere, extra padding, a two-byte non-ASCII
  // character and valid Base64 far too long.
  const std::vector<std::string> slecht{
      "",
      "not a signature",
      "====",
      sig_voorgehasht,  // the file itself, not encoded
      goed + "\n",
      goed + "=",
      " " + goed,
      goed.substr(0, 76) + "\n" + goed.substr(76),
      goed.substr(0, 76) + "\r\n" + goed.substr(76),
      goed.substr(0, 20) + "\xc3\xa9" + goed.substr(22),
      std::string(200000, 'A'),  // Base64, but far larger than any signature
  };
  for (const auto& tekst : slecht) {
    EXPECT_EQ(verifieer(sleutel_a, tekst, als_bytes(data)).uitkomst, Uitkomst::onleesbare_handtekening)
        << tekst.substr(0, 80);
    EXPECT_FALSE(lees_handtekening(tekst).has_value());
  }
}

TEST_F(MinisignTest, WrongDecodedLengthsAreUnreadable) {
  const auto r = regels(sig_voorgehasht);
  const std::string sig = uit_base64(r[1]);
  const std::string globaal = uit_base64(r[3]);
  // The signature line decodes to 74 bytes (2 label, 8 id, 64 signature); the global line decodes
  // to 64.
  ASSERT_EQ(sig.size(), 74U);
  ASSERT_EQ(globaal.size(), 64U);
  const std::vector<std::pair<std::string, std::string>> paren{
      {sig.substr(0, 73), globaal},
      {sig + "x", globaal},
      {sig, globaal.substr(0, 63)},
      {sig, globaal + "x"},
      {sig.substr(0, 10), globaal},
  };
  // Each pair is off by length in one part only, and must be unreadable even though the other part
  // is intact.
  for (const auto& [s, g] : paren) {
    EXPECT_EQ(controleer(sleutel_a, samen({r[0], base64(s), r[2], base64(g)}), data),
              Uitkomst::onleesbare_handtekening)
        << s.size() << "/" << g.size();
  }
}

// Every single-bit change of either signature is caught, by the check that
// owns that part of the bytes.
TEST_F(MinisignTest, EveryFlippedBitIsCaught) {
  for (const auto& [soort, bestand] : beide_soorten()) {
    const auto r = regels(*bestand);
    const std::string sig = uit_base64(r[1]);
    const std::string globaal = uit_base64(r[3]);
    // Bits 0 to 15 are the label, 16 to 79 the key id, and the rest the signature, which only the
    // cryptographic check catches. For example, bit 13 flips byte 1 from 'D' (0x44) to 'd' (0x64),
    // which relabels the kind; the signature then fails under the other algorithm.
    for (std::size_t bit = 0; bit < sig.size() * 8; ++bit) {
      std::string veranderd = sig;
      veranderd[bit / 8] = static_cast<char>(veranderd[bit / 8] ^ (1 << (bit % 8)));
      Uitkomst verwacht = Uitkomst::handtekening_klopt_niet;
      if (bit < 16) {
        // The label: "ED" and "Ed" differ in one bit, which turns one kind into
        // the other; every other change leaves no known label.
        const bool ander_soort = veranderd.substr(0, 2) == "Ed" || veranderd.substr(0, 2) == "ED";
        verwacht = ander_soort ? Uitkomst::handtekening_klopt_niet : Uitkomst::onleesbare_handtekening;
      } else if (bit < 80) {
        verwacht = Uitkomst::andere_sleutel;
      }
      EXPECT_EQ(controleer(sleutel_a, samen({r[0], base64(veranderd), r[2], r[3]}), data), verwacht)
          << soort << " signature bit " << bit;
    }
    // The global signature covers the signature and the trusted comment, so every flip there is
    // reported as a comment mismatch.
    for (std::size_t bit = 0; bit < globaal.size() * 8; ++bit) {
      std::string veranderd = globaal;
      veranderd[bit / 8] = static_cast<char>(veranderd[bit / 8] ^ (1 << (bit % 8)));
      EXPECT_EQ(controleer(sleutel_a, samen({r[0], r[1], r[2], base64(veranderd)}), data),
                Uitkomst::commentaar_klopt_niet)
          << soort << " global signature bit " << bit;
    }
  }
}

// The same signature with S + L in place of S is mathematically valid;
// accepting it would make signatures malleable.
TEST_F(MinisignTest, NonCanonicalSignaturesAreRejected) {
  for (const auto& [soort, bestand] : beide_soorten()) {
    const auto r = regels(*bestand);
    std::string sig = uit_base64(r[1]);
    std::string globaal = uit_base64(r[3]);
    // In the decoded line, S starts at 10 + 32: past the label and id, then the 32-byte R half.
    // The global signature has no prefix, so its S starts at 32.
    tel_groepsorde_op(sig, 10 + 32);
    tel_groepsorde_op(globaal, 32);
    EXPECT_EQ(controleer(sleutel_a, samen({r[0], base64(sig), r[2], r[3]}), data),
              Uitkomst::handtekening_klopt_niet)
        << soort;
    EXPECT_EQ(controleer(sleutel_a, samen({r[0], r[1], r[2], base64(globaal)}), data),
              Uitkomst::commentaar_klopt_niet)
        << soort;
  }
}

// ---------------------------------------------------------------- verification as the bytes arrive

// The streaming verifier over the bytes cut into pieces of several sizes
// answers as the one-shot check over the same bytes: the pieces are hashed in
// order, every piece counts, and the same signature and comment checks follow.
// A legacy signature signs the bytes, not their digest: it is refused, never
// taken for verified.
TEST_F(MinisignTest, VerifyingPieceByPieceAnswersAsVerifyingAtOnce) {
  const auto veranderd = [](std::string bytes, std::size_t plek) {
    bytes[plek] = static_cast<char>(bytes[plek] ^ 0x01);
    return bytes;
  };
  auto commentaar = regels(sig_voorgehasht);
  commentaar[2] = "trusted comment: crewdesk 9.9.9 windows-x86_64";
  struct Geval {
    const char* naam;
    std::string handtekening;
    const PubliekeSleutel* sleutel;
    std::string bytes;
    Uitkomst verwacht;
  };
  const std::vector<Geval> gevallen{
      {"good", sig_voorgehasht, &sleutel_a, data, Uitkomst::geldig},
      {"empty, its own signature", sig_leeg_voorgehasht, &sleutel_a, "", Uitkomst::geldig},
      {"byte flipped in the first piece", sig_voorgehasht, &sleutel_a, veranderd(data, 0),
       Uitkomst::handtekening_klopt_niet},
      {"byte flipped in a later piece", sig_voorgehasht, &sleutel_a, veranderd(data, 3001),
       Uitkomst::handtekening_klopt_niet},
      {"byte flipped in the last piece", sig_voorgehasht, &sleutel_a, veranderd(data, data.size() - 1),
       Uitkomst::handtekening_klopt_niet},
      {"one byte more", sig_voorgehasht, &sleutel_a, data + 'x', Uitkomst::handtekening_klopt_niet},
      {"signed with the other key", sig_b, &sleutel_a, data, Uitkomst::andere_sleutel},
      {"trusted comment changed", samen(commentaar), &sleutel_a, data, Uitkomst::commentaar_klopt_niet},
  };
  for (const auto& g : gevallen) {
    const auto handtekening = lees_handtekening(base64(g.handtekening));
    ASSERT_TRUE(handtekening.has_value()) << g.naam;
    const Verificatie eenmalig = verifieer(*g.sleutel, *handtekening, als_bytes(g.bytes));
    EXPECT_EQ(eenmalig.uitkomst, g.verwacht) << g.naam;
    // Piece sizes of 1, 7, 1000 and more than the whole data, which makes one piece; empty bytes
    // add no piece at all.
    for (const std::size_t stukgrootte : {std::size_t{1}, std::size_t{7}, std::size_t{1000}, data.size() + 1}) {
      Voorgehashte_verificatie stromend(*g.sleutel, *handtekening);
      for (std::size_t begin = 0; begin < g.bytes.size(); begin += stukgrootte) {
        stromend.voeg_toe(als_bytes(std::string_view(g.bytes).substr(begin, stukgrootte)));
      }
      // The whole Verificatie is compared, not just the outcome.
      EXPECT_EQ(stromend.klaar(), eenmalig) << g.naam << " in pieces of " << stukgrootte;
      // The verdict stands: nothing added afterwards changes it.
      stromend.voeg_toe(als_bytes("more"));
      EXPECT_EQ(stromend.klaar(), eenmalig) << g.naam << " asked again";
    }
  }

  // The legacy signature verifies at once but cannot be checked piece by piece, so the stream
  // reports it unreadable.
  const auto legacy = lees_handtekening(base64(sig_rechtstreeks));
  ASSERT_TRUE(legacy.has_value());
  ASSERT_TRUE(verifieer(sleutel_a, *legacy, als_bytes(data)).geverifieerd());
  Voorgehashte_verificatie stromend(sleutel_a, *legacy);
  stromend.voeg_toe(als_bytes(data));
  EXPECT_EQ(stromend.klaar().uitkomst, Uitkomst::onleesbare_handtekening);
}

// Neither signature covers the algorithm label. A prehashed signature
// relabelled as legacy therefore verifies against a 64-byte file that is the
// BLAKE2b-512 digest of the signed file. Such a file is no installer, so the
// installation's file-kind check refuses it; this test records the fact.
TEST_F(MinisignTest, PrehashedRelabelledAsLegacyVerifiesOnlyTheDigest) {
  const auto r = regels(sig_voorgehasht);
  std::string sig = uit_base64(r[1]);
  ASSERT_EQ(sig.substr(0, 2), "ED");
  // Turns the label ED into Ed; the 64 signature bytes still sign the BLAKE2b-512 digest
  // (crypto_generichash_BYTES_MAX is 64).
  sig[1] = 'd';
  const std::string omgelabeld = samen({r[0], base64(sig), r[2], r[3]});

  std::string samenvatting(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(samenvatting.data()), samenvatting.size(),
                     reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);

  // As legacy, the signature is checked over the given bytes themselves, so the data fails and its
  // 64-byte digest passes.
  EXPECT_EQ(controleer(sleutel_a, omgelabeld, data), Uitkomst::handtekening_klopt_niet);
  EXPECT_EQ(controleer(sleutel_a, omgelabeld, samenvatting), Uitkomst::geldig);
  // The other way round would need a BLAKE2b preimage.
  EXPECT_EQ(controleer(sleutel_a, sig_voorgehasht, samenvatting), Uitkomst::handtekening_klopt_niet);
}

}  // namespace
}  // namespace crewdesk
