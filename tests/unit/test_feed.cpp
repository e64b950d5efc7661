/*
 * Tests the update check. The pieces are RFC 3339 timestamps, mapping an OS name to its platform
 * keys and feed address, filling URL templates, and zoek_in_feed. zoek_in_feed asks each endpoint
 * in turn through a fetch function the caller supplies, and gives Gevonden with a record, Geen, or
 * a failure. The FeedCheck fixture answers that fetch from a table and logs every address asked,
 * so tests can check both the outcome and how many endpoints were tried. The last tests send
 * oversized and deeply nested bodies to show that both limits hold.
 */
#include "update/feed.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "update/rfc3339.hpp"

namespace crewdesk {
namespace {

// ---- RFC 3339 ---------------------------------------------------------------

TEST(Rfc3339, AcceptsDateTimes) {
  // Lower-case t and z, fractions of any length, numeric offsets, a leap second of 60 and the year
  // 0000 are all accepted.
  for (const char* tekst : {
           "2025-06-01T12:00:00Z",
           "2025-06-01t12:00:00z",
           "2025-06-01T12:00:00.5Z",
           "2025-06-01T12:00:00.123456789+02:00",
           "2024-02-29T00:00:00-05:30",
           "2000-02-29T23:59:59Z",  // divisible by 400: a leap year
           "2016-12-31T23:59:60Z",  // leap second
           "0000-01-01T00:00:00Z",
           "9999-12-31T23:59:59+23:59",
       }) {
    EXPECT_TRUE(is_rfc3339_date_time(tekst)) << tekst;
  }
}

// Each date part needs its exact digit count, and the day must exist in that month and year. The
// hour must be below 24, the minute below 60 and the second at most 60. An offset needs hours
// below 24, minutes below 60 and a colon, and nothing may follow it.
TEST(Rfc3339, RefusesAnythingElse) {
  for (const char* tekst : {
           "",
           "yesterday",
           "2025-06-01",
           "2025-06-01T12:00:00",       // no offset
           "2025-06-01 12:00:00Z",      // space instead of T
           "2025-06-01T12:00Z",         // no seconds
           "2025-6-01T12:00:00Z",
           "25-06-01T12:00:00Z",
           "2025-13-01T12:00:00Z",
           "2025-00-10T12:00:00Z",
           "2025-06-00T12:00:00Z",
           "2025-04-31T12:00:00Z",
           "2023-02-29T12:00:00Z",
           "1900-02-29T12:00:00Z",      // divisible by 100 only: no leap year
           "2025-06-01T24:00:00Z",
           "2025-06-01T12:60:00Z",
           "2025-06-01T12:00:61Z",
           "2025-06-01T12:00:00.Z",
           "2025-06-01T12:00:00+24:00",
           "2025-06-01T12:00:00+02:60",
           "2025-06-01T12:00:00+0200",
           "2025-06-01T12:00:00+02",
           "2025-06-01T12:00:00Zx",
           "2025-06-01T12:00:00Z ",
           "2025-06-01T12:00:00UTC",
       }) {
    EXPECT_FALSE(is_rfc3339_date_time(tekst)) << tekst;
  }
}

// ---- Platform and address ---------------------------------------------------

TEST(Doelplatform, WindowsAndLinuxKeysAndFeedAddress) {
  // The keys are listed most specific first, the installer-kind key before the plain platform key,
  // and the search tries them in that order.
  const auto windows = doelplatform("windows");
  ASSERT_TRUE(windows);
  EXPECT_EQ(platform_sleutels(*windows), (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
  EXPECT_EQ(feed_adres("werk.example", *windows), "https://werk.example/updater/windows-x86_64/latest.json");

  const auto linux = doelplatform("linux");
  ASSERT_TRUE(linux);
  EXPECT_EQ(platform_sleutels(*linux), (std::vector<std::string>{"linux-x86_64-run", "linux-x86_64"}));
  EXPECT_EQ(feed_adres("werk.example:8443", *linux),
            "https://werk.example:8443/updater/linux-x86_64/latest.json");

  // Only the exact lower-case names are known, so "Windows" and unknown systems give no platform.
  EXPECT_FALSE(doelplatform("macos"));
  EXPECT_FALSE(doelplatform("Windows"));
}

TEST(VulSjabloonIn, ReplacesKnownVariablesInBothSpellings) {
  const auto windows = *doelplatform("windows");
  // The known variables are target, arch, current_version and bundle_type, written with braces or
  // with percent-encoded braces in either letter case, and every occurrence is replaced. An
  // opening pair and a closing pair must use the same spelling, so "{{target%7D%7D" stays as
  // written. Unknown names and unclosed pairs also stay. In "{{{target}}}" the innermost pairs
  // match, leaving one brace on each side.
  const std::vector<std::pair<std::string, std::string>> gevallen{
      {"https://h/updater/windows-x86_64/latest.json", "https://h/updater/windows-x86_64/latest.json"},
      {"https://h/{{target}}-{{arch}}/{{current_version}}?k={{bundle_type}}",
       "https://h/windows-x86_64/1.4.1?k=nsis"},
      {"https://h/%7B%7Btarget%7D%7D/%7b%7bcurrent_version%7d%7d", "https://h/windows/1.4.1"},
      {"https://h/{{target}}{{target}}", "https://h/windowswindows"},
      {"https://h/{{other}}/{{target", "https://h/{{other}}/{{target"},
      {"https://h/{{target%7D%7D", "https://h/{{target%7D%7D"},  // brackets must pair up
      {"https://h/{{{target}}}", "https://h/{windows}"},
  };
  for (const auto& [adres, verwacht] : gevallen) {
    EXPECT_EQ(vul_sjabloon_in(adres, "1.4.1", windows), verwacht) << adres;
  }
  // bundle_type follows the platform: nsis for Windows and run for Linux.
  EXPECT_EQ(vul_sjabloon_in("https://h/{{target}}/{{bundle_type}}", "1.4.1", *doelplatform("linux")),
            "https://h/linux/run");
}

// ---- Documents and checks ---------------------------------------------------

const std::string kNsisUrl = "https://werk.example/download/crewdesk-1.4.2-setup.exe";
const std::string kPlainUrl = "https://werk.example/download/crewdesk-1.4.2.exe";
// The record carries this signature text through unchanged, as the first FeedCheck test checks.
const std::string kHandtekening = "dW50cnVzdGVkIGNvbW1lbnQ6IHNpZ25hdHVyZQ==";

// Builds a minimal feed from a version and the raw inside of the platforms object, which may be
// empty.
std::string feed_met_platforms(const std::string& versie, const std::string& platforms) {
  return R"({"version": ")" + versie + R"(", "platforms": {)" + platforms + "}}";
}

// Builds one platforms entry of the form "key": {url, signature}, always with the fixed signature
// text.
std::string punt(const std::string& sleutel, const std::string& url) {
  return '"' + sleutel + R"(": {"url": ")" + url + R"(", "signature": ")" + kHandtekening + R"("})";
}

// A feed that is fine in every respect, offering 1.4.2 for both Windows keys.
const std::string kGoedeFeed = R"({
  "version": "v1.4.2",
  "notes": "Fixes",
  "pub_date": "2025-06-01T12:00:00Z",
  "platforms": {
    "windows-x86_64-nsis": {"url": ")" + kNsisUrl + R"(", "signature": ")" + kHandtekening + R"("},
    "windows-x86_64": {"url": ")" + kPlainUrl + R"(", "signature": "other"}
  }
})";

// A fetch that answers from a table of addresses and remembers what it was
// asked; an address missing from the table is a transport failure.
class FeedCheck : public ::testing::Test {
 protected:
  // The platform defaults to Windows. The lambda logs each address before the lookup, so gevraagd
  // also holds addresses that then failed to answer.
  Zoekuitkomst zoek(std::string_view os = "windows") {
    const auto sleutels = platform_sleutels(*doelplatform(os));
    const FeedOphalen ophalen = [this](const std::string& adres) -> std::optional<FeedAntwoord> {
      gevraagd.push_back(adres);
      const auto it = antwoorden.find(adres);
      if (it == antwoorden.end()) return std::nullopt;
      return it->second;
    };
    // zoek_in_feed takes the endpoints, the fetch, the running version and the platform keys, in
    // that order.
    return zoek_in_feed(endpoints, ophalen, huidige, sleutels);
  }

  // This sets only the first endpoint's answer. With the single default endpoint, that answer
  // decides the outcome.
  Zoekuitkomst zoek_met(long status, std::string body) {
    antwoorden[endpoints.front()] = FeedAntwoord{status, std::move(body)};
    return zoek();
  }

  std::vector<std::string> endpoints{"https://a.example/latest.json"};
  std::map<std::string, FeedAntwoord> antwoorden;
  std::vector<std::string> gevraagd;
  // The running version against which the feed's version must be newer. Tests change it to check
  // an unreadable value.
  std::string huidige = "1.4.1";
};

enum class Soort { gevonden, geen, mislukt };

// Collapses the result into three kinds. Any alternative that is neither Gevonden nor Geen counts
// as a failure.
Soort soort(const Zoekuitkomst& uitkomst) {
  if (std::holds_alternative<Gevonden>(uitkomst)) return Soort::gevonden;
  return std::holds_alternative<Geen>(uitkomst) ? Soort::geen : Soort::mislukt;
}

// The nsis entry wins over the plain one because its key comes first in platform_sleutels, though
// both offer the newer version. The leading v is dropped from "v1.4.2".
TEST_F(FeedCheck, NewerVersionGivesTheRecordOfTheMostSpecificEntry) {
  const auto uitkomst = zoek_met(200, kGoedeFeed);
  ASSERT_TRUE(std::holds_alternative<Gevonden>(uitkomst));
  const auto& record = std::get<Gevonden>(uitkomst).record;
  EXPECT_EQ(record.versie, "1.4.2");  // normalised: the v is gone
  EXPECT_EQ(record.huidige_versie, "1.4.1");
  EXPECT_EQ(record.url, kNsisUrl);
  EXPECT_EQ(record.handtekening, kHandtekening);
  EXPECT_EQ(record.notities, "Fixes");
  EXPECT_EQ(record.pub_date, "2025-06-01T12:00:00Z");
}

// naam labels the case in failure output, and body is served with the given status.
struct Geval {
  const char* naam;
  long status;
  std::string body;
  Soort verwacht;
};

// For status, 204 means no update and its body is never parsed, other 2xx answers are read, and
// anything else fails. The body must be exactly one JSON object, with valid UTF-8 and no NUL even
// in ignored fields. "version" is used, or "name" when version is absent, and it must be a
// semantic version string. Field names are matched exactly, unknown fields are ignored, and
// pub_date may be null but otherwise must be an RFC 3339 text.
TEST_F(FeedCheck, AnswersAndDocuments) {
  const std::string nsis = punt("windows-x86_64-nsis", kNsisUrl);
  // The version rows show that a pre-release of the running version is not newer, while the
  // running version with build metadata is found. Without a platforms object, a top-level url and
  // signature must both be present.
  const std::vector<Geval> gevallen{
      {"no content, body not read", 204, "not json at all", Soort::geen},
      {"not found", 404, kGoedeFeed, Soort::mislukt},
      {"server error", 500, kGoedeFeed, Soort::mislukt},
      {"redirect status", 302, kGoedeFeed, Soort::mislukt},
      {"below 200", 199, kGoedeFeed, Soort::mislukt},
      {"other 2xx is read", 203, kGoedeFeed, Soort::gevonden},
      {"not json", 200, "<html>Bad gateway</html>", Soort::mislukt},
      {"empty body", 200, "", Soort::mislukt},
      {"json but not an object", 200, "[" + kGoedeFeed + "]", Soort::mislukt},
      {"trailing garbage", 200, kGoedeFeed + "x", Soort::mislukt},
      {"same version", 200, feed_met_platforms("1.4.1", nsis), Soort::geen},
      {"older version", 200, feed_met_platforms("1.4.0", nsis), Soort::geen},
      {"pre-release of the running version", 200, feed_met_platforms("1.4.1-rc.1", nsis), Soort::geen},
      {"build metadata of the running version", 200, feed_met_platforms("1.4.1+7", nsis), Soort::gevonden},
      {"missing version", 200, R"({"platforms": {)" + nsis + "}}", Soort::mislukt},
      {"version a number", 200, R"({"version": 142, "platforms": {)" + nsis + "}}", Soort::mislukt},
      {"version null", 200, R"({"version": null, "platforms": {)" + nsis + "}}", Soort::mislukt},
      {"version not semantic", 200, feed_met_platforms("1.4", nsis), Soort::mislukt},
      {"version a word", 200, feed_met_platforms("latest", nsis), Soort::mislukt},
      {"name instead of version", 200, R"({"name": "1.4.2", "platforms": {)" + nsis + "}}", Soort::gevonden},
      {"version wins over name", 200, R"({"version": "1.4.0", "name": "1.4.2", "platforms": {)" + nsis + "}}",
       Soort::geen},
      {"pub_date not a date", 200, R"({"version": "1.4.2", "pub_date": "yesterday", "platforms": {)" + nsis + "}}",
       Soort::mislukt},
      {"pub_date a number", 200, R"({"version": "1.4.2", "pub_date": 20250601, "platforms": {)" + nsis + "}}",
       Soort::mislukt},
      {"pub_date null", 200, R"({"version": "1.4.2", "pub_date": null, "platforms": {)" + nsis + "}}",
       Soort::gevonden},
      {"notes not text", 200, R"({"version": "1.4.2", "notes": ["a"], "platforms": {)" + nsis + "}}",
       Soort::mislukt},
      {"extra fields ignored", 200,
       R"({"version": "1.4.2", "channel": "stable", "rollout": {"percent": [50]}, "platforms": {)" + nsis +
           "}}",
       Soort::gevonden},
      {"extra field in an entry ignored", 200,
       feed_met_platforms("1.4.2", R"("windows-x86_64": {"url": ")" + kPlainUrl +
                                       R"(", "signature": "s", "size": 12})"),
       Soort::gevonden},
      {"field names are exact", 200, R"({"Version": "1.4.2", "platforms": {)" + nsis + "}}", Soort::mislukt},
      {"only the plain key", 200, feed_met_platforms("1.4.2", punt("windows-x86_64", kPlainUrl)), Soort::gevonden},
      {"only another installer kind", 200, feed_met_platforms("1.4.2", punt("windows-x86_64-msi", kPlainUrl)),
       Soort::mislukt},
      {"only another installer kind, not newer", 200,
       feed_met_platforms("1.4.1", punt("windows-x86_64-msi", kPlainUrl)), Soort::mislukt},
      {"empty platforms", 200, feed_met_platforms("1.4.2", ""), Soort::mislukt},
      {"platforms an array", 200, R"({"version": "1.4.2", "platforms": []})", Soort::mislukt},
      {"entry not an object", 200, feed_met_platforms("1.4.2", R"("windows-x86_64": "x")"), Soort::mislukt},
      {"entry without signature", 200,
       feed_met_platforms("1.4.2", R"("windows-x86_64": {"url": ")" + kPlainUrl + R"("})"), Soort::mislukt},
      {"signature not text", 200,
       feed_met_platforms("1.4.2", R"("windows-x86_64": {"url": ")" + kPlainUrl + R"(", "signature": 1})"),
       Soort::mislukt},
      {"broken entry of another platform", 200,
       feed_met_platforms("1.4.2", nsis + R"(, "darwin-aarch64": {"url": 5})"), Soort::mislukt},
      {"entry of another platform with a relative address", 200,
       feed_met_platforms("1.4.2", nsis + R"(, "darwin-aarch64": {"url": "/x", "signature": "s"})"),
       Soort::mislukt},
      {"entry of another platform with a scheme of its own", 200,
       feed_met_platforms("1.4.2", nsis + R"(, "darwin-aarch64": {"url": "s3://bucket/x", "signature": "s"})"),
       Soort::gevonden},
      {"entry of another platform over plain http", 200,
       feed_met_platforms("1.4.2", nsis + R"(, "linux-x86_64": {"url": "http://werk.example/x", "signature": "s"})"),
       Soort::gevonden},
      {"relative download address", 200, feed_met_platforms("1.4.2", punt("windows-x86_64", "/download/x.exe")),
       Soort::mislukt},
      {"download address of another scheme", 200,
       feed_met_platforms("1.4.2", punt("windows-x86_64", "file:///C:/x.exe")), Soort::mislukt},
      {"download address without host", 200, feed_met_platforms("1.4.2", punt("windows-x86_64", "https:///x.exe")),
       Soort::mislukt},
      {"download address with a space", 200,
       feed_met_platforms("1.4.2", punt("windows-x86_64", "https://werk.example/a b.exe")), Soort::mislukt},
      {"plain-http download", 200, feed_met_platforms("1.4.2", punt("windows-x86_64", "http://werk.example/x.exe")),
       Soort::mislukt},
      {"plain-http download, not newer", 200,
       feed_met_platforms("1.4.1", punt("windows-x86_64", "http://werk.example/x.exe")), Soort::geen},
      {"download address with a space, not newer", 200,
       feed_met_platforms("1.4.1", punt("windows-x86_64", "https://werk.example/a b.exe")), Soort::geen},
      {"relative download address, not newer", 200,
       feed_met_platforms("1.4.1", punt("windows-x86_64", "/download/x.exe")), Soort::mislukt},
      {"top-level plain-http download", 200,
       R"({"version": "1.4.2", "url": "http://werk.example/x.exe", "signature": "s"})", Soort::mislukt},
      {"scheme in capitals", 200, feed_met_platforms("1.4.2", punt("windows-x86_64", "HTTPS://werk.example/x.exe")),
       Soort::gevonden},
      {"top-level url and signature", 200,
       R"({"version": "1.4.2", "url": ")" + kPlainUrl + R"(", "signature": "s"})", Soort::gevonden},
      {"top-level url without signature", 200, R"({"version": "1.4.2", "url": ")" + kPlainUrl + R"("})",
       Soort::mislukt},
      {"top-level signature without url", 200, R"({"version": "1.4.2", "signature": "s"})", Soort::mislukt},
      {"invalid UTF-8 in a string", 200, feed_met_platforms("1.4.2\xff", nsis), Soort::mislukt},
      {"invalid UTF-8 in an ignored field", 200,
       R"({"version": "1.4.2", "x": "\xc0\xaf", "platforms": {)" + nsis + "}}", Soort::mislukt},
      {"NUL byte", 200, std::string("{\0}", 3), Soort::mislukt},
  };
  // By the table, some checks run before the version comparison and some after. An entry in any
  // platform without an absolute URL, or a missing entry for our keys, fails even when nothing is
  // newer. Plain http or a space in our entry fails only once the version is newer. Entries of
  // other platforms must have an absolute URL but may use any scheme, and a scheme in capitals is
  // accepted.
  for (const auto& geval : gevallen) {
    EXPECT_EQ(soort(zoek_met(geval.status, geval.body)), geval.verwacht) << geval.naam;
  }
}

// When platforms is present the top-level url is not read, so even a number there does no harm.
TEST_F(FeedCheck, TopLevelEntryIsIgnoredWhenPlatformsIsThere) {
  const auto uitkomst = zoek_met(200, R"({"version": "1.4.2", "url": 7, "platforms": {)" +
                                          punt("windows-x86_64", kPlainUrl) + "}}");
  ASSERT_TRUE(std::holds_alternative<Gevonden>(uitkomst));
  EXPECT_EQ(std::get<Gevonden>(uitkomst).record.url, kPlainUrl);
}

// linux-x86_64-run is preferred over linux-x86_64. A feed with only Windows keys fails on Linux
// rather than reporting no update.
TEST_F(FeedCheck, LinuxUsesItsOwnKeys) {
  antwoorden[endpoints.front()] =
      FeedAntwoord{200, feed_met_platforms("1.4.2", punt("linux-x86_64-run", kPlainUrl) + "," +
                                                        punt("linux-x86_64", kNsisUrl))};
  const auto uitkomst = zoek("linux");
  ASSERT_TRUE(std::holds_alternative<Gevonden>(uitkomst));
  EXPECT_EQ(std::get<Gevonden>(uitkomst).record.url, kPlainUrl);

  antwoorden[endpoints.front()] = FeedAntwoord{200, kGoedeFeed};  // Windows entries only
  EXPECT_EQ(soort(zoek("linux")), Soort::mislukt);
}

// A running version that is not a semantic version makes the check fail, whatever the feed holds.
TEST_F(FeedCheck, UnreadableRunningVersionFails) {
  huidige = "1.4";
  EXPECT_EQ(soort(zoek_met(200, kGoedeFeed)), Soort::mislukt);
}

// Both an empty endpoint list and a lone endpoint that gives no answer fail, rather than report no
// update.
TEST_F(FeedCheck, NoEndpointsOrNoAnswerFails) {
  endpoints.clear();
  EXPECT_EQ(soort(zoek()), Soort::mislukt);
  endpoints = {"https://a.example/latest.json"};
  EXPECT_EQ(soort(zoek()), Soort::mislukt);  // transport failure
}

TEST_F(FeedCheck, EndpointsAreTriedInOrderUntilOneGivesADocument) {
  struct Volgorde {
    const char* naam;
    std::optional<FeedAntwoord> eerste;
    Soort verwacht;
    std::size_t vragen;  // how many addresses were asked
  };
  // A transport failure, a non-2xx status or an unusable document moves on to the next endpoint. A
  // 204, nothing newer, or a usable document without our entry is final, and the second endpoint
  // is never asked.
  const std::vector<Volgorde> gevallen{
      {"transport failure", std::nullopt, Soort::gevonden, 2},
      {"server error", FeedAntwoord{500, ""}, Soort::gevonden, 2},
      {"unusable document", FeedAntwoord{200, "{}"}, Soort::gevonden, 2},
      {"no content ends the check", FeedAntwoord{204, ""}, Soort::geen, 1},
      {"nothing newer ends the check", FeedAntwoord{200, feed_met_platforms("1.4.1", punt("windows-x86_64", kPlainUrl))},
       Soort::geen, 1},
      {"a usable document without our entry ends the check",
       FeedAntwoord{200, feed_met_platforms("1.4.2", punt("windows-x86_64-msi", kPlainUrl))}, Soort::mislukt, 1},
  };
  for (const auto& geval : gevallen) {
    endpoints = {"https://a.example/latest.json", "https://b.example/latest.json"};
    antwoorden.clear();
    gevraagd.clear();
    // With no first answer set, the fetch finds nothing in the table for that address and reports
    // a transport failure.
    if (geval.eerste) antwoorden[endpoints[0]] = *geval.eerste;
    antwoorden[endpoints[1]] = FeedAntwoord{200, kGoedeFeed};

    EXPECT_EQ(soort(zoek()), geval.verwacht) << geval.naam;
    // The expected log is the first vragen endpoints, in order, compared against what the fetch
    // actually recorded.
    const std::vector<std::string> verwacht_gevraagd(endpoints.begin(),
                                                     endpoints.begin() + static_cast<long>(geval.vragen));
    EXPECT_EQ(gevraagd, verwacht_gevraagd) << geval.naam;
  }
}

TEST_F(FeedCheck, BothEndpointsUnusableFails) {
  endpoints = {"https://a.example/latest.json", "https://b.example/latest.json"};
  antwoorden[endpoints[0]] = FeedAntwoord{404, ""};
  antwoorden[endpoints[1]] = FeedAntwoord{200, "nonsense"};
  // When every endpoint fails the outcome is a failure, and each endpoint was asked exactly once,
  // in order.
  EXPECT_EQ(soort(zoek()), Soort::mislukt);
  EXPECT_EQ(gevraagd, endpoints);
}

// ---- Hostile bodies ---------------------------------------------------------

// A valid document inside an ignored field nested `diepte` levels deep in
// total (the document object itself is level 1).
std::string genest_document(std::size_t diepte) {
  // Requires diepte of at least 2, since diepte - 2 would wrap around for smaller values. For
  // diepte 4, the object is level 1, the array of "x" is level 2, and "[[1]]" adds levels 3 and 4.
  std::string extra = std::string(diepte - 2, '[') + "1" + std::string(diepte - 2, ']');
  return R"({"version": "1.4.2", "x": [)" + extra + R"(], "platforms": {)" +
         punt("windows-x86_64", kPlainUrl) + "}}";
}

TEST_F(FeedCheck, NestingIsBounded) {
  // Nesting of exactly max_feed_nesting passes and one level more fails, so the limit is
  // inclusive.
  EXPECT_EQ(soort(zoek_met(200, genest_document(max_feed_nesting))), Soort::gevonden);
  EXPECT_EQ(soort(zoek_met(200, genest_document(max_feed_nesting + 1))), Soort::mislukt);
  // Brackets inside strings are text, not nesting.
  EXPECT_EQ(soort(zoek_met(200, R"({"version": "1.4.2", "x": "[[[[{{{{\"[[[", "platforms": {)" +
                                    punt("windows-x86_64", kPlainUrl) + "}}")),
            Soort::gevonden);
  // Bodies within the size limit that are nothing but brackets still fail.
  EXPECT_EQ(soort(zoek_met(200, std::string(max_feed_bytes, '['))), Soort::mislukt);
  EXPECT_EQ(soort(zoek_met(200, std::string(max_feed_bytes / 2, '{') + std::string(max_feed_bytes / 2, '}'))),
            Soort::mislukt);
}

TEST_F(FeedCheck, SizeIsBounded) {
  // Padding with white space brings the good feed to exactly max_feed_bytes, which passes. One
  // more space fails, so the size limit is inclusive too.
  const std::string opvulling(max_feed_bytes - kGoedeFeed.size(), ' ');
  EXPECT_EQ(soort(zoek_met(200, kGoedeFeed + opvulling)), Soort::gevonden);
  EXPECT_EQ(soort(zoek_met(200, kGoedeFeed + opvulling + ' ')), Soort::mislukt);
  // 100 MB of an opening bracket: refused, without parsing it.
  EXPECT_EQ(soort(zoek_met(200, std::string(100u << 20, '['))), Soort::mislukt);
}

}  // namespace
}  // namespace crewdesk
