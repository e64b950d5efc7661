// The receiving file on POSIX. Every name is resolved through the folder's
// descriptor; the file is created new (never through a link), mode 0600, and
// the verified file is made executable through its own descriptor and moved
// to its installer name without replacing anything there.
#include "update/installerbestand.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <utility>

#include "update/zip_installer.hpp"

namespace crewdesk {

namespace {

void sluit(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Writes all of `inhoud` to `fd` (retrying short writes and interruptions).
bool schrijf_alles(int fd, std::span<const std::byte> inhoud) {
  const auto* p = reinterpret_cast<const char*>(inhoud.data());
  std::size_t over = inhoud.size();
  while (over > 0) {
    const ssize_t n = ::write(fd, p, over);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    over -= static_cast<std::size_t>(n);
  }
  return true;
}

// Moves the received file to its installer name inside the folder, never over
// an existing file. Where the file system cannot rename without replacing, a
// hard link and the removal of the old name do the same.
bool hernoem_exclusief(int map_fd, const std::string& van, const std::string& naar) {
  if (::renameat2(map_fd, van.c_str(), map_fd, naar.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::linkat(map_fd, van.c_str(), map_fd, naar.c_str(), 0) != 0) return false;
  return ::unlinkat(map_fd, van.c_str(), 0) == 0;
}

}  // namespace

struct Installerontvangst::Bestand {
  int map_fd = -1;
  int fd = -1;

  Bestand(int map, int bestand) : map_fd(map), fd(bestand) {}
  Bestand(const Bestand&) = delete;
  Bestand& operator=(const Bestand&) = delete;
  ~Bestand() {
    sluit(fd);
    sluit(map_fd);
  }
};

std::optional<Installerontvangst> Installerontvangst::open(const std::filesystem::path& map,
                                                           const PubliekeSleutel& sleutel,
                                                           const Handtekening& handtekening) {
  if (handtekening.algoritme != Handtekening::Algoritme::voorgehasht) return std::nullopt;
  int map_fd = ::open(map.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (map_fd < 0) return std::nullopt;
  const std::string naam(ontvangstnaam);
  const int fd = ::openat(map_fd, naam.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    sluit(map_fd);
    return std::nullopt;
  }
  return Installerontvangst(map, std::make_unique<Bestand>(map_fd, fd),
                            Voorgehashte_verificatie(sleutel, handtekening));
}

Installerontvangst::Installerontvangst(std::filesystem::path map, std::unique_ptr<Bestand> bestand,
                                       Voorgehashte_verificatie verificatie)
    : map_(std::move(map)), bestand_(std::move(bestand)), verificatie_(std::move(verificatie)) {}

Installerontvangst::Installerontvangst(Installerontvangst&& ander) noexcept = default;

Installerontvangst::~Installerontvangst() = default;

bool Installerontvangst::is_open(const Bestand& bestand) { return bestand.fd >= 0; }

bool Installerontvangst::schrijf(Bestand& bestand, std::span<const std::byte> stuk) {
  return schrijf_alles(bestand.fd, stuk);
}

std::optional<Installatieplan> Installerontvangst::maak_uitvoerbaar(std::string_view doel_os, InstallatieModus modus,
                                                                     std::span<const std::string> programma_argumenten,
                                                                     std::span<const std::string> installer_argumenten,
                                                                     std::optional<std::string_view> systemroot) {
  if (!uitkomst_ || !uitkomst_->geverifieerd() || !bestand_ || bestand_->fd < 0) return std::nullopt;
  const int map_fd = bestand_->map_fd;

  std::array<std::byte, soort_kopgrootte> kop{};
  const ssize_t gelezen = ::pread(bestand_->fd, kop.data(), kop.size(), 0);
  if (gelezen < 0) return std::nullopt;
  const int fd = bestand_->fd;
  auto plan = plan_installatie(
      std::span(kop).first(static_cast<std::size_t>(gelezen)),
      [fd](std::string_view os) { return installer_uit_zipbestand(fd, os); }, doel_os, modus, programma_argumenten,
      installer_argumenten, map_, systemroot);
  if (!plan) return std::nullopt;

  const std::string ontvangen(ontvangstnaam);
  if (plan->uit_zip) {
    // The installer out of the archive gets a file of its own; the archive
    // itself is not needed any more.
    const int uit = ::openat(map_fd, plan->bestandsnaam.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (uit < 0) return std::nullopt;
    bool goed = schrijf_alles(uit, plan->inhoud_uit_zip) && ::fsync(uit) == 0;
    goed = ::close(uit) == 0 && goed;
    if (!goed) {
      ::unlinkat(map_fd, plan->bestandsnaam.c_str(), 0);
      return std::nullopt;
    }
    ::unlinkat(map_fd, ontvangen.c_str(), 0);
    sluit(bestand_->fd);
    return plan;
  }

  // Executable through the descriptor the verified bytes were written with,
  // then closed: a program cannot be started while a writer holds it open.
  // (No fsync: the installer is started from what was just written, which the
  // system serves from its cache; after a crash the fresh folder is never
  // used again, so forcing hundreds of megabytes to the disk first would only
  // delay the hand-over.)
  bool goed = ::fchmod(bestand_->fd, 0700) == 0;
  goed = ::close(std::exchange(bestand_->fd, -1)) == 0 && goed;
  if (!goed || !hernoem_exclusief(map_fd, ontvangen, plan->bestandsnaam)) return std::nullopt;
  return plan;
}

}  // namespace crewdesk
