// The Windows build reads no zip archives: Debian offers no zip library built
// for MinGW, and an archive reader of our own is outside input handled by
// code that the Linux build does not share. A release for Windows is offered
// as the NSIS or MSI installer itself; a zip download is refused, so the plan
// says that the download cannot be installed and nothing is started.
#include "update/zip_installer.hpp"

namespace crewdesk {

std::optional<InstallerUitZip> installer_uit_zip(std::span<const std::byte> /*archief*/,
                                                 std::string_view /*doel_os*/, const Ziplimieten& /*limieten*/) {
  return std::nullopt;
}

}  // namespace crewdesk
