#include "window/venstergebeurtenis.hpp"

#include "window/vensterstand_gedrag.hpp"

namespace crewdesk {

void venstergebeurtenis(Applicatie& app, const std::string& label, platform::Venstergebeurtenis& gebeurtenis) {
  if (label != label_hoofdvenster) return;
  auto& p = app.platform;
  switch (gebeurtenis.soort) {
    case platform::Gebeurtenis::verplaatst:
    case platform::Gebeurtenis::vergroot:
      // While hidden (for instance while the hand-over places it) nothing is written.
      if (p.is_zichtbaar(label) == true) bewaar_vensterstand(app, label);
      return;
    case platform::Gebeurtenis::sluitverzoek:
      if (p.bestaat(label)) bewaar_vensterstand(app, label);
      gebeurtenis.sluiten_annuleren = true;
      if (!p.systeemvak_getoond()) {
        // No tray shows our icon: a hidden window could not be found again.
        // Minimise it instead; closing to the tray works once a tray appears.
        p.minimaliseer(label);
        return;
      }
      p.verberg(label);
      if (app.sluitmelding_getoond.exchange(true)) return;
      p.toon_melding(std::string(app.teksten.systeemvak_titel), std::string(app.teksten.systeemvak_uitleg));
      return;
  }
}

}  // namespace crewdesk
