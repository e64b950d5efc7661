#include "common/versnelling.hpp"

#include <algorithm>
#include <string_view>

namespace crewdesk {

namespace {

std::string klein(std::string_view tekst) {
  std::string uit(tekst);
  std::transform(uit.begin(), uit.end(), uit.begin(), [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return uit;
}

// Mesa reads an environment switch as true unless it is empty, "0" or "false".
bool mesa_waar(const std::optional<std::string>& waarde) {
  if (!waarde || waarde->empty()) return false;
  const std::string w = klein(*waarde);
  return w != "0" && w != "false" && w != "no";
}

bool is_softwarerenderer(const std::optional<std::string>& gallium) {
  if (!gallium) return false;
  const std::string g = klein(*gallium);
  return g == "llvmpipe" || g == "softpipe" || g == "swr";
}

// Render nodes that draw nothing themselves: a virtual GEM buffer device
// (vgem) exists for buffer sharing in tests and containers.
bool tekent_zelf(std::string_view stuurprogramma) { return !stuurprogramma.empty() && stuurprogramma != "vgem"; }

}  // namespace

std::optional<Versnelling> gekozen_versnelling(const std::optional<std::string>& keuze) {
  if (!keuze) return std::nullopt;
  const std::string k = klein(*keuze);
  if (k == "on") return Versnelling::engine_standaard;
  if (k == "off") return Versnelling::uit;
  return std::nullopt;
}

Versnelling kies_versnelling(const Grafische_omgeving& omgeving) {
  if (const auto gekozen = gekozen_versnelling(omgeving.keuze)) return *gekozen;
  if (mesa_waar(omgeving.libgl_always_software) || is_softwarerenderer(omgeving.gallium_driver)) {
    return Versnelling::uit;
  }
  // Without a render node the GL that would be used is Mesa's software one.
  const bool gpu = std::any_of(omgeving.render_stuurprogrammas.begin(), omgeving.render_stuurprogrammas.end(),
                               [](const std::string& s) { return tekent_zelf(s); });
  return gpu ? Versnelling::engine_standaard : Versnelling::uit;
}

}  // namespace crewdesk
