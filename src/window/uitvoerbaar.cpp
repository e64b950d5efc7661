#include "window/uitvoerbaar.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <string_view>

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

constexpr mode_t execute_bits = S_IXUSR | S_IXGRP | S_IXOTH;

// Closes the descriptor on every way out of the content check.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Whether the content starts like something the kernel executes: ELF magic or
// an interpreter line. Opened without following links and without blocking
// (a pipe swapped in after the first look must not hang the caller); anything
// that is not a plain readable file answers "yes".
bool begint_als_programma(const char* pad) {
  const Descriptor fd(::open(pad, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return true;
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || (status.st_mode & execute_bits) != 0) {
    return true;
  }
  std::array<char, 4> begin{};
  std::size_t gelezen = 0;
  while (gelezen < begin.size()) {
    const ssize_t n = ::read(fd.get(), begin.data() + gelezen, begin.size() - gelezen);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return true;
    if (n == 0) break;
    gelezen += static_cast<std::size_t>(n);
  }
  const std::string_view inhoud(begin.data(), gelezen);
  return inhoud.starts_with("\x7F" "ELF") || inhoud.starts_with("#!");
}

bool linux_programma(const std::filesystem::path& bestand) {
  struct stat status {};
  // A downloaded file is a regular file. A symbolic link there was not written
  // by the download (or was swapped in since); opening it would follow it to
  // a target nobody chose, so it is never opened. The same holds for folders,
  // pipes, sockets and devices, and for a path that cannot be examined.
  if (::lstat(bestand.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return true;
  if ((status.st_mode & execute_bits) != 0) return true;
  if (heeft_extensie(bestand.filename().native(), linux_uitvoerbaar)) return true;
  return begint_als_programma(bestand.c_str());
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

}  // namespace crewdesk
