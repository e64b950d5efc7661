/*
 * Tests the version code used by the updater. lees_versie accepts only strict Semantic Versioning
 * text, and versietekst prints it back unchanged. lees_feedversie also strips the feed's leading
 * lower-case v's. The comparison operators give a total order, and is_nieuwer uses that order to
 * decide whether an offered version beats the running one.
 */
#include "update/versie.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace crewdesk {
namespace {

TEST(LeesVersie, AcceptsSemanticVersionsAndKeepsTheirText) {
  // Every accepted string must print back byte for byte, so prerelease and build identifiers are
  // kept as text. 18446744073709551615 is 2^64−1, the largest major that fits the 64-bit field.
  for (const std::string tekst : {
           "0.0.0",
           "1.4.1",
           "18446744073709551615.0.0",
           "1.2.3-0",
           "1.2.3-0a",  // alphanumeric: the leading zero is fine
           "1.2.3-alpha-1.x-y",
           "1.2.3--",
           "1.2.3-99999999999999999999999",  // numeric identifiers are not bounded
           "1.2.3+001",                      // build metadata may carry leading zeros
           "1.2.3-rc.1+build.7-x",
       }) {
    const auto versie = lees_versie(tekst);
    // ASSERT ends the test at the first refusal, because dereferencing an empty result below would
    // be invalid.
    ASSERT_TRUE(versie) << tekst;
    EXPECT_EQ(versietekst(*versie), tekst);
  }
}

TEST(LeesVersie, SplitsTheParts) {
  // The three core numbers become unsigned integers; prerelease and build are split on dots into
  // lists of strings.
  const auto versie = lees_versie("12.0.345-beta.2+exp.sha");
  ASSERT_TRUE(versie);
  EXPECT_EQ(versie->major, 12u);
  EXPECT_EQ(versie->minor, 0u);
  EXPECT_EQ(versie->patch, 345u);
  EXPECT_EQ(versie->prerelease, (std::vector<std::string>{"beta", "2"}));
  EXPECT_EQ(versie->build, (std::vector<std::string>{"exp", "sha"}));
}

TEST(LeesVersie, RefusesWhatIsNotASemanticVersion) {
  using namespace std::string_literals;
  // The following inputs are refused: leading zeros in core numbers or numeric prerelease
  // identifiers, empty identifiers, characters other than ASCII letters, digits and hyphen,
  // surrounding whitespace, and numbers past 64 bits. The s suffix keeps the trailing NUL inside
  // the std::string, where a plain char pointer would end before it.
  for (const auto& tekst : std::vector<std::string>{
           "",
           "1",
           "1.2",
           "1.2.3.4",
           "1..3",
           "1.2.x",
           "01.2.3",
           "1.02.3",
           "1.2.03",
           "-1.2.3",
           "+1.2.3",
           "1.2.3-",
           "1.2.3+",
           "1.2.3-+b",
           "1.2.3-01",
           "1.2.3-a..b",
           "1.2.3-a.",
           "1.2.3+.a",
           "1.2.3+a+b",
           "1.2.3-a_b",
           "1.2.3-\xC3\xA9",
           " 1.2.3",
           "1.2.3 ",
           "1.2.3\n",
           "1.2.3\0"s,
           "v1.2.3",  // the v is the feed's convention, not Semantic Versioning's
           "18446744073709551616.0.0",
           "1.99999999999999999999.0",
       }) {
    EXPECT_FALSE(lees_versie(tekst)) << tekst;
  }
}

// Any number of lower-case v's is stripped, but what remains must still be a full strict version.
// A lone v, an upper-case V, a space or a leading zero is refused.
TEST(LeesFeedversie, DropsLeadingLowerCaseVs) {
  const std::vector<std::pair<std::string, std::string>> gevallen{
      {"1.4.2", "1.4.2"},
      {"v1.4.2", "1.4.2"},
      {"vvv1.5.0-beta.1", "1.5.0-beta.1"},
      {"v1.4.2+7", "1.4.2+7"},
  };
  for (const auto& [tekst, genormaliseerd] : gevallen) {
    const auto versie = lees_feedversie(tekst);
    ASSERT_TRUE(versie) << tekst;
    EXPECT_EQ(versietekst(*versie), genormaliseerd);
  }
  for (const std::string tekst : {"", "v", "vvv", "V1.4.2", "vV1.4.2", " v1.4.2", "v 1.4.2", "v01.4.2"}) {
    EXPECT_FALSE(lees_feedversie(tekst)) << tekst;
  }
}

// Every version is lower than each one after it.
TEST(VersieOrder, FollowsSemanticVersioningWithBuildMetadataAsLastTieBreak) {
  // Numeric prerelease identifiers compare by value even beyond 64 bits, so 99999999999999999999
  // comes below 100000000000000000000. Build identifiers compare by number first (8 before 10) and
  // then as text when the values are equal, so 007 sorts before 7.
  const std::vector<std::string> oplopend{
      "0.9.99",
      "1.0.0-0",
      "1.0.0-1",
      "1.0.0-2",
      "1.0.0-10",
      "1.0.0-99999999999999999999",
      "1.0.0-100000000000000000000",
      "1.0.0-0a",  // numeric below alphanumeric
      "1.0.0-Z",   // ASCII: upper case before lower case
      "1.0.0-alpha",
      "1.0.0-alpha+build",  // build metadata breaks the tie
      "1.0.0-alpha.1",      // a longer list ranks higher when the start is equal
      "1.0.0-alpha.beta",
      "1.0.0-alpha-b",
      "1.0.0-beta",
      "1.0.0-beta.2",
      "1.0.0-beta.11",
      "1.0.0-rc.1",
      "1.0.0",  // a release above all its pre-releases
      "1.0.0+007",
      "1.0.0+7",  // equal numbers: the text keeps the order total
      "1.0.0+8",
      "1.0.0+10",
      "1.0.0+10.1",
      "1.0.0+a",
      "1.0.1",
      "1.1.0",
      "2.0.0",
      "18446744073709551615.0.0",
  };
  for (std::size_t i = 0; i < oplopend.size(); ++i) {
    const auto a = lees_versie(oplopend[i]);
    ASSERT_TRUE(a) << oplopend[i];
    for (std::size_t j = 0; j < oplopend.size(); ++j) {
      const auto b = lees_versie(oplopend[j]);
      ASSERT_TRUE(b) << oplopend[j];
      // Every pair is compared, including each version with itself, so both <=> and == must match
      // the list positions exactly.
      EXPECT_EQ(*a <=> *b, i <=> j) << oplopend[i] << " vs " << oplopend[j];
      EXPECT_EQ(*a == *b, i == j) << oplopend[i] << " vs " << oplopend[j];
    }
  }
}

TEST(IsNieuwer, AgainstTheRunningVersion) {
  // Build metadata counts here, so 1.4.1+7 is newer than 1.4.1, while any prerelease of 1.4.1,
  // with or without build, is older.
  const auto huidige = lees_versie("1.4.1");
  ASSERT_TRUE(huidige);
  const std::vector<std::pair<std::string, bool>> gevallen{
      {"1.4.2", true},         {"v1.4.2", true},      {"vvv1.4.2", true},
      {"1.5.0-beta.1", true},  {"1.4.1+7", true},     {"2.0.0-0", true},
      {"1.4.1", false},        {"v1.4.1", false},     {"1.4.0", false},
      {"1.4.1-rc.1", false},   {"1.4.1-rc.1+7", false}, {"0.99.99", false},
  };
  for (const auto& [aangeboden, nieuwer] : gevallen) {
    const auto versie = lees_feedversie(aangeboden);
    ASSERT_TRUE(versie) << aangeboden;
    EXPECT_EQ(is_nieuwer(*versie, *huidige), nieuwer) << aangeboden;
  }
}

}  // namespace
}  // namespace crewdesk
