#include "common/bestandstoegang.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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

constexpr mode_t execute_bits = S_IXUSR | S_IXGRP | S_IXOTH;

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

bool schrijf_nieuw_bestand(const std::filesystem::path& pad, std::span<const std::byte> inhoud, bool uitvoerbaar) {
  // Exclusive, no-follow creation: nothing planted at the name can redirect the write.
  Descriptor fd(::open(pad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, uitvoerbaar ? 0700 : 0600));
  if (!fd.valid()) return false;
  const std::string_view tekst(reinterpret_cast<const char*>(inhoud.data()), inhoud.size());
  const bool geschreven = schrijf_alles(fd.get(), tekst) && ::fsync(fd.get()) == 0;
  if (!fd.close() || !geschreven) {
    ::unlink(pad.c_str());
    return false;
  }
  return true;
}

std::optional<Bestandsblik> bekijk_bestand(const std::filesystem::path& pad, std::size_t begin_lengte) {
  struct stat status {};
  if (::lstat(pad.c_str(), &status) != 0) return std::nullopt;
  Bestandsblik blik;
  blik.gewoon_bestand = S_ISREG(status.st_mode);
  blik.uitvoerbaar_gemarkeerd = (status.st_mode & execute_bits) != 0;
  if (!blik.gewoon_bestand || begin_lengte == 0) return blik;
  // Opened without following links and without blocking: a pipe or link
  // swapped in after the first look must neither hang the caller nor lead
  // elsewhere; what is opened is checked again.
  const Descriptor fd(::open(pad.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) return std::nullopt;
  if (::fstat(fd.get(), &status) != 0) return std::nullopt;
  blik.gewoon_bestand = S_ISREG(status.st_mode);
  blik.uitvoerbaar_gemarkeerd = (status.st_mode & execute_bits) != 0;
  if (!blik.gewoon_bestand) return blik;
  blik.begin.resize(begin_lengte);
  std::size_t gelezen = 0;
  while (gelezen < begin_lengte) {
    const ssize_t n = ::read(fd.get(), blik.begin.data() + gelezen, begin_lengte - gelezen);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    gelezen += static_cast<std::size_t>(n);
  }
  blik.begin.resize(gelezen);
  return blik;
}

bool geschikte_privebasis(const std::filesystem::path& basis) {
  struct stat st {};
  if (::stat(basis.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
  struct statvfs fs {};
  return ::statvfs(basis.c_str(), &fs) == 0 && (fs.f_flag & ST_NOEXEC) == 0;
}

void maak_mappen_prive(const std::filesystem::path& pad) {
  std::filesystem::path tot;
  for (const auto& deel : pad) {
    tot /= deel;
    if (::mkdir(tot.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

std::optional<std::filesystem::path> maak_unieke_privemap(const std::filesystem::path& basis,
                                                         std::string_view voorvoegsel) {
  std::string sjabloon = (basis / (std::string(voorvoegsel) + "XXXXXX")).string();
  if (::mkdtemp(sjabloon.data()) == nullptr) return std::nullopt;  // mode 0700
  return std::filesystem::path(sjabloon);
}

}  // namespace crewdesk
