// A program as it stands after its setup step, on the platform double: the
// start window, the hidden main window with its menu bar, the tray.
#pragma once

#include <gtest/gtest.h>

#include "app/opstart.hpp"
#include "platform_double.hpp"
#include "tijdelijke_map.hpp"
#include "window/venstergebeurtenis.hpp"

namespace crewdesk::test_double {

inline const Configuratie& bouwconfiguratie() {
  static const Configuratie c = std::get<Configuratie>(maak_configuratie());
  return c;
}

struct Opgestart {
  TijdelijkeMap map;
  PlatformDouble p;
  // Held by a shared pointer, as the program holds it: tasks keep a copy.
  std::shared_ptr<Applicatie> houder;
  Applicatie& app;

  explicit Opgestart(const Teksten& teksten = TEKSTEN_NL)
      : houder(std::make_shared<Applicatie>(p, bouwconfiguratie(), teksten)), app(*houder) {
    p.configmap = map.pad() / "config";
    p.downloads = map.pad() / "Downloads";
    p.registraties().venstergebeurtenis = [this](const std::string& label, platform::Venstergebeurtenis& g) {
      venstergebeurtenis(app, label, g);
    };
    platform::Vensteropties start;
    start.label = "start";
    p.maak_venster(start);
    EXPECT_FALSE(setup_stap(app));
  }
};

}  // namespace crewdesk::test_double
