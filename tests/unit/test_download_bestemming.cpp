/*
 * Tests how a download gets its file name and its place in the Downloads folder. kies_bestandsnaam
 * picks the name from a proposed name or from the URL. vervang_verboden_tekens and splits_naam
 * shape that name, and kies_bestemming, reached through download_bestemming, makes it a direct
 * child and counts up past anything already on disk. The DownloadsMap fixture gives each test its
 * own empty folder, made with mkdtemp and removed afterwards. naam_uit_pad and
 * is_afgebroken_download are checked on their own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/unicode.hpp"
#include "window/download_bestemming.hpp"

namespace fs = std::filesystem;
using crewdesk::download_bestemming;
using crewdesk::kies_bestandsnaam;
using crewdesk::kies_bestemming;
using crewdesk::naam_uit_pad;
using crewdesk::splits_naam;
using crewdesk::vervang_verboden_tekens;

namespace {

// A fresh, empty Downloads folder per test.
class DownloadsMap : public testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX suffix in place and creates the folder, so the template string
  // itself becomes the folder's path. A null return ends the test at once.
  void SetUp() override {
    std::string sjabloon = (fs::temp_directory_path() / "crewdesk-downloads-XXXXXX").string();
    ASSERT_NE(::mkdtemp(sjabloon.data()), nullptr);
    downloads_ = sjabloon;
  }
  void TearDown() override {
    // The error_code overload keeps cleanup from throwing if the folder is already gone.
    std::error_code fout;
    fs::remove_all(downloads_, fout);
  }

  // A one-byte file is enough to occupy a name for the clash checks.
  void maak_bestand(const std::string& naam) const { std::ofstream(downloads_ / naam) << "x"; }

  fs::path bestemming(std::optional<std::string_view> voorgesteld, std::string_view url) const {
    // This goes through download_bestemming, so it runs both name choice and destination choice
    // together.
    return download_bestemming(downloads_, voorgesteld, url);
  }

  fs::path downloads_;
};

// Every case that uses this URL has a non-blank proposed name, so its last segment never decides
// the name.
constexpr std::string_view url = "https://werk.example/download/rapport?id=7";

}  // namespace

TEST(Bestandsnaam, ProposedNameFirstThenUrlSegmentThenDownload) {
  struct Geval {
    std::optional<std::string> voorgesteld;
    std::string url;
    std::string verwacht;
  };
  // The order of choice, traced by the table, has three steps. First comes a proposed name that is
  // not blank, used untrimmed with invalid UTF-8 replaced by U+FFFD. Next comes the last path
  // segment of a URL that has "//" after its scheme, taken without percent-decoding and with the
  // query and fragment cut off. Otherwise the name is "download". A backslash splits segments only
  // under web schemes, so an unknown scheme keeps "map\b.pdf" whole.
  const std::vector<Geval> gevallen = {
      {"rapport.pdf", "https://h/x.csv", "rapport.pdf"},
      {"  rapport .pdf ", "https://h/x.csv", "  rapport .pdf "},  // untrimmed text is used
      {"\xFF" ".pdf", "https://h/x.csv", "\uFFFD.pdf"},           // invalid UTF-8 replaced
      {"   ", "https://h/files/week%2012.csv", "week%2012.csv"},  // no percent-decoding
      {"\t\u3000\u00a0", "https://h/a.csv", "a.csv"},             // Unicode white space is blank
      {"", "https://h/a.csv", "a.csv"},
      {std::nullopt, "https://h/a.csv", "a.csv"},
      {"   ", "https://h/files/", "download"},  // empty last segment
      {std::nullopt, "https://h", "download"},
      {std::nullopt, "https://h?naam=a/b.pdf", "download"},  // query is not path
      {std::nullopt, "https://h/a.pdf?x=1/y.zip#z/w.exe", "a.pdf"},
      {std::nullopt, "https://h/dir/b.pdf#deel/c", "b.pdf"},
      {std::nullopt, "https://user:pw@h:8443/x/y.txt", "y.txt"},
      {std::nullopt, "  https://h/x/y.txt\n", "y.txt"},
      {std::nullopt, "file:///home/u/x.pdf", "x.pdf"},
      {std::nullopt, "HTTPS://h/map\\b.pdf", "b.pdf"},  // '\' separates segments in web URLs
      {std::nullopt, "eigen://h/map\\b.pdf", "map\\b.pdf"},
      {std::nullopt, "https://h/a%2Fb.pdf", "a%2Fb.pdf"},
      {std::nullopt, "https://h/files/..", ".."},  // made safe later, by kies_bestemming
      {std::nullopt, "blob:https://h/4f2c", "download"},  // no "//" authority: no segments
      {std::nullopt, "data:text/plain,a/b.txt", "download"},
      {std::nullopt, "mailto:a@h/b", "download"},
      {std::nullopt, "https:h/b.txt", "download"},
      {std::nullopt, "/relatief/b.txt", "download"},
      {std::nullopt, "geen url", "download"},
      {std::nullopt, "", "download"},
      {std::nullopt, "https://h/\xC3", "\uFFFD"},
  };
  // The table owns its strings. Each one is lent as a string_view here, and an absent name stays
  // nullopt.
  for (const auto& g : gevallen) {
    const std::optional<std::string_view> voorgesteld =
        g.voorgesteld ? std::optional<std::string_view>(*g.voorgesteld) : std::nullopt;
    EXPECT_EQ(kies_bestandsnaam(voorgesteld, g.url), g.verwacht)
        << testing::PrintToString(g.voorgesteld) << " " << g.url;
  }
}

TEST(Bestandsnaam, ForbiddenCharactersBecomeUnderscores) {
  // Only the nine characters shown on the second line become underscores at this step. Tabs, other
  // control characters, quotes and non-ASCII letters pass through unchanged.
  EXPECT_EQ(vervang_verboden_tekens("rooster: week 12*.xlsx"), "rooster_ week 12_.xlsx");
  EXPECT_EQ(vervang_verboden_tekens("\"*/:<>?\\|"), "_________");
  EXPECT_EQ(vervang_verboden_tekens("a\tb\x01\x7f" "c"), "a\tb\x01\x7f" "c");  // control characters stay
  EXPECT_EQ(vervang_verboden_tekens("çizelge 'ü'.pdf"), "çizelge 'ü'.pdf");
}

// The last dot starts the extension unless it is the very first character. So ".env" has no
// extension, ".config.json" splits at its second dot, and a trailing dot is an extension of its
// own.
TEST(Bestandsnaam, SplitAtTheLastDotUnlessItIsTheFirst) {
  struct Geval {
    std::string naam, stam, extensie;
  };
  const Geval gevallen[] = {
      {"rapport.pdf", "rapport", ".pdf"}, {"archief.tar.gz", "archief.tar", ".gz"},
      {".env", ".env", ""},               {".config.json", ".config", ".json"},
      {"notities.", "notities", "."},     {"rapport", "rapport", ""},
      {"", "", ""},
  };
  for (const auto& g : gevallen) {
    const auto delen = splits_naam(g.naam);
    EXPECT_EQ(delen.stam, g.stam) << g.naam;
    EXPECT_EQ(delen.extensie, g.extensie) << g.naam;
  }
}

// Each chosen name is created before the next call, so every row shows a whole sequence. The
// counter goes between stem and extension, as in "archief.tar (2).gz". A leading dot becomes an
// underscore before splitting, so ".env" turns into "_env" with no extension.
TEST_F(DownloadsMap, ClashesCountUpFromTwo) {
  struct Geval {
    std::string naam;
    std::vector<std::string> reeks;  // successive destinations, each then created
  };
  const std::vector<Geval> gevallen = {
      {"rapport.pdf", {"rapport.pdf", "rapport (2).pdf", "rapport (3).pdf"}},
      {"archief.tar.gz", {"archief.tar.gz", "archief.tar (2).gz"}},
      {".env", {"_env", "_env (2)"}},
      {".config.json", {"_config.json", "_config (2).json"}},
      {"notities.", {"notities.", "notities (2)."}},
      {"download", {"download", "download (2)"}},
  };
  for (const auto& g : gevallen) {
    for (const auto& verwacht : g.reeks) {
      const fs::path gekozen = kies_bestemming(downloads_, g.naam);
      EXPECT_EQ(gekozen, downloads_ / verwacht);
      maak_bestand(gekozen.filename().string());
    }
  }
}

// With lijst.csv and (2) to (11) taken, the first free name is (12), so numbers above nine are
// counted, not sorted as text. Once (4) is removed it is chosen, so each search starts again from
// 2 rather than going past the highest number.
TEST_F(DownloadsMap, CounterTakesTheFirstFreeNumberPastNine) {
  maak_bestand("lijst.csv");
  for (int i = 2; i <= 11; ++i) maak_bestand("lijst (" + std::to_string(i) + ").csv");
  EXPECT_EQ(kies_bestemming(downloads_, "lijst.csv"), downloads_ / "lijst (12).csv");

  fs::remove(downloads_ / "lijst (4).csv");
  EXPECT_EQ(kies_bestemming(downloads_, "lijst.csv"), downloads_ / "lijst (4).csv");
}

TEST_F(DownloadsMap, AnythingAtThePathClashes) {
  // A folder at the name counts as taken just as a file would.
  fs::create_directory(downloads_ / "map.pdf");
  EXPECT_EQ(kies_bestemming(downloads_, "map.pdf"), downloads_ / "map (2).pdf");

  // A planted link pointing nowhere would otherwise redirect the write.
  fs::create_symlink(downloads_ / "nergens" / "doel.pdf", downloads_ / "val.pdf");
  fs::create_symlink("/etc/passwd", downloads_ / "val (2).pdf");
  // Both a dangling link and a link to an existing file elsewhere count as taken, so the counter
  // moves on to 3.
  EXPECT_EQ(kies_bestemming(downloads_, "val.pdf"), downloads_ / "val (3).pdf");
}

TEST_F(DownloadsMap, NoClashCheckPossibleStillGivesTheFirstCandidate) {
  // Downloads is a file here: nothing below it can be examined, and the search
  // must end at once rather than count forever.
  const fs::path geen_map = downloads_ / "bestand";
  maak_bestand("bestand");
  // The first candidate comes back unchanged, even though its parent is a file.
  EXPECT_EQ(kies_bestemming(geen_map, "a.pdf"), geen_map / "a.pdf");
}

TEST_F(DownloadsMap, EveryNameGivesADirectChildOfDownloads) {
  const std::string lang_a(400, 'a');
  std::string lang_e;  // 200 × é: 400 bytes
  for (int i = 0; i < 200; ++i) lang_e += "\u00e9";
  struct Geval {
    std::optional<std::string> voorgesteld;
    std::string url;
    std::string verwacht;  // empty: only the general checks below
  };
  // Names made only of dots and spaces become "download". Only the first leading dot becomes "_",
  // as "..bashrc" shows, and "/" and NUL become "_" while other control characters stay. Tracing
  // "../../etc/passwd": the slashes give ".._.._etc_passwd", then the leading dot gives
  // "_._.._etc_passwd". For length, 400 'a' is cut to 244 bytes; with ".pdf" the stem is cut to
  // 240 bytes so the extension survives. "a." followed by 400 'a' keeps the stem "a" and cuts the
  // extension to 64 bytes, dot included.
  const std::vector<Geval> gevallen = {
      {"..", "https://h/", "download"},
      {".", "https://h/", "download"},
      {"...", "https://h/", "download"},
      {". . .", "https://h/", "download"},
      {std::nullopt, "https://h/files/..", "download"},
      {"CON", url.data(), "CON"},
      {"/", url.data(), "_"},
      {"../../etc/passwd", url.data(), "_._.._etc_passwd"},
      {".bash_aliases", url.data(), "_bash_aliases"},
      {std::nullopt, "https://h/home/.profile", "_profile"},
      {"..bashrc", url.data(), "_.bashrc"},
      {" .hidden", url.data(), " .hidden"},
      {"a\nb\x1f" "c.txt", url.data(), "a\nb\x1f" "c.txt"},
      {std::string("a\0b.txt", 7), url.data(), "a_b.txt"},
      {"   ", "https://h/a%2F..%2Fb.pdf", "a%2F..%2Fb.pdf"},
      {std::nullopt, "https://h/x\\..\\..\\b.pdf", "b.pdf"},
      {lang_a, url.data(), std::string(244, 'a')},
      {lang_a + ".pdf", url.data(), std::string(240, 'a') + ".pdf"},
      {lang_e + ".pdf", url.data(), ""},
      {"a." + lang_a, url.data(), "a." + std::string(63, 'a')},
      {std::string(300, '.') + "x.", url.data(), ""},
  };
  for (const auto& g : gevallen) {
    const std::optional<std::string_view> voorgesteld =
        g.voorgesteld ? std::optional<std::string_view>(*g.voorgesteld) : std::nullopt;
    const fs::path gekozen = bestemming(voorgesteld, g.url);
    const std::string naam = gekozen.filename().string();
    SCOPED_TRACE(testing::PrintToString(g.voorgesteld) + " " + g.url);
    // These general checks hold for every row, even rows with no exact name expected: a direct
    // child, within max_naam_bytes, valid UTF-8, and not made only of dots and spaces.
    EXPECT_EQ(gekozen.parent_path(), downloads_);
    EXPECT_LE(naam.size(), crewdesk::max_naam_bytes);
    EXPECT_TRUE(crewdesk::unicode::is_valid_utf8(naam));
    EXPECT_NE(naam.find_first_not_of(". "), std::string::npos);
    if (!g.verwacht.empty()) {
      EXPECT_EQ(naam, g.verwacht);
    }
  }
}

TEST_F(DownloadsMap, ALongNameKeepsItsExtensionAndCounterWithinTheLimit) {
  std::string lang_e;
  for (int i = 0; i < 200; ++i) lang_e += "\u00e9";
  const std::string naam = lang_e + ".pdf";

  const fs::path eerste = kies_bestemming(downloads_, naam);
  const std::string eerste_naam = eerste.filename().string();
  // The 400-byte stem of é is cut to 240 bytes, which is 120 whole two-byte characters, so no
  // character is split.
  EXPECT_EQ(eerste_naam.size(), 244U);  // 120 × é and ".pdf"
  EXPECT_TRUE(eerste_naam.ends_with("\u00e9.pdf"));
  maak_bestand(eerste_naam);

  // The second name must shorten the stem further to make room for " (2)", while keeping the
  // extension and valid UTF-8.
  const std::string tweede_naam = kies_bestemming(downloads_, naam).filename().string();
  EXPECT_LE(tweede_naam.size(), crewdesk::max_naam_bytes);
  EXPECT_TRUE(tweede_naam.ends_with("\u00e9 (2).pdf"));
  EXPECT_TRUE(crewdesk::unicode::is_valid_utf8(tweede_naam));
  maak_bestand(tweede_naam);  // the file system accepts it
  EXPECT_TRUE(fs::exists(downloads_ / tweede_naam));
}

TEST(NaamUitPad, LastComponentAsText) {
  struct Geval {
    std::string pad, naam;
  };
  // A trailing slash yields the last real component. ".", ".." and the root give an empty name,
  // and invalid bytes become U+FFFD.
  const Geval gevallen[] = {
      {"/home/u/Downloads/rapport (2).pdf", "rapport (2).pdf"},
      {"rapport.pdf", "rapport.pdf"},
      {"/home/u/Downloads/", "Downloads"},
      {"/home/u/\xFF.pdf", "\uFFFD.pdf"},
      {"/home/u/..", ""},
      {"/home/u/.", ""},
      {"/", ""},
      {"", ""},
  };
  for (const auto& g : gevallen) EXPECT_EQ(naam_uit_pad(g.pad), g.naam) << g.pad;
}

TEST(AfgebrokenDownload, FewerBytesThanAnnouncedUnlessTheBodyWasEncoded) {
  struct Geval {
    std::optional<std::uint64_t> aangekondigd;
    const char* codering;
    std::uint64_t ontvangen;
    bool afgebroken;
  };
  // A download counts as cut off when fewer bytes arrived than were announced. The exception is a
  // content encoding other than identity (matched in any case), where the announced length is that
  // of the encoded body. With no announced length, or an announced 0 with 0 received, it is never
  // cut off.
  const Geval gevallen[] = {
      {1000, "", 1000, false},       // whole
      {1000, "", 999, true},         // cut off one byte short
      {1000, "", 0, true},           // nothing arrived
      {1000, "identity", 10, true},  // "identity" is no encoding
      {1000, "IDENTITY", 10, true},
      {1000, "gzip", 10, false},  // the announced length is of the encoded body
      {std::nullopt, "", 10, false},
      {0, "", 0, false},  // no length announced in another way
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(crewdesk::is_afgebroken_download(g.aangekondigd, g.codering, g.ontvangen), g.afgebroken)
        << g.codering << " " << g.ontvangen;
  }
}
