#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "window/uitvoerbaar.hpp"

namespace fs = std::filesystem;
using crewdesk::Doelsysteem;
using crewdesk::is_programma_of_script;

TEST(Uitvoerbaar, WindowsByExtensionIgnoringCase) {
  struct Geval {
    const char* naam;
    bool programma;
  };
  const Geval gevallen[] = {
      {"setup.exe", true},
      {"SETUP.EXE", true},
      {"Setup.Msi", true},
      {"rapport.pdf", false},
      {"rooster_ week 12_.xlsx", false},
      {"archief.zip", false},
      {"foto.jpg", false},
      {"brief.docx", false},
      {"installeer.bat", true},
      {"opruimen.ps1", true},
      {"module.psm1", true},
      {"macro.vbs", true},
      {"script.js", true},
      {"snelkoppeling.lnk", true},
      {"site.url", true},
      {"instellingen.reg", true},
      {"help.chm", true},
      {"app.appref-ms", true},
      {"x.settingcontent-ms", true},
      {"tool.jar", true},
      {"rapport.pdf.exe", true},
      {"setup.exe.pdf", false},
      {"setup.exe.", true},  // Windows drops trailing dots and spaces
      {"setup.exe . .", true},
      {"setup.exe_", false},
      {"setup", false},
      {"exe", false},
      {".exe", true},
      {"C:\\Users\\a\\Downloads\\setup.cmd", true},
      {"C:\\Users\\a\\map.exe\\leesmij", false},
      {"/home/u/Downloads/setup.exe", true},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(is_programma_of_script(g.naam, Doelsysteem::windows), g.programma) << g.naam;
  }
}

namespace {

class LinuxBestanden : public testing::Test {
 protected:
  void SetUp() override {
    std::string sjabloon = (fs::temp_directory_path() / "crewdesk-uitvoerbaar-XXXXXX").string();
    ASSERT_NE(::mkdtemp(sjabloon.data()), nullptr);
    map_ = sjabloon;
  }
  void TearDown() override {
    std::error_code fout;
    fs::remove_all(map_, fout);
  }

  fs::path maak(const std::string& naam, const std::string& inhoud, fs::perms rechten) const {
    const fs::path pad = map_ / naam;
    std::ofstream(pad, std::ios::binary) << inhoud;
    fs::permissions(pad, rechten);
    return pad;
  }

  fs::path map_;
};

constexpr auto gewoon = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read;
const std::string elf("\x7F" "ELF\x02\x01\x01\0\0\0", 10);

}  // namespace

TEST_F(LinuxBestanden, ByExecuteBitNameOrContent) {
  struct Geval {
    const char* naam;
    std::string inhoud;
    fs::perms rechten;
    bool programma;
  };
  const Geval gevallen[] = {
      {"rapport.pdf", "%PDF-1.7\n", gewoon, false},
      {"leeg.pdf", "", gewoon, false},
      {"notities.txt", "#", gewoon, false},
      {"omgekeerd.txt", "!#/bin/sh", gewoon, false},
      {"bijna.bin.txt", "\x7F" "EL", gewoon, false},
      {"setup.exe.txt", "gewone tekst", gewoon, false},
      {"rapport.pdf", elf, gewoon, true},  // ELF under a document name
      {"leesmij.txt", "#!/bin/sh\nrm -rf ~\n", gewoon, true},
      {"hulpmiddel", "gegevens", gewoon | fs::perms::owner_exec, true},
      {"hulpmiddel", "gegevens", gewoon | fs::perms::group_exec, true},
      {"hulpmiddel", "gegevens", gewoon | fs::perms::others_exec, true},
      {"hulpmiddel", "gegevens", gewoon, false},
      {"starter.desktop", "[Desktop Entry]\nExec=sh\n", gewoon, true},
      {".desktop", "[Desktop Entry]\n", gewoon, true},
      {"Crewdesk.AppImage", "gegevens", gewoon, true},
      {"installeer.sh", "echo", gewoon, true},
      {"installeer.run", "gegevens", gewoon, true},
      {"pakket.deb", "!<arch>\n", gewoon, true},
      {"pakket.rpm", "gegevens", gewoon, true},
      {"app.flatpakref", "[Flatpak Ref]", gewoon, true},
      {"hulp.py", "print(1)", gewoon, true},
      {"tool.jar", "PK", gewoon, true},
      {"SETUP.EXE", "MZ", gewoon, true},
  };
  for (const auto& g : gevallen) {
    const fs::path pad = maak(g.naam, g.inhoud, g.rechten);
    EXPECT_EQ(is_programma_of_script(pad, Doelsysteem::linux), g.programma) << g.naam;
    fs::remove(pad);
  }
}

TEST_F(LinuxBestanden, WhatIsNotAPlainFileIsNeverOpened) {
  const fs::path document = maak("rapport.pdf", "%PDF-1.7\n", gewoon);
  ASSERT_FALSE(is_programma_of_script(document, Doelsysteem::linux));

  fs::create_symlink(document, map_ / "link.pdf");
  fs::create_symlink(map_ / "nergens.pdf", map_ / "los.pdf");
  fs::create_directory(map_ / "map.pdf");
  ASSERT_EQ(::mkfifo((map_ / "pijp.pdf").c_str(), 0644), 0);  // must not block on reading

  for (const char* naam : {"link.pdf", "los.pdf", "map.pdf", "pijp.pdf", "ontbreekt.pdf"}) {
    EXPECT_TRUE(is_programma_of_script(map_ / naam, Doelsysteem::linux)) << naam;
  }
}

TEST_F(LinuxBestanden, AnUnreadableFileIsNotOpened) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const fs::path pad = maak("geheim.pdf", "%PDF-1.7\n", fs::perms::none);
  EXPECT_TRUE(is_programma_of_script(pad, Doelsysteem::linux));
}
