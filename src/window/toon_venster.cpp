/*
 * Stops at the first label that exists, so the start window is raised only when no main window
 * exists.
 */
#include "window/toon_venster.hpp"

namespace crewdesk {

void toon_venster(Applicatie& app) {
  auto& p = app.platform;
  for (const std::string_view label : {label_hoofdvenster, label_start}) {
    const std::string l(label);
    if (!p.bestaat(l)) continue;
    p.toon(l);
    p.herstel_minimalisatie(l);
    p.focus(l);
    return;
  }
}

}  // namespace crewdesk
