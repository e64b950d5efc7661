// The application handle: what every handler of the program receives. It
// holds the platform, the configuration, the active texts and the few values
// the whole process shares — atomic flags and counters, each changed in one
// atomic step so that exactly one caller wins where that matters.
//
// It is always held by a std::shared_ptr. Work that runs beside the event loop
// (pool tasks, the update watcher) keeps a copy of that handle (`houvast`):
// quitting ends the loop while such work may still wait on the network, and
// the application must stay whole until the process has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kern/configuratie.hpp"
#include "platform/platform.hpp"
#include "ui/teksten.hpp"
#include "update/feed.hpp"
#include "update/updatestand.hpp"
#include "window/herstel.hpp"
#include "window/navigatie.hpp"

namespace crewdesk {

struct Applicatie : std::enable_shared_from_this<Applicatie> {
  // With a configuration that outlives the application.
  Applicatie(platform::Platform& p, const Configuratie& c, const Teksten& t) : platform(p), configuratie(c), teksten(t) {}
  // Owning its configuration, so that both live exactly as long.
  Applicatie(platform::Platform& p, Configuratie&& c, const Teksten& t)
      : eigen_configuratie_(std::move(c)), platform(p), configuratie(*eigen_configuratie_), teksten(t) {}
  Applicatie(const Applicatie&) = delete;
  Applicatie& operator=(const Applicatie&) = delete;

  // A copy of the handle for work that may outlive the event loop.
  std::shared_ptr<Applicatie> houvast() { return shared_from_this(); }

 private:
  std::optional<Configuratie> eigen_configuratie_;

 public:
  platform::Platform& platform;
  const Configuratie& configuratie;
  const Teksten& teksten;
  // The program's own arguments (without its path), handed on to an installer.
  std::vector<std::string> argumenten;

  // The start-up update check has been taken by a call of werkomgeving_bereikbaar.
  std::atomic<bool> startcontrole_gedaan{false};
  // An update installation is under way; no second one may start.
  std::atomic<bool> installatie_bezig{false};
  // The "still running" notification has been shown in this run.
  std::atomic<bool> sluitmelding_getoond{false};
  // A single sign-on flow that left the web application host is in progress.
  std::atomic<bool> sso_actief{false};
  Documentteller documentteller;
  // The last user gesture that started something outside a page (0: none yet).
  std::atomic<std::uint64_t> verbruikt_gebaar{0};
  std::atomic<std::uint32_t> zoomprocent{100};
  GedeeldeUpdatestand updatestand;
  // How each window's web content recovers (web process ended, offline card).
  Herstelregister herstel;

  // Asks the update feed once. Start-up connects the network updater
  // (koppel_updater); without it there is no feed, and nothing is newer.
  std::function<Zoekuitkomst()> zoek_update = [] { return Zoekuitkomst{Geen{}}; };
  // Downloads, verifies and hands over an update; false when it failed. On
  // success the program has ended before this returns.
  std::function<bool(const UpdateRecord&)> installeer_update = [](const UpdateRecord&) { return false; };
};

}  // namespace crewdesk
