// Whether the web views draw with the GPU. WebKit composites with GL by
// default; where that GL is a software renderer (a virtual machine, a remote
// desktop, a machine without a usable GPU) compositing on the CPU costs twice
// the time to the first paint and a third more memory than drawing without it.
// The choice is made once, at start, from facts that cost a few system calls:
// nothing here opens a GL context.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace crewdesk {

enum class Versnelling {
  engine_standaard,  // the engine's own policy: GL compositing where it wants it
  uit,               // no GL compositing at all
};

struct Grafische_omgeving {
  // The user's own choice (CREWDESK_ACCELERATION): "on", "off", or "auto"/unset.
  std::optional<std::string> keuze;
  // Mesa's switches that force its software renderer.
  std::optional<std::string> libgl_always_software;
  std::optional<std::string> gallium_driver;
  // The kernel drivers of the GPU render nodes this user may open
  // (/dev/dri/renderD*): what a hardware GL would run on.
  std::vector<std::string> render_stuurprogrammas;
};

Versnelling kies_versnelling(const Grafische_omgeving& omgeving);

// The user's choice as given, when it is one of the known words.
std::optional<Versnelling> gekozen_versnelling(const std::optional<std::string>& keuze);

}  // namespace crewdesk
