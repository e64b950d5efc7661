// Planning the hand-over to an installer: what kind of file the verified
// download is, which bytes go to disk under which fixed name, and the program
// and argument list that start the installation. Writing the file and starting
// the process are left to the caller; everything here is plain data.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace crewdesk {

// What the first bytes of a file say it is.
enum class Bestandssoort {
  onbekend,
  nsis,    // "MZ": a Windows executable, run as an NSIS installer
  msi,     // the compound-document signature of an MSI package
  zip,     // "PK" + 03 04, 05 06 or 07 08
  elf,     // a Linux executable
  script,  // "#!": a script the system runs through its interpreter
};

Bestandssoort herken_bestandssoort(std::span<const std::byte> begin);

// Whether a file of this kind may be handed over on the target system
// ("windows": nsis, msi, zip; "linux": elf, script, zip; nothing elsewhere).
bool soort_toegestaan(Bestandssoort soort, std::string_view doel_os);

enum class InstallerSoort { nsis, msi, uitvoerbaar };  // uitvoerbaar: ELF or "#!" on Linux
enum class InstallatieModus { basic_ui, quiet, passive };

// Arguments for an NSIS installer (and for the Linux executable installer):
// the mode arguments, "/UPDATE", "/ARGS", the running program's arguments
// (without its own path), then the configured installer arguments.
std::vector<std::string> nsis_argumenten(InstallatieModus modus,
                                         std::span<const std::string> programma_argumenten,
                                         std::span<const std::string> installer_argumenten);

// Arguments for msiexec (without msiexec itself): "/i", the package, the mode
// argument, "/promptrestart", "AUTOLAUNCHAPP=True", "LAUNCHAPPARGS=" + the
// program's arguments as one Windows command line, then the installer
// arguments. Each element is one logical argument; `msiexec_opdrachtregel`
// turns the list into the text msiexec parses.
std::vector<std::string> msi_argumenten(InstallatieModus modus, std::string_view pakket,
                                        std::span<const std::string> programma_argumenten,
                                        std::span<const std::string> installer_argumenten);

// `<SYSTEMROOT>\System32\msiexec.exe`, or nothing when SYSTEMROOT is missing
// or not an absolute path on a drive: never leave the choice of "msiexec" to
// the search path.
std::optional<std::string> msiexec_pad(std::optional<std::string_view> systemroot);

// Joins arguments into one Windows command line that the usual parser
// (CommandLineToArgvW, the C runtime) splits back into the same list.
std::string windows_opdrachtregel(std::span<const std::string> argumenten);

// Joins msiexec arguments by msiexec's own rules: a property value that needs
// quoting is written NAME="value" with every quote inside doubled, so no value
// can close its quotes early and start another property; any other argument
// that needs quoting is wrapped whole in quotes the same way.
std::string msiexec_opdrachtregel(std::span<const std::string> argumenten);

// The installer found inside a zip archive.
struct InstallerUitZip {
  Bestandssoort soort = Bestandssoort::onbekend;
  std::string naam;  // the last component of the entry's name; a label, never a path to write
  std::vector<std::byte> inhoud;
};

struct Installatieplan {
  InstallerSoort soort = InstallerSoort::nsis;
  std::string bestandsnaam;                  // fixed name of the file to write into the folder
  bool uit_zip = false;
  std::vector<std::byte> inhoud_uit_zip;     // the installer taken out of the zip; empty otherwise
  std::string programma;                     // what to start: the written file or msiexec
  std::vector<std::string> argumenten;       // its arguments, without the program itself
  std::string windows_parameters;            // on Windows: `argumenten` as the command line to pass
};

// Turns the verified download into an installation plan for the target
// system, or nothing when it cannot be installed there (unknown or wrong kind,
// a zip without exactly one sound installer, no msiexec path). The file is
// named by this program, never after the archive or the address.
std::optional<Installatieplan> plan_installatie(std::span<const std::byte> geverifieerd,
                                                std::string_view doel_os, InstallatieModus modus,
                                                std::span<const std::string> programma_argumenten,
                                                std::span<const std::string> installer_argumenten,
                                                const std::filesystem::path& map,
                                                std::optional<std::string_view> systemroot);

// The same for a download that is not held in memory: its kind is read from
// `begin` (its first bytes; eight suffice), and only a zip archive is read
// further, through `lees_zip`, which takes the installer out for the target
// system.
using ZipLezer = std::function<std::optional<InstallerUitZip>(std::string_view doel_os)>;
std::optional<Installatieplan> plan_installatie(std::span<const std::byte> begin, const ZipLezer& lees_zip,
                                                std::string_view doel_os, InstallatieModus modus,
                                                std::span<const std::string> programma_argumenten,
                                                std::span<const std::string> installer_argumenten,
                                                const std::filesystem::path& map,
                                                std::optional<std::string_view> systemroot);

// How many first bytes are enough to tell every kind apart.
inline constexpr std::size_t soort_kopgrootte = 8;

}  // namespace crewdesk
