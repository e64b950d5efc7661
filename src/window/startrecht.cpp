#include "window/startrecht.hpp"

#include "common/url.hpp"
#include "window/navigatie.hpp"

namespace crewdesk {

namespace {

bool is_eigen_hoofddocument(const std::optional<std::string>& hoofddocument, std::string_view host_name) {
  if (!hoofddocument) return false;
  const auto u = parse_url(*hoofddocument);
  // The application's pages only, as they come over the network.
  return u && (u->scheme == "https" || u->scheme == "http") && op_webapp_host(*u, host_name);
}

}  // namespace

Startbesluit mag_starten(const Aanvrager& aanvrager, std::string_view host_name, std::uint64_t verbruikt_gebaar) {
  const std::uint64_t gebaar = aanvrager.gebaar.value_or(0);
  // A gesture at or before the last one used is spent: an older one never
  // comes back.
  const bool vers = gebaar > verbruikt_gebaar;
  const std::uint64_t daarna = vers ? gebaar : verbruikt_gebaar;
  if (is_eigen_hoofddocument(aanvrager.hoofddocument, host_name)) return {true, daarna};
  if (vers) return {true, daarna};
  return {false, verbruikt_gebaar};
}

}  // namespace crewdesk
