// The application handle: what every handler of the program receives. It
// holds the platform, the configuration, the active texts and the few values
// the whole process shares — atomic flags and counters, each changed in one
// atomic step so that exactly one caller wins where that matters.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/configuratie.hpp"
#include "platform/platform.hpp"
#include "ui/teksten.hpp"
#include "update/feed.hpp"
#include "update/updatestand.hpp"
#include "window/navigatie.hpp"

namespace crewdesk {

struct Applicatie {
  Applicatie(platform::Platform& p, const Configuratie& c, const Teksten& t) : platform(p), configuratie(c), teksten(t) {}
  Applicatie(const Applicatie&) = delete;
  Applicatie& operator=(const Applicatie&) = delete;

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
  std::atomic<std::uint32_t> zoomprocent{100};
  GedeeldeUpdatestand updatestand;

  // Asks the update feed once. Start-up connects the network updater
  // (koppel_updater); without it there is no feed, and nothing is newer.
  std::function<Zoekuitkomst()> zoek_update = [] { return Zoekuitkomst{Geen{}}; };
  // Downloads, verifies and hands over an update; false when it failed. On
  // success the program has ended before this returns.
  std::function<bool(const UpdateRecord&)> installeer_update = [](const UpdateRecord&) { return false; };
};

}  // namespace crewdesk
