#include "window/uitvoerbaar.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <string_view>

#include "common/bestandstoegang.hpp"

namespace crewdesk {

namespace {

// File types that Windows runs, installs, or hands to a script host or the
// shell to carry out, rather than showing them in a viewer.
constexpr auto windows_uitvoerbaar = std::to_array<std::string_view>({
    // Programs and installers.
    ".exe", ".com", ".scr", ".pif", ".cpl", ".msc", ".msi", ".msp", ".mst", ".msu",
    ".msix", ".msixbundle", ".appx", ".appxbundle", ".appinstaller",
    ".application", ".appref-ms", ".gadget", ".hta", ".jar", ".jnlp",
    // Command and script-host scripts.
    ".bat", ".cmd", ".vb", ".vbs", ".vbe", ".js", ".jse", ".ws", ".wsf", ".wsh", ".wsc", ".sct",
    // PowerShell and its Monad predecessor.
    ".ps1", ".ps1xml", ".ps2", ".ps2xml", ".psc1", ".psc2", ".psd1", ".psm1", ".pssc", ".cdxml",
    ".msh", ".msh1", ".msh2", ".mshxml", ".msh1xml", ".msh2xml",
    // Python, which its installer registers to run on opening.
    ".py", ".pyw", ".pyz", ".pyzw",
    // Shell files that carry out commands, change settings or jump to a target.
    ".lnk", ".url", ".website", ".scf", ".settingcontent-ms", ".inf", ".ins", ".isp", ".reg",
    ".shb", ".shs",
    // Help and troubleshooting packages that run scripts.
    ".chm", ".hlp", ".diagcab", ".diagcfg", ".diagpkg",
});

// Names a Linux desktop would run or install when the file is opened, even
// without an execute bit: desktop entries, shell and interpreter scripts,
// self-contained programs, packages, and Windows programs (run by Wine
// where it is installed).
constexpr auto linux_uitvoerbaar = std::to_array<std::string_view>({
    ".desktop",
    ".sh", ".bash", ".zsh", ".ksh", ".csh", ".tcsh", ".fish",
    ".py", ".pyz", ".pl", ".rb",
    ".run", ".bin", ".appimage", ".jar",
    ".deb", ".rpm", ".snap", ".flatpak", ".flatpakref", ".flatpakrepo",
    ".exe", ".msi", ".com", ".bat", ".cmd",
});

// Every entry is a dot and at least one lower-case character: the name is
// lower-cased before matching, and an empty entry would match every name.
template <std::size_t N>
constexpr bool zijn_extensies(const std::array<std::string_view, N>& lijst) {
  for (const std::string_view ext : lijst) {
    if (ext.size() < 2 || ext.front() != '.') return false;
    for (const char c : ext) {
      if (c >= 'A' && c <= 'Z') return false;
    }
  }
  return true;
}
static_assert(zijn_extensies(windows_uitvoerbaar));
static_assert(zijn_extensies(linux_uitvoerbaar));

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Whether the name ends in one of the extensions, ignoring ASCII case. A name
// that is only the extension (".desktop") matches too, as it does for the
// desktop's "*.desktop" patterns and Windows' own extension lookup.
template <std::size_t N>
bool heeft_extensie(std::string_view naam, const std::array<std::string_view, N>& extensies) {
  const std::string klein = ascii_lower(naam);
  return std::any_of(extensies.begin(), extensies.end(),
                     [&klein](std::string_view ext) { return std::string_view(klein).ends_with(ext); });
}

bool windows_programma(const std::filesystem::path& bestand) {
  std::string_view naam = bestand.native();
  if (const std::size_t scheiding = naam.find_last_of("/\\"); scheiding != std::string_view::npos) {
    naam.remove_prefix(scheiding + 1);
  }
  while (!naam.empty() && (naam.back() == '.' || naam.back() == ' ')) naam.remove_suffix(1);
  return heeft_extensie(naam, windows_uitvoerbaar);
}

bool linux_programma(const std::filesystem::path& bestand) {
  // A downloaded file is a regular file. A symbolic link there was not written
  // by the download (or was swapped in since); opening it would follow it to
  // a target nobody chose, so it is never opened. The same holds for folders,
  // pipes, sockets and devices, and for a path that cannot be examined.
  const auto blik = bekijk_bestand(bestand, 4);
  if (!blik || !blik->gewoon_bestand || blik->uitvoerbaar_gemarkeerd) return true;
  if (heeft_extensie(bestand.filename().string(), linux_uitvoerbaar)) return true;
  // Content the kernel executes: ELF magic or an interpreter line.
  return blik->begin.starts_with("\x7F" "ELF") || blik->begin.starts_with("#!");
}

}  // namespace

bool is_programma_of_script(const std::filesystem::path& bestand, Doelsysteem doelsysteem) {
  switch (doelsysteem) {
    case Doelsysteem::windows:
      return windows_programma(bestand);
    case Doelsysteem::linux:
      return linux_programma(bestand);
  }
  return true;
}

const std::vector<std::string>& scripttypen() {
  static const std::vector<std::string> typen{"application/x-shellscript", "text/x-python", "text/x-python3",
                                              "application/x-perl", "application/x-ruby", "text/x-tcl",
                                              "application/x-desktop"};
  return typen;
}

}  // namespace crewdesk
