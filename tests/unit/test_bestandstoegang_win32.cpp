// The Win32 file access: whole files read up to a cap, the atomic replace
// that leaves no temporary file, new files never written over an existing
// name, and private folders that pass the check the updater makes.
#include "common/bestandstoegang.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tijdelijke_map.hpp"

namespace crewdesk {
namespace {

namespace fs = std::filesystem;

std::string inhoud(const fs::path& pad) {
  std::ifstream in(pad, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> namen(const fs::path& map) {
  std::vector<std::string> uit;
  for (const auto& item : fs::directory_iterator(map)) uit.push_back(item.path().filename().string());
  return uit;
}

std::vector<std::byte> bytes(std::string_view tekst) {
  std::vector<std::byte> uit;
  for (const char c : tekst) uit.push_back(static_cast<std::byte>(c));
  return uit;
}

TEST(BestandstoegangWin32, ReadsWholeFilesUpToTheCapAndNoFolder) {
  test_double::TijdelijkeMap tijdelijk;
  const fs::path pad = tijdelijk.pad() / "vensterstand.json";
  EXPECT_FALSE(lees_bestand(pad, 100));  // missing
  std::ofstream(pad, std::ios::binary) << std::string(100, 'x');
  EXPECT_EQ(lees_bestand(pad, 100), std::string(100, 'x'));
  EXPECT_FALSE(lees_bestand(pad, 99));
  EXPECT_FALSE(lees_bestand(tijdelijk.pad(), 100));  // a folder
}

TEST(BestandstoegangWin32, ReplaceIsWholeAndLeavesNothingBehind) {
  test_double::TijdelijkeMap tijdelijk;
  const fs::path pad = tijdelijk.pad() / "vensterstand.json";
  for (const std::string tekst : {"eerste", "tweede, langer dan de eerste", "kort"}) {
    ASSERT_TRUE(vervang_bestand_atomair(pad, tekst));
    EXPECT_EQ(lees_bestand(pad, 100), tekst);
  }
  EXPECT_EQ(namen(tijdelijk.pad()), std::vector<std::string>{"vensterstand.json"});

  // A folder at the target stays as it is, and no temporary file is left.
  const fs::path map = tijdelijk.pad() / "map.json";
  fs::create_directory(map);
  std::ofstream(map / "binnen") << "blijft";
  EXPECT_FALSE(vervang_bestand_atomair(map, "x"));
  EXPECT_EQ(inhoud(map / "binnen"), "blijft");
  EXPECT_FALSE(vervang_bestand_atomair(tijdelijk.pad() / "ontbreekt" / "x.json", "x"));
  EXPECT_EQ(namen(tijdelijk.pad()).size(), 2U) << "vensterstand.json and map.json only";
}

TEST(BestandstoegangWin32, ANewFileNeverReplacesAnExistingName) {
  test_double::TijdelijkeMap tijdelijk;
  const fs::path programma = tijdelijk.pad() / "setup.exe";
  ASSERT_TRUE(schrijf_nieuw_bestand(programma, bytes("MZ installer"), true));
  EXPECT_FALSE(schrijf_nieuw_bestand(programma, bytes("other"), true));
  EXPECT_EQ(inhoud(programma), "MZ installer");
  EXPECT_FALSE(schrijf_nieuw_bestand(tijdelijk.pad() / "weg" / "setup.exe", bytes("x"), true));

  const auto blik = bekijk_bestand(programma, 2);
  ASSERT_TRUE(blik);
  EXPECT_TRUE(blik->gewoon_bestand);
  EXPECT_EQ(blik->begin, "MZ");
  const auto mapblik = bekijk_bestand(tijdelijk.pad(), 2);
  ASSERT_TRUE(mapblik);
  EXPECT_FALSE(mapblik->gewoon_bestand);
  EXPECT_FALSE(bekijk_bestand(tijdelijk.pad() / "weg", 2));
}

TEST(BestandstoegangWin32, PrivateFoldersAreFreshAndSuitable) {
  test_double::TijdelijkeMap tijdelijk;
  const fs::path diep = tijdelijk.pad() / "a" / "b";
  maak_mappen_prive(diep);
  ASSERT_TRUE(fs::is_directory(diep));
  EXPECT_TRUE(geschikte_privebasis(diep));

  const auto eerste = maak_unieke_privemap(diep, "crewdesk-update-");
  const auto tweede = maak_unieke_privemap(diep, "crewdesk-update-");
  ASSERT_TRUE(eerste && tweede);
  EXPECT_NE(*eerste, *tweede);
  EXPECT_TRUE(eerste->filename().string().starts_with("crewdesk-update-"));
  EXPECT_TRUE(geschikte_privebasis(*eerste));
  EXPECT_FALSE(geschikte_privebasis(diep / "ontbreekt"));
  std::ofstream(diep / "bestand") << "x";
  EXPECT_FALSE(geschikte_privebasis(diep / "bestand"));
}

}  // namespace
}  // namespace crewdesk
