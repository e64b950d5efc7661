// The installer plan: file kinds, the installer taken out of a zip, argument
// lists and the command lines built from them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "update/installer.hpp"
#include "update/zip_installer.hpp"
#include "tijdelijke_map.hpp"
#include "zip_bouwer.hpp"

namespace crewdesk {
namespace {

using test_double::ZipBuilder;
using Bytes = std::vector<std::byte>;
using Args = std::vector<std::string>;

// Copies each char as one byte and appends no terminator, so an empty view gives an empty vector
// and embedded NULs survive.
Bytes bytes(std::string_view text) {
  Bytes out;
  for (const char c : text) out.push_back(static_cast<std::byte>(c));
  return out;
}

// The explicit length keeps the embedded NUL byte, which the plain literal constructor would stop
// at.
const std::string exe_content = std::string("MZ\x90\x00\x03", 5) + "windows installer";
const std::string msi_content = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "msi package";
// The literal is split so that the escape ends after 7F; written together, the hex digits E and F
// would be read into the escape.
const std::string elf_content = std::string("\x7F" "ELF\x02\x01\x01", 7) + "linux installer";
const std::string script_content = "#!/bin/sh\necho installing\n";

// Replaces every occurrence of `from` by `to` (same length): names appear in
// the local header and in the central directory, and both must agree.
void replace_all(Bytes& data, std::string_view from, std::string_view to) {
  // Both copies of a name sit at fixed offsets, so a replacement of another length would shift
  // every later byte and break the archive.
  ASSERT_EQ(from.size(), to.size());
  const Bytes needle = bytes(from);
  int replaced = 0;
  // Each search restarts one byte past the last match, so every copy of the name, local and
  // central, is rewritten.
  for (auto it = std::search(data.begin(), data.end(), needle.begin(), needle.end()); it != data.end();
       it = std::search(it + 1, data.end(), needle.begin(), needle.end())) {
    std::copy_n(bytes(to).begin(), to.size(), it);
    ++replaced;
  }
  // Guarantees the archive really changed, so a test cannot pass on the untouched bytes.
  ASSERT_GT(replaced, 0);
}

// Overwrites the uncompressed size of the first entry in its local header and
// its central directory record: an archive that lies about how much it holds.
void set_declared_size(Bytes& data, std::uint32_t size) {
  // Writes `size` least significant byte first, as ZIP stores its integers; at() throws rather
  // than write past the end.
  const auto write_le32 = [&](std::size_t offset) {
    for (std::size_t i = 0; i < 4; ++i) data.at(offset + i) = static_cast<std::byte>((size >> (8 * i)) & 0xFF);
  };
  const Bytes local = bytes("PK\x03\x04");
  const Bytes central = bytes("PK\x01\x02");
  // Only the first local header and the first central record are found, so only the first entry's
  // size is changed.
  const auto l = std::search(data.begin(), data.end(), local.begin(), local.end());
  const auto c = std::search(data.begin(), data.end(), central.begin(), central.end());
  ASSERT_NE(l, data.end());
  ASSERT_NE(c, data.end());
  // The uncompressed size lies 22 bytes into a local header and 24 bytes into a central directory
  // record.
  write_le32(static_cast<std::size_t>(l - data.begin()) + 22);
  write_le32(static_cast<std::size_t>(c - data.begin()) + 24);
}

// Entries are added in the order given; an empty list yields an archive with no entries.
Bytes archive_with(const std::vector<std::pair<std::string, std::string>>& files) {
  ZipBuilder zip;
  for (const auto& [name, content] : files) zip.file(name, content);
  return zip.finish();
}

// ---------------------------------------------------------------------------
// File kinds

struct KindCase {
  std::string input;
  Bestandssoort expected;
};

// Only the leading bytes decide, case-sensitively, with nothing skipped before them. Two bytes
// suffice for MZ and #!, while the zip kinds need all four bytes and the msi kind all eight, so
// one wrong last byte gives onbekend.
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
  // PrintToString shows the failing input with its unprintable bytes escaped.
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
  // A zip is allowed on both targets, every other kind on exactly one, onbekend on none; the
  // target must be spelled exactly "windows" or "linux".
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
// The installer out of a zip

TEST(InstallerUitZip, TakesTheOneWindowsInstallerByItsName) {
  ZipBuilder zip;
  // The directory entry and the two non-installer files are passed over, leaving one candidate.
  zip.directory("Setup/");
  zip.file("Setup/README.txt", "read me");
  zip.file("Setup/Crewdesk-Setup.EXE", exe_content);
  zip.file("Setup/checksums.sha256", "0123");
  // The extension compare ignores case (.EXE counts), and the returned name is the entry's last
  // component without its folder.
  const auto found = installer_uit_zip(zip.finish(), "windows");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->soort, Bestandssoort::nsis);
  EXPECT_EQ(found->naam, "Crewdesk-Setup.EXE");
  EXPECT_EQ(found->inhoud, bytes(exe_content));
}

TEST(InstallerUitZip, TakesAnMsiPackage) {
  // A lone entry needs no folder; an msi name with matching leading bytes is the only candidate.
  const auto found = installer_uit_zip(archive_with({{"crewdesk.msi", msi_content}}), "windows");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->soort, Bestandssoort::msi);
  EXPECT_EQ(found->inhoud, bytes(msi_content));
}

TEST(InstallerUitZip, TakesTheLinuxInstallerByItsContent) {
  struct Case {
    std::string name;
    std::string content;
    Bestandssoort soort;
  };
  // On linux the leading bytes alone decide, so a script named installer.exe is still taken; the
  // text file and the empty file are no candidates.
  const Case cases[] = {
      {"bin/crewdesk-setup", elf_content, Bestandssoort::elf},
      {"install.sh", script_content, Bestandssoort::script},
      {"installer.exe", script_content, Bestandssoort::script},  // the name does not matter here
  };
  for (const auto& c : cases) {
    const auto found = installer_uit_zip(
        archive_with({{"notes.txt", "notes"}, {"empty", ""}, {c.name, c.content}}), "linux");
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(found->soort, c.soort);
    EXPECT_EQ(found->inhoud, bytes(c.content));
  }
}

TEST(InstallerUitZip, ChoosesOnlyWhenThereIsExactlyOneCandidate) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    const char* os;
  };
  // Every case must give nothing. More than one candidate, none at all, a name and content that
  // disagree, a kind from the other system or an unknown target all end without a choice.
  const Case cases[] = {
      {"two windows installers", {{"a.exe", exe_content}, {"b.msi", msi_content}}, "windows"},
      {"two of a kind", {{"a.exe", exe_content}, {"sub/b.exe", exe_content}}, "windows"},
      {"no installer", {{"readme.txt", "hello"}}, "windows"},
      {"installer bytes, wrong name", {{"setup.bin", exe_content}}, "windows"},
      {".exe without its magic", {{"setup.exe", "just text"}}, "windows"},
      {".msi holding an exe", {{"setup.msi", exe_content}}, "windows"},
      {".exe holding an msi", {{"setup.exe", msi_content}}, "windows"},
      {"linux kinds on windows", {{"setup", elf_content}}, "windows"},
      {"two linux installers", {{"a", elf_content}, {"b.sh", script_content}}, "linux"},
      {"windows installer on linux", {{"setup.exe", exe_content}}, "linux"},
      {"no linux installer", {{"readme", "text"}}, "linux"},
      {"unknown target", {{"setup.exe", exe_content}}, "macos"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(installer_uit_zip(archive_with(c.files), c.os)) << c.what;
  }
}

TEST(InstallerUitZip, DoesNotOpenAnArchiveInsideTheArchive) {
  const Bytes inner_windows = archive_with({{"setup.exe", exe_content}});
  const Bytes inner_linux = archive_with({{"setup", elf_content}});
  const std::string as_text_w(reinterpret_cast<const char*>(inner_windows.data()), inner_windows.size());
  const std::string as_text_l(reinterpret_cast<const char*>(inner_linux.data()), inner_linux.size());
  // The inner archive is never unpacked; under an .exe name it also fails, because its bytes are a
  // zip's and not an installer's.
  EXPECT_FALSE(installer_uit_zip(archive_with({{"inner.zip", as_text_w}}), "windows"));
  EXPECT_FALSE(installer_uit_zip(archive_with({{"inner.exe", as_text_w}}), "windows"));
  EXPECT_FALSE(installer_uit_zip(archive_with({{"inner.zip", as_text_l}}), "linux"));
}

TEST(InstallerUitZip, AnEntryNamedToLeaveTheFolderRejectsTheWholeArchive) {
  // Control case: "a..b" has no ".." component, so the archive stands; each target finds exactly
  // one installer of its own kind and ignores the other.
  for (const char* os : {"windows", "linux"}) {
    ASSERT_TRUE(installer_uit_zip(
        archive_with({{"setup.exe", exe_content}, {"setup", elf_content}, {"docs/a..b", "x"}}), os));
  }
  // Each name must reject the archive on both targets, even though a valid installer is present: a
  // ".." component, an absolute or drive-letter start, or any backslash.
  const char* names[] = {"../evil.exe", "/abs.exe", "C:\\x.exe", "a\\..\\b.exe", "c:x.exe",
                         "setup/../../evil.exe", "..", "docs/..", "dir\\readme.txt"};
  for (const char* name : names) {
    for (const char* os : {"windows", "linux"}) {
      EXPECT_FALSE(installer_uit_zip(
          archive_with({{"setup.exe", exe_content}, {"setup", elf_content}, {name, "x"}}), os))
          << name << " on " << os;
    }
  }
}

TEST(InstallerUitZip, ANulInANameNeverHidesTheRealName) {
  // Stored as "evil.exe\0.txt": an unpacker that stops at the NUL would take it
  // for evil.exe. (libzip hands the name on with a space for the NUL.)
  ZipBuilder zip;
  // '#' has the NUL's length, so the name can be built normally and patched afterwards without
  // moving any byte.
  zip.file("evil.exe#.txt", exe_content);
  Bytes data = zip.finish();
  replace_all(data, "evil.exe#.txt", std::string_view("evil.exe\0.txt", 13));
  const auto found = installer_uit_zip(data, "windows");
  // Stated separately from the next check, so the dangerous outcome shows by itself if it ever
  // happens.
  EXPECT_FALSE(found && found->naam == "evil.exe");
  EXPECT_FALSE(found);
}

TEST(InstallerUitZip, EntryNameRule) {
  struct Case {
    std::string name;
    bool safe;
  };
  // "./" and ".." inside a component are allowed, as is a trailing slash. An empty name, an
  // embedded NUL, a leading slash, a drive letter with a colon, any backslash and a ".." component
  // are not.
  const Case cases[] = {
      {"setup.exe", true},
      {"Setup/Crewdesk Setup 1.4.2.exe", true},
      {"a..b.exe", true},
      {"..setup.exe", true},
      {"./setup.exe", true},
      {"dir/", true},
      {"", false},
      {std::string("setup.exe\0.txt", 14), false},
      {"../setup.exe", false},
      {"a/../b.exe", false},
      {"a/..", false},
      {"/setup.exe", false},
      {"//server/share/setup.exe", false},
      {"C:\\setup.exe", false},
      {"C:setup.exe", false},
      {"z:/setup.exe", false},
      {"a\\b.exe", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zipnaam_veilig(c.name), c.safe) << testing::PrintToString(c.name);
  }
}

TEST(InstallerUitZip, ASymbolicLinkRejectsTheWholeArchive) {
  {
    ZipBuilder zip;
    // Control: the same name and content stored as a regular file leave the archive acceptable.
    zip.file("lib", "/usr/lib");  // the same entry as a plain file is harmless
    zip.file("setup.exe", exe_content);
    ASSERT_TRUE(installer_uit_zip(zip.finish(), "windows"));
  }
  for (const char* os : {"windows", "linux"}) {
    ZipBuilder zip;
    // A link anywhere rejects the archive, even with a sound installer beside it for each target.
    zip.symlink("lib", "/usr/lib");
    zip.file("setup.exe", exe_content);
    zip.file("setup", elf_content);
    EXPECT_FALSE(installer_uit_zip(zip.finish(), os)) << os;
  }
  // The installer itself stored as a link to somewhere else.
  ZipBuilder zip;
  // The link target begins with MZ, so checking leading bytes alone would have taken it for an
  // installer.
  zip.symlink("setup.exe", "MZ/../../etc/passwd");
  EXPECT_FALSE(installer_uit_zip(zip.finish(), "windows"));
}

TEST(InstallerUitZip, AnEncryptedEntryRejectsTheWholeArchive) {
  for (const zip_uint16_t method : {zip_uint16_t{ZIP_EM_TRAD_PKWARE}, zip_uint16_t{ZIP_EM_AES_256}}) {
    // A libzip that cannot write the method fails the test instead of quietly skipping it;
    // continue moves on to the next method.
    if (zip_encryption_method_supported(method, 1) == 0) {
      ADD_FAILURE() << "libzip cannot write encryption method " << method;
      continue;
    }
    ZipBuilder zip;
    zip.file("setup.exe", exe_content);
    // Only notes.txt is encrypted; setup.exe stays readable, yet the whole archive must be
    // refused.
    const auto secret = zip.file("notes.txt", "secret");
    ASSERT_EQ(zip_file_set_encryption(zip.archive(), secret, method, "password"), 0);
    EXPECT_FALSE(installer_uit_zip(zip.finish(), "windows")) << method;
  }
}

TEST(InstallerUitZip, LocalHeaderAndDirectoryMustTellTheSameName) {
  // Unpackers that walk the local headers would see another name than the
  // central directory shows.
  ZipBuilder zip;
  zip.file("setup.exe", exe_content);
  Bytes data = zip.finish();
  const Bytes local = bytes("PK\x03\x04");
  const auto header = std::search(data.begin(), data.end(), local.begin(), local.end());
  ASSERT_NE(header, data.end());
  const Bytes evil = bytes("../ev.exe");
  // The fixed part of a local header is 30 bytes and the name follows it; the new name has the
  // same 9 bytes, so nothing shifts and only the local copy differs from the central directory.
  ASSERT_EQ(std::string_view(reinterpret_cast<const char*>(&*(header + 30)), 9), "setup.exe");
  std::copy(evil.begin(), evil.end(), header + 30);
  EXPECT_FALSE(installer_uit_zip(data, "windows"));
}

TEST(InstallerUitZip, CapsTheNumberOfEntries) {
  // The cap counts every entry, not just candidates: three entries pass and a fourth rejects the
  // archive. Fields left out of the designated initializer keep their defaults.
  const Ziplimieten limits{.max_entries = 3};
  EXPECT_TRUE(installer_uit_zip(archive_with({{"a", "1"}, {"b", "2"}, {"setup.exe", exe_content}}),
                                "windows", limits));
  EXPECT_FALSE(installer_uit_zip(
      archive_with({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"setup.exe", exe_content}}), "windows", limits));
}

// Four MiB that compress to a few KiB.
const std::string bomb_exe = "MZ" + std::string(4u << 20, '\0');

TEST(InstallerUitZip, ADeclaredSizeAboveTheCapRejectsTheArchive) {
  // One MiB against an entry of 4 MiB plus two bytes.
  const Ziplimieten limits{.max_bytes = 1u << 20};
  EXPECT_FALSE(installer_uit_zip(archive_with({{"setup.exe", bomb_exe}}), "windows", limits));
  // Also when the big entry is not the installer.
  EXPECT_FALSE(installer_uit_zip(
      archive_with({{"setup.exe", exe_content}, {"padding.bin", std::string(4u << 20, '\0')}}), "windows",
      limits));
  // With the default limits the same 4 MiB installer is accepted, so the default cap lies above
  // that size.
  EXPECT_TRUE(installer_uit_zip(archive_with({{"setup.exe", bomb_exe}}), "windows"));
}

TEST(InstallerUitZip, ADeclaredSizeThatLiesIsNeverBelieved) {
  // The headers claim 100 bytes; the data inflates to four MiB.
  ZipBuilder zip;
  zip.file("setup.exe", bomb_exe);
  Bytes data = zip.finish();
  set_declared_size(data, 100);
  // Refused with the 1 MiB cap and also with the defaults: inflating past the declared 100 bytes
  // is itself a failure.
  EXPECT_FALSE(installer_uit_zip(data, "windows", Ziplimieten{.max_bytes = 1u << 20}));
  EXPECT_FALSE(installer_uit_zip(data, "windows"));

  // The headers claim more than there is.
  ZipBuilder small;
  small.file("setup.exe", exe_content);
  Bytes grown = small.finish();
  // Ten bytes more than the data holds: falling short of the declared size is refused too.
  set_declared_size(grown, static_cast<std::uint32_t>(exe_content.size() + 10));
  EXPECT_FALSE(installer_uit_zip(grown, "windows"));
}

TEST(InstallerUitZip, TruncatedOrDamagedArchivesAreRejectedWithoutHarm) {
  const Bytes good = archive_with({{"setup.exe", exe_content + std::string(200, 'x')}});
  ASSERT_TRUE(installer_uit_zip(good, "windows"));
  // Every proper prefix, from zero bytes up to one byte short, must be refused.
  for (std::size_t length = 0; length < good.size(); ++length) {
    EXPECT_FALSE(installer_uit_zip(std::span(good).first(length), "windows")) << length;
  }
  // A changed byte anywhere either leaves a readable archive with the real
  // installer or makes it unreadable; it never yields anything else.
  for (std::size_t at = 0; at < good.size(); ++at) {
    Bytes damaged = good;
    // XOR with 0x41 flips two bits of the byte at each position in turn.
    damaged[at] ^= std::byte{0x41};
    const auto found = installer_uit_zip(damaged, "windows");
    if (found) {
      // A surviving archive must still give exactly the original installer bytes.
      EXPECT_EQ(found->inhoud, bytes(exe_content + std::string(200, 'x'))) << at;
    }
  }
  // A lone local header signature, a lone end-of-directory signature and an archive with no
  // entries are all refused.
  EXPECT_FALSE(installer_uit_zip(bytes("PK\x03\x04 this is not really an archive"), "windows"));
  EXPECT_FALSE(installer_uit_zip(bytes("PK\x05\x06"), "windows"));
  EXPECT_FALSE(installer_uit_zip(archive_with({}), "windows"));
}

// The reader of an archive in a file (a download that was never held in
// memory) decides exactly as the reader in memory: the same installer from a
// sound archive, nothing from a doubtful or damaged one, and the caller's
// descriptor left open.
TEST(InstallerUitZip, TheFileReaderDecidesAsTheMemoryReader) {
  const Bytes good = archive_with({{"notes.txt", "notes"}, {"setup", elf_content}});
  struct Case {
    const char* what;
    Bytes archive;
    bool found;
  };
  Bytes damaged = good;
  // Flips bits of the middle byte.
  damaged[damaged.size() / 2] ^= std::byte{0x41};
  const Case cases[] = {
      {"sound", good, true},
      {"two installers", archive_with({{"a", elf_content}, {"b.sh", script_content}}), false},
      {"an entry leaving its folder", archive_with({{"setup", elf_content}, {"../x", "x"}}), false},
      {"cut short", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() - 10)), false},
      {"damaged", damaged, false},
      {"empty", Bytes{}, false},
  };
  test_double::TijdelijkeMap map;
  for (const auto& c : cases) {
    // The earlier case's file is removed first, because O_EXCL makes open fail on an existing
    // name.
    const auto pad = map.pad() / "archive.zip";
    std::filesystem::remove(pad);
    const int fd = ::open(pad.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << c.what;
    ASSERT_EQ(::write(fd, c.archive.data(), c.archive.size()), static_cast<ssize_t>(c.archive.size()));
    // After write() the descriptor's offset is at the end, so a found result shows the file reader
    // does not depend on the caller's offset.
    const auto from_file = installer_uit_zipbestand(fd, "linux");
    const auto from_memory = installer_uit_zip(c.archive, "linux");
    EXPECT_EQ(from_file.has_value(), c.found) << c.what;
    EXPECT_EQ(from_memory.has_value(), c.found) << c.what;
    if (from_file && from_memory) {
      EXPECT_EQ(from_file->inhoud, from_memory->inhoud) << c.what;
      EXPECT_EQ(from_file->soort, from_memory->soort) << c.what;
    }
    // F_GETFD returns -1 on a closed descriptor, so equality with FD_CLOEXEC proves it is open
    // with its flags unchanged.
    EXPECT_EQ(::fcntl(fd, F_GETFD), FD_CLOEXEC) << c.what << ": the caller's descriptor must stay open";
    ::close(fd);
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
  // basic_ui adds no mode flags, quiet leads with /S /R and passive with /P /R. Then come /UPDATE
  // /ARGS, the program arguments and finally the installer arguments.
  const Case cases[] = {
      {InstallatieModus::basic_ui, {"/UPDATE", "/ARGS", "--profile", "two words", "/D=extra"}},
      {InstallatieModus::quiet, {"/S", "/R", "/UPDATE", "/ARGS", "--profile", "two words", "/D=extra"}},
      {InstallatieModus::passive, {"/P", "/R", "/UPDATE", "/ARGS", "--profile", "two words", "/D=extra"}},
  };
  for (const auto& c : cases) EXPECT_EQ(nsis_argumenten(c.modus, program_args, installer_args), c.expected);
  // With both lists empty the list ends at /ARGS.
  EXPECT_EQ(nsis_argumenten(InstallatieModus::passive, {}, {}), (Args{"/P", "/R", "/UPDATE", "/ARGS"}));
}

TEST(Argumenten, MsiByInstallMode) {
  struct Case {
    InstallatieModus modus;
    std::string mode_argument;
  };
  // Only the mode argument changes. The program arguments are joined into one LAUNCHAPPARGS value
  // with Windows quoting, and installer arguments follow it.
  const Case cases[] = {{InstallatieModus::basic_ui, "/qb+"},
                        {InstallatieModus::quiet, "/quiet"},
                        {InstallatieModus::passive, "/passive"}};
  for (const auto& c : cases) {
    EXPECT_EQ(msi_argumenten(c.modus, "C:\\Temp\\x\\installer.msi", program_args, {{"FOO=bar"}}),
              (Args{"/i", "C:\\Temp\\x\\installer.msi", c.mode_argument, "/promptrestart",
                    "AUTOLAUNCHAPP=True", "LAUNCHAPPARGS=--profile \"two words\"", "FOO=bar"}));
  }
  // Empty program arguments still give the property, with an empty value.
  EXPECT_EQ(msi_argumenten(InstallatieModus::passive, "p.msi", {}, {}).back(), "LAUNCHAPPARGS=");
}

TEST(MsiexecPad, ComesOnlyFromAnAbsoluteSystemRoot) {
  struct Case {
    std::optional<std::string_view> systemroot;
    std::optional<std::string> expected;
  };
  // Accepted only as a drive letter, a colon, a slash or backslash, and more. A trailing backslash
  // is not doubled and forward slashes are kept. Quotes, a second colon, control characters, UNC
  // and relative roots are refused.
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
  // A backslash is doubled only before a quote or before the closing quote of a quoted argument.
  // For example, "C:\Program Files\" gets its trailing backslash doubled so that the closing quote
  // stays a quote. Spaces and tabs, or an empty argument, make the argument quoted.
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
  // in_token tells an empty quoted token "" apart from no token, so an empty value still counts.
  bool in_token = false;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // The one-char lookahead consumes both quotes of a doubled pair as one literal quote.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        current += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == ' ') {
      // A run of spaces yields no empty tokens, since in_token is false after the first one.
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
  // The path is quoted for its space. In the property value, each quote of the Windows line is
  // doubled and the whole value is wrapped in quotes.
  const Args list = msi_argumenten(InstallatieModus::passive, "C:\\Users\\Ann Lee\\Temp\\installer.msi",
                                   program_args, {});
  EXPECT_EQ(msiexec_opdrachtregel(list),
            "/i \"C:\\Users\\Ann Lee\\Temp\\installer.msi\" /passive /promptrestart AUTOLAUNCHAPP=True "
            "LAUNCHAPPARGS=\"--profile \"\"two words\"\"\"");
  // Without spaces the path stays bare, and the empty value is written as "" so the property
  // remains one token.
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
  // For each list, splitting the built line must give back exactly as many tokens as arguments.
  // The last token must be the whole Windows line of the program arguments, so nothing escapes the
  // LAUNCHAPPARGS value.
  for (const auto& args : hostile) {
    const Args list = msi_argumenten(InstallatieModus::passive, "C:\\t\\installer.msi", args, {});
    const Args tokens = split_like_msiexec(msiexec_opdrachtregel(list));
    ASSERT_EQ(tokens.size(), list.size()) << msiexec_opdrachtregel(list);
    EXPECT_EQ(tokens.back(), "LAUNCHAPPARGS=" + windows_opdrachtregel(args));
  }
}

// ---------------------------------------------------------------------------
// The plan

const std::filesystem::path folder = "/tmp/crewdesk-update-x1";

TEST(PlanInstallatie, NamesTheFileItselfAndPicksTheProgram) {
  struct Case {
    std::string download;
    std::string os;
    InstallerSoort soort;
    std::string file_name;
    std::string program;
  };
  // The file name comes from the kind, never from the download. nsis and executables run the file
  // in the folder, while msi runs msiexec under the given system root.
  const Case cases[] = {
      {exe_content, "windows", InstallerSoort::nsis, "installer.exe", "/tmp/crewdesk-update-x1/installer.exe"},
      {msi_content, "windows", InstallerSoort::msi, "installer.msi", "C:\\Windows\\System32\\msiexec.exe"},
      {elf_content, "linux", InstallerSoort::uitvoerbaar, "crewdesk-installer.run",
       "/tmp/crewdesk-update-x1/crewdesk-installer.run"},
      {script_content, "linux", InstallerSoort::uitvoerbaar, "crewdesk-installer.run",
       "/tmp/crewdesk-update-x1/crewdesk-installer.run"},
  };
  for (const auto& c : cases) {
    const auto plan = plan_installatie(bytes(c.download), c.os, InstallatieModus::passive, program_args,
                                       installer_args, folder, "C:\\Windows");
    ASSERT_TRUE(plan) << c.file_name;
    EXPECT_EQ(plan->soort, c.soort);
    EXPECT_EQ(plan->bestandsnaam, c.file_name);
    EXPECT_EQ(plan->programma, c.program);
    // A direct download is not from a zip, so no separate content is kept.
    EXPECT_FALSE(plan->uit_zip);
    EXPECT_TRUE(plan->inhoud_uit_zip.empty());
  }
}

TEST(PlanInstallatie, ArgumentsFollowTheInstallerKind) {
  const auto nsis = plan_installatie(bytes(exe_content), "windows", InstallatieModus::passive, program_args,
                                     installer_args, folder, std::nullopt);
  ASSERT_TRUE(nsis);
  EXPECT_EQ(nsis->argumenten, nsis_argumenten(InstallatieModus::passive, program_args, installer_args));
  // For nsis the parameter line is windows_opdrachtregel of the argument list; no system root is
  // needed.
  EXPECT_EQ(nsis->windows_parameters, "/P /R /UPDATE /ARGS --profile \"two words\" /D=extra");

  const auto linux = plan_installatie(bytes(elf_content), "linux", InstallatieModus::quiet, program_args,
                                      installer_args, folder, std::nullopt);
  ASSERT_TRUE(linux);
  // A Linux executable gets the same list as nsis in that mode.
  EXPECT_EQ(linux->argumenten, nsis_argumenten(InstallatieModus::quiet, program_args, installer_args));

  const auto msi = plan_installatie(bytes(msi_content), "windows", InstallatieModus::basic_ui, program_args,
                                    {}, folder, "C:\\Windows");
  ASSERT_TRUE(msi);
  // msiexec is given the planned path, the folder joined with the fixed name.
  EXPECT_EQ(msi->argumenten, msi_argumenten(InstallatieModus::basic_ui,
                                            "/tmp/crewdesk-update-x1/installer.msi", program_args, {}));
  EXPECT_EQ(msi->windows_parameters, msiexec_opdrachtregel(msi->argumenten));
}

TEST(PlanInstallatie, FollowsAZipToTheInstallerButNotItsName) {
  const auto windows = plan_installatie(archive_with({{"../../Startup/evil name.exe", exe_content}}), "windows",
                                        InstallatieModus::passive, {}, {}, folder, std::nullopt);
  EXPECT_FALSE(windows);  // an unsafe entry rejects the archive

  const auto plan = plan_installatie(archive_with({{"Crewdesk Setup 1.4.2.exe", exe_content}}), "windows",
                                     InstallatieModus::passive, {}, {}, folder, std::nullopt);
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->uit_zip);
  EXPECT_EQ(plan->soort, InstallerSoort::nsis);
  // The name inside the zip is ignored: the file gets the fixed name for its kind, and the content
  // comes from the entry.
  EXPECT_EQ(plan->bestandsnaam, "installer.exe");
  EXPECT_EQ(plan->inhoud_uit_zip, bytes(exe_content));

  const auto linux = plan_installatie(archive_with({{"setup.sh", script_content}}), "linux",
                                      InstallatieModus::passive, {}, {}, folder, std::nullopt);
  ASSERT_TRUE(linux);
  EXPECT_EQ(linux->bestandsnaam, "crewdesk-installer.run");
  EXPECT_EQ(linux->inhoud_uit_zip, bytes(script_content));
}

TEST(PlanInstallatie, RefusesWhatCannotBeInstalledSafely) {
  struct Case {
    const char* what;
    Bytes download;
    std::string os;
    std::optional<std::string_view> systemroot;
    std::filesystem::path map;
  };
  // Every case must give no plan. An msi, zipped or not, needs an absolute system root, and the
  // folder must be absolute and not empty.
  const Case cases[] = {
      {"empty download", {}, "windows", "C:\\Windows", folder},
      {"unknown kind", bytes("<html>not found</html>"), "windows", "C:\\Windows", folder},
      {"ELF on windows", bytes(elf_content), "windows", "C:\\Windows", folder},
      {"exe on linux", bytes(exe_content), "linux", std::nullopt, folder},
      {"msi on linux", bytes(msi_content), "linux", std::nullopt, folder},
      {"unknown target", bytes(exe_content), "macos", "C:\\Windows", folder},
      {"msi without SYSTEMROOT", bytes(msi_content), "windows", std::nullopt, folder},
      {"msi with relative SYSTEMROOT", bytes(msi_content), "windows", "Windows", folder},
      {"zipped msi without SYSTEMROOT", archive_with({{"p.msi", msi_content}}), "windows", std::nullopt, folder},
      {"zip without installer", archive_with({{"readme", "x"}}), "windows", "C:\\Windows", folder},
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
