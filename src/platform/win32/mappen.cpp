/*
 * Resolves the roaming application-data and Downloads folders through SHGetKnownFolderPath, giving
 * nullopt on failure or an empty path.
 */
#include <windows.h>
#include <shlobj.h>

#include "platform/win32/bureaublad.hpp"

namespace crewdesk::win32 {

namespace {

std::optional<std::filesystem::path> bekende_map(REFKNOWNFOLDERID id) {
  PWSTR pad = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &pad);
  std::optional<std::filesystem::path> uit;
  if (SUCCEEDED(hr) && pad != nullptr && *pad != L'\0') uit = std::filesystem::path(pad);
  // The shell's string must be freed whether or not the call succeeded.
  CoTaskMemFree(pad);
  return uit;
}

}  // namespace

std::optional<std::filesystem::path> roaming_map() { return bekende_map(FOLDERID_RoamingAppData); }
std::optional<std::filesystem::path> downloads_map() { return bekende_map(FOLDERID_Downloads); }

}  // namespace crewdesk::win32
