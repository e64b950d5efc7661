#include "platform/gtk/lokale_instantie.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace crewdesk::gtk {

namespace {

using Klok = std::chrono::steady_clock;

// How long a second start tries to reach an instance that holds the lock
// (it may be between taking the lock and listening, or busy).
constexpr auto doorstuurtijd = std::chrono::seconds(10);
constexpr auto pauze = std::chrono::milliseconds(50);
// How long either side waits for the other on one connection.
constexpr int gesprek_s = 5;
constexpr std::string_view bevestiging = "ok\n";

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A directory of this user that nobody else may enter, not a link.
bool is_prive_map(const std::filesystem::path& map) {
  struct stat st {};
  return ::lstat(map.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

std::optional<sockaddr_un> socketadres(const std::filesystem::path& pad) {
  sockaddr_un adres{};
  adres.sun_family = AF_UNIX;
  const std::string tekst = pad.string();
  if (tekst.size() >= sizeof adres.sun_path) return std::nullopt;
  std::memcpy(adres.sun_path, tekst.c_str(), tekst.size() + 1);
  return adres;
}

void zet_tijdslimiet(int fd, int seconden) {
  const timeval tv{seconden, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool schrijf_alles(int fd, std::string_view tekst) {
  while (!tekst.empty()) {
    const ssize_t n = ::send(fd, tekst.data(), tekst.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    tekst.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads up to the first newline (included), or nothing when the peer sends
// more than `max` bytes, stops early or takes too long.
std::optional<std::string> lees_regel(int fd, std::size_t max) {
  std::string gelezen;
  char blok[4096];
  while (gelezen.find('\n') == std::string::npos) {
    const ssize_t n = ::recv(fd, blok, sizeof blok, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    gelezen.append(blok, static_cast<std::size_t>(n));
    if (gelezen.size() > max) return std::nullopt;
  }
  return gelezen;
}

// One attempt to hand `bericht` to the instance listening at `socket`.
bool stuur_door(const std::filesystem::path& socket, const std::string& bericht) {
  const auto adres = socketadres(socket);
  struct stat st {};
  if (!adres || ::lstat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) return false;
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return false;
  zet_tijdslimiet(fd.get(), gesprek_s);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*adres), sizeof *adres) != 0) return false;
  if (!schrijf_alles(fd.get(), bericht)) return false;
  const auto antwoord = lees_regel(fd.get(), bevestiging.size());
  return antwoord && *antwoord == bevestiging;
}

// Listens at `socket`, replacing a socket file that a killed instance left.
// Only the lock holder gets here, so no live instance listens there.
int luister_op(const std::filesystem::path& socket) {
  const auto adres = socketadres(socket);
  if (!adres) return -1;
  struct stat st {};
  if (::lstat(socket.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode) || ::unlink(socket.c_str()) != 0) return -1;
  }
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return -1;
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*adres), sizeof *adres) != 0) return -1;
  ::chmod(socket.c_str(), 0600);
  if (::listen(fd.get(), 16) != 0) return -1;
  return fd.release();
}

// The peer runs as this user (the folder already keeps others out).
bool van_deze_gebruiker(int fd) {
  ucred cred{};
  socklen_t lengte = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &lengte) == 0 && cred.uid == ::geteuid();
}

}  // namespace

struct Luisterstand {
  int fd = -1;
  std::function<void(const Startbericht&)> bij_start;
  std::atomic<bool> stoppen{false};
};

namespace {

void beantwoord(Luisterstand& stand) {
  while (!stand.stoppen.load()) {
    Fd verbinding(::accept4(stand.fd, nullptr, nullptr, SOCK_CLOEXEC));
    if (verbinding.get() < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (stand.stoppen.load()) break;
      std::this_thread::sleep_for(pauze);  // out of descriptors, say: try again
      continue;
    }
    if (!van_deze_gebruiker(verbinding.get())) continue;
    zet_tijdslimiet(verbinding.get(), gesprek_s);
    const auto regel = lees_regel(verbinding.get(), startbericht_max_bytes);
    const auto bericht = regel ? lees_startbericht(*regel) : std::nullopt;
    if (!bericht) continue;  // not a start of this program: dropped unanswered
    schrijf_alles(verbinding.get(), bevestiging);
    stand.bij_start(*bericht);
  }
  ::close(stand.fd);
}

}  // namespace

std::optional<std::filesystem::path> instantiemap(const std::string& app_id) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    if (is_prive_map(runtime)) return std::filesystem::path(runtime);
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path basis = tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
  const auto map = basis / (app_id + "-" + std::to_string(::geteuid()));
  if (::mkdir(map.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!is_prive_map(map)) return std::nullopt;
  return map;
}

LokaleInstantie::Uitkomst LokaleInstantie::neem(const std::string& app_id, const Startbericht& start) {
  const auto map = instantiemap(app_id);
  if (!map) return Alleen{"no private folder for the instance lock"};
  const auto slotpad = *map / (app_id + ".lock");
  const auto socket = *map / (app_id + ".sock");
  if (!socketadres(socket)) return Alleen{"the instance socket's path is too long"};
  const auto bericht = schrijf_startbericht(start);
  if (!bericht) return Alleen{"this start cannot be forwarded"};

  Fd slot(::open(slotpad.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  struct stat st {};
  if (slot.get() < 0 || ::fstat(slot.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    return Alleen{"cannot open the instance lock"};
  }
  const auto einde = Klok::now() + doorstuurtijd;
  while (true) {
    if (::flock(slot.get(), LOCK_EX | LOCK_NB) == 0) {
      const int luisteraar = luister_op(socket);
      if (luisteraar < 0) return Alleen{"cannot listen for other starts"};
      return std::unique_ptr<LokaleInstantie>(new LokaleInstantie(slot.release(), luisteraar));
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return Alleen{"cannot take the instance lock"};
    // Another process holds it: hand it this start. It may not listen yet,
    // or end in between (then the lock is free at the next turn).
    if (stuur_door(socket, *bericht)) return Doorgestuurd{};
    if (Klok::now() >= einde) return Alleen{"the running instance does not answer"};
    std::this_thread::sleep_for(pauze);
  }
}

void LokaleInstantie::luister(std::function<void(const Startbericht&)> bij_start) {
  if (luisteraar_ < 0) return;
  auto stand = std::make_shared<Luisterstand>();
  stand->fd = std::exchange(luisteraar_, -1);
  stand->bij_start = std::move(bij_start);
  stand_ = stand;
  std::thread([stand] { beantwoord(*stand); }).detach();
}

LokaleInstantie::~LokaleInstantie() {
  if (auto stand = stand_.lock()) {
    stand->stoppen.store(true);
    ::shutdown(stand->fd, SHUT_RDWR);  // wakes the listener, which closes it
  }
  if (luisteraar_ >= 0) ::close(luisteraar_);
  if (slot_ >= 0) ::close(slot_);  // releases the lock
}

}  // namespace crewdesk::gtk
