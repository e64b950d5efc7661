// Writing a new file the program will start: never over a name that exists,
// never through a link planted at the name, and runnable only when asked.
#include "common/bestandstoegang.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tijdelijke_map.hpp"

namespace fs = std::filesystem;
using crewdesk::bekijk_bestand;
using crewdesk::schrijf_nieuw_bestand;

namespace {

std::vector<std::byte> bytes(std::string_view tekst) {
  std::vector<std::byte> uit;
  for (const char c : tekst) uit.push_back(static_cast<std::byte>(c));
  return uit;
}

std::string inhoud(const fs::path& pad) {
  std::ifstream in(pad, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SchrijfNieuwBestand, WritesOnlyAFreshNameAndMarksItRunnableOnlyWhenAsked) {
  crewdesk::test_double::TijdelijkeMap tijdelijk;
  const fs::path map = tijdelijk.pad();
  const auto data = bytes("MZ installer");

  const fs::path programma = map / "setup.exe";
  ASSERT_TRUE(schrijf_nieuw_bestand(programma, data, true));
  EXPECT_EQ(inhoud(programma), "MZ installer");
  EXPECT_EQ(fs::status(programma).permissions() & fs::perms::all, fs::perms::owner_all);

  const fs::path gegevens = map / "deel.bin";
  ASSERT_TRUE(schrijf_nieuw_bestand(gegevens, data, false));
  EXPECT_EQ(fs::status(gegevens).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const auto blik = bekijk_bestand(gegevens, 2);
  ASSERT_TRUE(blik);
  EXPECT_TRUE(blik->gewoon_bestand);
  EXPECT_FALSE(blik->uitvoerbaar_gemarkeerd);
  EXPECT_EQ(blik->begin, "MZ");

  // A name that exists is never written over.
  EXPECT_FALSE(schrijf_nieuw_bestand(programma, bytes("other"), true));
  EXPECT_EQ(inhoud(programma), "MZ installer");

  // A link planted at the name is not followed: its target stays as it was.
  const fs::path doel = map / "doel";
  std::ofstream(doel) << "target";
  const fs::path link = map / "link.exe";
  fs::create_symlink(doel, link);
  EXPECT_FALSE(schrijf_nieuw_bestand(link, data, true));
  EXPECT_EQ(inhoud(doel), "target");
  const auto linkblik = bekijk_bestand(link, 4);
  ASSERT_TRUE(linkblik);
  EXPECT_FALSE(linkblik->gewoon_bestand);

  // A missing folder: nothing is written, and the answer says so.
  EXPECT_FALSE(schrijf_nieuw_bestand(map / "weg" / "setup.exe", data, true));
  EXPECT_FALSE(bekijk_bestand(map / "weg" / "setup.exe", 4));
}

}  // namespace
