#include "platform/gtk/grafische_omgeving.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace crewdesk::gtk {

namespace {

std::optional<std::string> omgevingswaarde(const char* naam) {
  const char* waarde = std::getenv(naam);
  if (waarde == nullptr) return std::nullopt;
  return std::string(waarde);
}

}  // namespace

Grafische_omgeving lees_grafische_omgeving() {
  Grafische_omgeving omgeving;
  omgeving.keuze = omgevingswaarde("CREWDESK_ACCELERATION");
  omgeving.libgl_always_software = omgevingswaarde("LIBGL_ALWAYS_SOFTWARE");
  omgeving.gallium_driver = omgevingswaarde("GALLIUM_DRIVER");
  // A render node counts when this user may open it: the web process draws
  // through it, and a node of the "render" group the user is not in is of no use.
  std::error_code fout;
  for (const auto& knoop : std::filesystem::directory_iterator("/dev/dri", fout)) {
    const std::string naam = knoop.path().filename().string();
    if (naam.rfind("renderD", 0) != 0) continue;
    if (::access(knoop.path().c_str(), R_OK | W_OK) != 0) continue;
    std::error_code leesfout;
    const auto stuurprogramma =
        std::filesystem::read_symlink(std::filesystem::path("/sys/class/drm") / naam / "device" / "driver", leesfout);
    omgeving.render_stuurprogrammas.push_back(leesfout ? std::string() : stuurprogramma.filename().string());
  }
  return omgeving;
}

}  // namespace crewdesk::gtk
