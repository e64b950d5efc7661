// The installer plan: file kinds, argument lists and the command lines built
// from them. (The installer taken out of a zip: test_zip_installer.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "update/installer.hpp"

namespace crewdesk {
namespace {

using Bytes = std::vector<std::byte>;
using Args = std::vector<std::string>;

Bytes bytes(std::string_view text) {
  Bytes out;
  for (const char c : text) out.push_back(static_cast<std::byte>(c));
  return out;
}

const std::string exe_content = std::string("MZ\x90\x00\x03", 5) + "windows installer";
const std::string msi_content = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "msi package";
const std::string elf_content = std::string("\x7F" "ELF\x02\x01\x01", 7) + "linux installer";
const std::string script_content = "#!/bin/sh\necho installing\n";

// ---------------------------------------------------------------------------
// File kinds

struct KindCase {
  std::string input;
  Bestandssoort expected;
};

TEST(Bestandssoort, IsReadFromTheFirstBytes) {
  const std::vector<KindCase> cases = {
      {"", Bestandssoort::onbekend},
      {"M", Bestandssoort::onbekend},
      {"P", Bestandssoort::onbekend},
      {"#", Bestandssoort::onbekend},
      {"MZ", Bestandssoort::nsis},
      {exe_content, Bestandssoort::nsis},
      {"mz lower case", Bestandssoort::onbekend},
      {"ZM", Bestandssoort::onbekend},
      {msi_content, Bestandssoort::msi},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7), Bestandssoort::onbekend},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE0", 8), Bestandssoort::onbekend},
      {"PK\x03\x04", Bestandssoort::zip},
      {"PK\x05\x06", Bestandssoort::zip},
      {"PK\x07\x08", Bestandssoort::zip},
      {"PK", Bestandssoort::onbekend},
      {"PK\x03", Bestandssoort::onbekend},
      {"PK\x03\x05", Bestandssoort::onbekend},
      {"PK\x05\x05", Bestandssoort::onbekend},
      {"PK\x01\x02", Bestandssoort::onbekend},
      {elf_content, Bestandssoort::elf},
      {"\x7F" "EL", Bestandssoort::onbekend},
      {"\x7F" "elf", Bestandssoort::onbekend},
      {"#!", Bestandssoort::script},
      {script_content, Bestandssoort::script},
      {"\xEF\xBB\xBF#!/bin/sh", Bestandssoort::onbekend},
      {" #!/bin/sh", Bestandssoort::onbekend},
      {"<html>", Bestandssoort::onbekend},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(herken_bestandssoort(bytes(c.input)), c.expected) << testing::PrintToString(c.input);
  }
}

TEST(Bestandssoort, AcceptedKindsDependOnTheTargetSystem) {
  struct Case {
    Bestandssoort soort;
    bool windows;
    bool linux;
  };
  const Case cases[] = {
      {Bestandssoort::nsis, true, false},   {Bestandssoort::msi, true, false},
      {Bestandssoort::zip, true, true},     {Bestandssoort::elf, false, true},
      {Bestandssoort::script, false, true}, {Bestandssoort::onbekend, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(soort_toegestaan(c.soort, "windows"), c.windows);
    EXPECT_EQ(soort_toegestaan(c.soort, "linux"), c.linux);
    EXPECT_FALSE(soort_toegestaan(c.soort, "macos"));
    EXPECT_FALSE(soort_toegestaan(c.soort, "Windows"));
  }
}

// ---------------------------------------------------------------------------
// Argument lists

const Args program_args = {"--profile", "two words"};
const Args installer_args = {"/D=extra"};

TEST(Argumenten, NsisByInstallMode) {
  struct Case {
    InstallatieModus modus;
    Args expected;
  };
  const Case cases[] = {
      {InstallatieModus::basic_ui, {"/UPDATE", "/ARGS", "--profile", "two words", "/D=extra"}},
      {InstallatieModus::quiet, {"/S", "/R", "/UPDATE", "/ARGS", "--profile", "two words", "/D=extra"}},
      {InstallatieModus::passive, {"/P", "/R", "/UPDATE", "/ARGS", "--profile", "two words", "/D=extra"}},
  };
  for (const auto& c : cases) EXPECT_EQ(nsis_argumenten(c.modus, program_args, installer_args), c.expected);
  EXPECT_EQ(nsis_argumenten(InstallatieModus::passive, {}, {}), (Args{"/P", "/R", "/UPDATE", "/ARGS"}));
}

TEST(Argumenten, MsiByInstallMode) {
  struct Case {
    InstallatieModus modus;
    std::string mode_argument;
  };
  const Case cases[] = {{InstallatieModus::basic_ui, "/qb+"},
                        {InstallatieModus::quiet, "/quiet"},
                        {InstallatieModus::passive, "/passive"}};
  for (const auto& c : cases) {
    EXPECT_EQ(msi_argumenten(c.modus, "C:\\Temp\\x\\installer.msi", program_args, {{"FOO=bar"}}),
              (Args{"/i", "C:\\Temp\\x\\installer.msi", c.mode_argument, "/promptrestart",
                    "AUTOLAUNCHAPP=True", "LAUNCHAPPARGS=--profile \"two words\"", "FOO=bar"}));
  }
  EXPECT_EQ(msi_argumenten(InstallatieModus::passive, "p.msi", {}, {}).back(), "LAUNCHAPPARGS=");
}

TEST(MsiexecPad, ComesOnlyFromAnAbsoluteSystemRoot) {
  struct Case {
    std::optional<std::string_view> systemroot;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"C:\\Windows", "C:\\Windows\\System32\\msiexec.exe"},
      {"C:\\Windows\\", "C:\\Windows\\System32\\msiexec.exe"},
      {"d:\\WINNT", "d:\\WINNT\\System32\\msiexec.exe"},
      {"C:/Windows", "C:/Windows\\System32\\msiexec.exe"},
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"Windows", std::nullopt},
      {"C:", std::nullopt},
      {"C:Windows", std::nullopt},
      {"\\Windows", std::nullopt},
      {"\\\\server\\share\\Windows", std::nullopt},
      {"/usr/lib", std::nullopt},
      {"%SystemRoot%", std::nullopt},
      {"1:\\Windows", std::nullopt},
      {"C:\\Win\"dows", std::nullopt},
      {"C:\\Windows\\x:y", std::nullopt},
      {"C:\\Windows\n", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(msiexec_pad(c.systemroot), c.expected) << testing::PrintToString(c.systemroot);
  }
}

// ---------------------------------------------------------------------------
// Command lines

TEST(Opdrachtregel, WindowsQuotingFollowsTheCRuntimeRules) {
  struct Case {
    Args args;
    std::string line;
  };
  const Case cases[] = {
      {{}, ""},
      {{"/P", "/R"}, "/P /R"},
      {{""}, "\"\""},
      {{"a b c", "d", "e"}, "\"a b c\" d e"},
      {{"ab\"c", "\\", "d"}, "\"ab\\\"c\" \\ d"},
      {{"a\\\\\\b", "de fg", "h"}, "a\\\\\\b \"de fg\" h"},
      {{"a\\\"b", "c"}, "\"a\\\\\\\"b\" c"},
      {{"C:\\Program Files\\"}, "\"C:\\Program Files\\\\\""},
      {{"tab\there"}, "\"tab\there\""},
  };
  for (const auto& c : cases) EXPECT_EQ(windows_opdrachtregel(c.args), c.line);
}

// Splits a command line the way msiexec does: outside quotes at spaces,
// inside quotes a doubled quote is one literal quote.
Args split_like_msiexec(std::string_view line) {
  Args tokens;
  std::string current;
  bool in_token = false;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        current += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == ' ') {
      if (in_token) tokens.push_back(current);
      current.clear();
      in_token = false;
    } else if (c == '"') {
      quoted = true;
      in_token = true;
    } else {
      current += c;
      in_token = true;
    }
  }
  if (in_token) tokens.push_back(current);
  return tokens;
}

TEST(Opdrachtregel, MsiexecLineKeepsEveryArgumentWhole) {
  const Args list = msi_argumenten(InstallatieModus::passive, "C:\\Users\\Ann Lee\\Temp\\installer.msi",
                                   program_args, {});
  EXPECT_EQ(msiexec_opdrachtregel(list),
            "/i \"C:\\Users\\Ann Lee\\Temp\\installer.msi\" /passive /promptrestart AUTOLAUNCHAPP=True "
            "LAUNCHAPPARGS=\"--profile \"\"two words\"\"\"");
  EXPECT_EQ(msiexec_opdrachtregel(msi_argumenten(InstallatieModus::quiet, "C:\\t\\i.msi", {}, {})),
            "/i C:\\t\\i.msi /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
}

TEST(Opdrachtregel, AProgramArgumentCannotInjectAnotherProperty) {
  const Args hostile[] = {
      {"\" TARGETDIR=C:\\evil \""},
      {"x\"", "REBOOT=Force"},
      {"\"\"", "\" /l*v C:\\log.txt"},
      {"a\\\" INSTALLDIR=\\\\server\\x"},
      {"\"", "\"\"\""},
  };
  for (const auto& args : hostile) {
    const Args list = msi_argumenten(InstallatieModus::passive, "C:\\t\\installer.msi", args, {});
    const Args tokens = split_like_msiexec(msiexec_opdrachtregel(list));
    ASSERT_EQ(tokens.size(), list.size()) << msiexec_opdrachtregel(list);
    EXPECT_EQ(tokens.back(), "LAUNCHAPPARGS=" + windows_opdrachtregel(args));
  }
}

// ---------------------------------------------------------------------------
// The plan

// The private folder as each system writes it.
#ifdef _WIN32
constexpr std::string_view folder_text = "C:\\Users\\u\\AppData\\Local\\Temp\\crewdesk-update-x1";
constexpr char separator = '\\';
#else
constexpr std::string_view folder_text = "/tmp/crewdesk-update-x1";
constexpr char separator = '/';
#endif
const std::filesystem::path folder{folder_text};

std::string in_folder(std::string_view name) { return std::string(folder_text) + separator + std::string(name); }

TEST(PlanInstallatie, NamesTheFileItselfAndPicksTheProgram) {
  struct Case {
    std::string download;
    std::string os;
    InstallerSoort soort;
    std::string file_name;
    std::string program;
  };
  const Case cases[] = {
      {exe_content, "windows", InstallerSoort::nsis, "installer.exe", in_folder("installer.exe")},
      {msi_content, "windows", InstallerSoort::msi, "installer.msi", "C:\\Windows\\System32\\msiexec.exe"},
      {elf_content, "linux", InstallerSoort::uitvoerbaar, "crewdesk-installer.run",
       in_folder("crewdesk-installer.run")},
      {script_content, "linux", InstallerSoort::uitvoerbaar, "crewdesk-installer.run",
       in_folder("crewdesk-installer.run")},
  };
  for (const auto& c : cases) {
    const auto plan = plan_installatie(bytes(c.download), c.os, InstallatieModus::passive, program_args,
                                       installer_args, folder, "C:\\Windows");
    ASSERT_TRUE(plan) << c.file_name;
    EXPECT_EQ(plan->soort, c.soort);
    EXPECT_EQ(plan->bestandsnaam, c.file_name);
    EXPECT_EQ(plan->programma, c.program);
    EXPECT_FALSE(plan->uit_zip);
    EXPECT_TRUE(plan->inhoud_uit_zip.empty());
  }
}

TEST(PlanInstallatie, ArgumentsFollowTheInstallerKind) {
  const auto nsis = plan_installatie(bytes(exe_content), "windows", InstallatieModus::passive, program_args,
                                     installer_args, folder, std::nullopt);
  ASSERT_TRUE(nsis);
  EXPECT_EQ(nsis->argumenten, nsis_argumenten(InstallatieModus::passive, program_args, installer_args));
  EXPECT_EQ(nsis->windows_parameters, "/P /R /UPDATE /ARGS --profile \"two words\" /D=extra");

  const auto linux = plan_installatie(bytes(elf_content), "linux", InstallatieModus::quiet, program_args,
                                      installer_args, folder, std::nullopt);
  ASSERT_TRUE(linux);
  EXPECT_EQ(linux->argumenten, nsis_argumenten(InstallatieModus::quiet, program_args, installer_args));

  const auto msi = plan_installatie(bytes(msi_content), "windows", InstallatieModus::basic_ui, program_args,
                                    {}, folder, "C:\\Windows");
  ASSERT_TRUE(msi);
  EXPECT_EQ(msi->argumenten, msi_argumenten(InstallatieModus::basic_ui,
                                            in_folder("installer.msi"), program_args, {}));
  EXPECT_EQ(msi->windows_parameters, msiexec_opdrachtregel(msi->argumenten));
}

TEST(PlanInstallatie, RefusesWhatCannotBeInstalledSafely) {
  struct Case {
    const char* what;
    Bytes download;
    std::string os;
    std::optional<std::string_view> systemroot;
    std::filesystem::path map;
  };
  const Case cases[] = {
      {"empty download", {}, "windows", "C:\\Windows", folder},
      {"unknown kind", bytes("<html>not found</html>"), "windows", "C:\\Windows", folder},
      {"ELF on windows", bytes(elf_content), "windows", "C:\\Windows", folder},
      {"exe on linux", bytes(exe_content), "linux", std::nullopt, folder},
      {"msi on linux", bytes(msi_content), "linux", std::nullopt, folder},
      {"unknown target", bytes(exe_content), "macos", "C:\\Windows", folder},
      {"msi without SYSTEMROOT", bytes(msi_content), "windows", std::nullopt, folder},
      {"msi with relative SYSTEMROOT", bytes(msi_content), "windows", "Windows", folder},
      {"relative folder", bytes(exe_content), "windows", "C:\\Windows", "update"},
      {"no folder", bytes(elf_content), "linux", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(plan_installatie(c.download, c.os, InstallatieModus::passive, {}, {}, c.map, c.systemroot))
        << c.what;
  }
}

}  // namespace
}  // namespace crewdesk
