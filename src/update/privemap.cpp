/*
 * Builds an ordered list of base folders for an installer folder, then makes a fresh folder in the
 * first base that passes `geschikte_basis`. Only absolute environment values become candidates,
 * followed by the temporary folder and a cache path derived from the application id.
 * `maak_privemap` tries each base in list order and moves to the next whenever one is unfit or
 * refuses a new folder.
 */
#include "update/privemap.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

#include "common/bestandstoegang.hpp"

namespace crewdesk {

namespace {

std::optional<std::filesystem::path> absoluut_uit_omgeving(const char* naam) {
  const char* waarde = std::getenv(naam);
  // An unset, empty or relative value yields nothing, so HOME="relative" never turns into a
  // ".cache" path under the working directory.
  if (waarde == nullptr || *waarde != '/') return std::nullopt;
  return std::filesystem::path(waarde);
}

}  // namespace

bool geschikte_basis(const std::filesystem::path& basis) { return geschikte_privebasis(basis); }

std::vector<std::filesystem::path> privemap_kandidaten(std::string_view app_id) {
  std::vector<std::filesystem::path> kandidaten;
  if (auto runtime = absoluut_uit_omgeving("XDG_RUNTIME_DIR")) kandidaten.push_back(std::move(*runtime));
  std::error_code fout;
  // The error_code overload reports failure instead of throwing, and that candidate is simply left
  // out.
  if (auto tijdelijk = std::filesystem::temp_directory_path(fout); !fout) kandidaten.push_back(std::move(tijdelijk));
  auto cache = absoluut_uit_omgeving("XDG_CACHE_HOME");
  if (!cache) {
    if (auto thuis = absoluut_uit_omgeving("HOME")) cache = *thuis / ".cache";
  }
  // With an empty `app_id` there is no cache candidate, and the list can end up empty;
  // `maak_privemap` then returns nothing.
  if (cache && !app_id.empty()) kandidaten.push_back(*cache / std::string(app_id) / "updates");
  return kandidaten;
}

std::optional<std::filesystem::path> maak_privemap(const std::vector<std::filesystem::path>& kandidaten) {
  for (const auto& basis : kandidaten) {
    std::error_code fout;
    // A base whose existence cannot be checked is treated as missing and creation is tried; the
    // suitability check below still decides.
    if (!std::filesystem::exists(basis, fout)) maak_mappen_prive(basis);
    if (!geschikte_basis(basis)) continue;
    if (auto map = maak_unieke_privemap(basis, "crewdesk-update-")) return map;
  }
  return std::nullopt;
}

}  // namespace crewdesk
