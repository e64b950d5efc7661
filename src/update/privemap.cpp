#include "update/privemap.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace crewdesk {

namespace {

std::optional<std::filesystem::path> absoluut_uit_omgeving(const char* naam) {
  const char* waarde = std::getenv(naam);
  if (waarde == nullptr || *waarde != '/') return std::nullopt;
  return std::filesystem::path(waarde);
}

// Makes each missing folder of `pad` with mode 0700; existing ones are left
// as they are (geschikte_basis judges the last one).
void maak_mappen(const std::filesystem::path& pad) {
  std::filesystem::path tot;
  for (const auto& deel : pad) {
    tot /= deel;
    if (::mkdir(tot.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

}  // namespace

bool geschikte_basis(const std::filesystem::path& basis) {
  struct stat st {};
  if (::stat(basis.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
  struct statvfs fs {};
  return ::statvfs(basis.c_str(), &fs) == 0 && (fs.f_flag & ST_NOEXEC) == 0;
}

std::vector<std::filesystem::path> privemap_kandidaten(std::string_view app_id) {
  std::vector<std::filesystem::path> kandidaten;
  if (auto runtime = absoluut_uit_omgeving("XDG_RUNTIME_DIR")) kandidaten.push_back(std::move(*runtime));
  std::error_code fout;
  if (auto tijdelijk = std::filesystem::temp_directory_path(fout); !fout) kandidaten.push_back(std::move(tijdelijk));
  auto cache = absoluut_uit_omgeving("XDG_CACHE_HOME");
  if (!cache) {
    if (auto thuis = absoluut_uit_omgeving("HOME")) cache = *thuis / ".cache";
  }
  if (cache && !app_id.empty()) kandidaten.push_back(*cache / std::string(app_id) / "updates");
  return kandidaten;
}

std::optional<std::filesystem::path> maak_privemap(const std::vector<std::filesystem::path>& kandidaten) {
  for (const auto& basis : kandidaten) {
    if (!std::filesystem::exists(basis)) maak_mappen(basis);
    if (!geschikte_basis(basis)) continue;
    std::string sjabloon = (basis / "crewdesk-update-XXXXXX").string();
    if (::mkdtemp(sjabloon.data()) != nullptr) return std::filesystem::path(sjabloon);  // mode 0700
  }
  return std::nullopt;
}

}  // namespace crewdesk
