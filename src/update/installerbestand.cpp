#include "update/installerbestand.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "update/zip_installer.hpp"

namespace crewdesk {

namespace {

void sluit(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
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
  return Installerontvangst(map, map_fd, fd, Voorgehashte_verificatie(sleutel, handtekening));
}

Installerontvangst::Installerontvangst(std::filesystem::path map, int map_fd, int fd,
                                       Voorgehashte_verificatie verificatie)
    : map_(std::move(map)), map_fd_(map_fd), fd_(fd), verificatie_(std::move(verificatie)) {}

Installerontvangst::Installerontvangst(Installerontvangst&& ander) noexcept
    : map_(std::move(ander.map_)),
      map_fd_(std::exchange(ander.map_fd_, -1)),
      fd_(std::exchange(ander.fd_, -1)),
      verificatie_(std::move(ander.verificatie_)),
      uitkomst_(ander.uitkomst_),
      schrijffout_(ander.schrijffout_) {}

Installerontvangst::~Installerontvangst() {
  sluit(fd_);
  sluit(map_fd_);
}

bool Installerontvangst::voeg_toe(std::span<const std::byte> stuk) {
  // Nothing is added once the verdict is known: the file must hold exactly
  // the bytes that were verified.
  if (fd_ < 0 || schrijffout_ || uitkomst_) return false;
  if (!schrijf_alles(fd_, stuk)) {
    schrijffout_ = true;
    return false;
  }
  verificatie_.voeg_toe(stuk);
  return true;
}

Verificatie Installerontvangst::verifieer() {
  if (!uitkomst_) {
    // A piece that did not reach the file leaves it different from what was
    // hashed: such a file is never verified.
    uitkomst_ = schrijffout_ || fd_ < 0 ? Verificatie{Verificatie::Uitkomst::handtekening_klopt_niet}
                                        : verificatie_.klaar();
  }
  return *uitkomst_;
}

std::optional<Installatieplan> Installerontvangst::maak_uitvoerbaar(std::string_view doel_os, InstallatieModus modus,
                                                                     std::span<const std::string> programma_argumenten,
                                                                     std::span<const std::string> installer_argumenten,
                                                                     std::optional<std::string_view> systemroot) {
  if (!uitkomst_ || !uitkomst_->geverifieerd() || fd_ < 0) return std::nullopt;

  std::array<std::byte, soort_kopgrootte> kop{};
  const ssize_t gelezen = ::pread(fd_, kop.data(), kop.size(), 0);
  if (gelezen < 0) return std::nullopt;
  const int fd = fd_;
  auto plan = plan_installatie(
      std::span(kop).first(static_cast<std::size_t>(gelezen)),
      [fd](std::string_view os) { return installer_uit_zipbestand(fd, os); }, doel_os, modus, programma_argumenten,
      installer_argumenten, map_, systemroot);
  if (!plan) return std::nullopt;

  const std::string ontvangen(ontvangstnaam);
  if (plan->uit_zip) {
    // The installer out of the archive gets a file of its own; the archive
    // itself is not needed any more.
    const int uit = ::openat(map_fd_, plan->bestandsnaam.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (uit < 0) return std::nullopt;
    bool goed = schrijf_alles(uit, plan->inhoud_uit_zip) && ::fsync(uit) == 0;
    goed = ::close(uit) == 0 && goed;
    if (!goed) {
      ::unlinkat(map_fd_, plan->bestandsnaam.c_str(), 0);
      return std::nullopt;
    }
    ::unlinkat(map_fd_, ontvangen.c_str(), 0);
    sluit(fd_);
    return plan;
  }

  // Executable through the descriptor the verified bytes were written with,
  // then closed: a program cannot be started while a writer holds it open.
  // (No fsync: the installer is started from what was just written, which the
  // system serves from its cache; after a crash the fresh folder is never
  // used again, so forcing hundreds of megabytes to the disk first would only
  // delay the hand-over.)
  bool goed = ::fchmod(fd_, 0700) == 0;
  goed = ::close(std::exchange(fd_, -1)) == 0 && goed;
  if (!goed || !hernoem_exclusief(map_fd_, ontvangen, plan->bestandsnaam)) return std::nullopt;
  return plan;
}

}  // namespace crewdesk
