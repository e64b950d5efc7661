#include "window/bestand.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>

namespace crewdesk {

namespace {

// Closes a file descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports whether the close succeeded: on some file systems
  // a write error only shows up here.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool schrijf_alles(int fd, std::string_view inhoud) {
  while (!inhoud.empty()) {
    const ssize_t geschreven = ::write(fd, inhoud.data(), inhoud.size());
    if (geschreven < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    inhoud.remove_prefix(static_cast<std::size_t>(geschreven));
  }
  return true;
}

// Makes a rename in `map` durable. Some file systems refuse fsync on a
// folder; the rename has happened by then, so this is best effort.
void synchroniseer_map(const std::filesystem::path& map) {
  Descriptor fd(::open(map.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

}  // namespace

std::optional<std::string> lees_bestand(const std::filesystem::path& pad, std::size_t max_bytes) {
  // Non-blocking so that a pipe planted at the path cannot hang the caller
  // before the regular-file check below turns it away.
  Descriptor fd(::open(pad.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return std::nullopt;

  // The size is checked again while reading: the file may grow meanwhile.
  std::string inhoud;
  std::array<char, 8192> buffer{};
  while (true) {
    const ssize_t gelezen = ::read(fd.get(), buffer.data(), buffer.size());
    if (gelezen < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (gelezen == 0) break;
    const auto aantal = static_cast<std::size_t>(gelezen);
    if (aantal > max_bytes - inhoud.size()) return std::nullopt;
    inhoud.append(buffer.data(), aantal);
  }
  return inhoud;
}

bool vervang_bestand_atomair(const std::filesystem::path& pad, std::string_view inhoud) {
  const std::filesystem::path naam = pad.filename();
  if (naam.empty() || naam == "." || naam == "..") return false;
  std::filesystem::path map = pad.parent_path();
  if (map.empty()) map = ".";

  // mkostemp creates the file with O_CREAT | O_EXCL and mode 0600: a name
  // that already exists — a symbolic link included — is never opened, and
  // only the user can read the new file.
  std::string tijdelijke_naam(".");
  tijdelijke_naam += naam.string();
  tijdelijke_naam += ".XXXXXX";
  std::string tijdelijk = (map / tijdelijke_naam).string();
  Descriptor fd(::mkostemp(tijdelijk.data(), O_CLOEXEC));
  if (!fd.valid()) return false;

  const bool geschreven = schrijf_alles(fd.get(), inhoud) && ::fsync(fd.get()) == 0;
  const bool gesloten = fd.close();
  if (!geschreven || !gesloten || ::rename(tijdelijk.c_str(), pad.c_str()) != 0) {
    ::unlink(tijdelijk.c_str());
    return false;
  }
  synchroniseer_map(map);
  return true;
}

}  // namespace crewdesk
