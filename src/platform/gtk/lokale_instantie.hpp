// One instance per user without a session bus: a lock and a local socket in
// a private folder of the user, keyed on the application identifier.
//
// The holder of the lock (flock, which the kernel releases when the process
// ends, also by a crash or SIGKILL) is the instance, and listens on the
// socket. Another start that cannot take the lock connects, sends its start
// (common/startbericht.hpp) and, once the instance has acknowledged it, ends.
// A socket file left by a killed instance is replaced by the next holder.
//
// The folder is $XDG_RUNTIME_DIR when it is a directory of this user with
// mode 0700; otherwise a folder "<app id>-<uid>" of its own in the temporary
// folder, made 0700 and checked the same way (so a name planted there by
// someone else is refused). When neither can be had the program runs alone.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "common/startbericht.hpp"

namespace crewdesk::gtk {

struct Luisterstand;

class LokaleInstantie {
 public:
  struct Doorgestuurd {};  // the running instance has this start
  struct Alleen {          // no lock to be had: this start runs on its own
    std::string reden;
  };
  using Uitkomst = std::variant<std::unique_ptr<LokaleInstantie>, Doorgestuurd, Alleen>;

  // Takes the lock (this process is then the instance, and the result holds
  // it for as long as it lives) or forwards `start` to the holder.
  static Uitkomst neem(const std::string& app_id, const Startbericht& start);

  // Answers forwarded starts from now on, on a thread of its own;
  // `bij_start` runs there, once per well-formed start.
  void luister(std::function<void(const Startbericht&)> bij_start);

  ~LokaleInstantie();
  LokaleInstantie(const LokaleInstantie&) = delete;
  LokaleInstantie& operator=(const LokaleInstantie&) = delete;

 private:
  LokaleInstantie(int slot, int luisteraar) : slot_(slot), luisteraar_(luisteraar) {}
  int slot_;        // the locked file
  int luisteraar_;  // the listening socket, until the listener thread has it
  std::weak_ptr<Luisterstand> stand_;
};

// The private folder for the lock and the socket (see above); nothing when
// none can be had safely.
std::optional<std::filesystem::path> instantiemap(const std::string& app_id);

}  // namespace crewdesk::gtk
