// The entry-name rule of zip archives, the same on every platform.
#include "update/zip_installer.hpp"

#include <algorithm>

namespace crewdesk {

bool zipnaam_veilig(std::string_view naam) {
  if (naam.empty()) return false;
  if (naam.find('\0') != std::string_view::npos) return false;
  if (naam.find('\\') != std::string_view::npos) return false;
  if (naam.front() == '/') return false;
  const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // Rejects names like "C:setup.exe" that begin with a drive letter and colon.
  if (naam.size() >= 2 && is_letter(naam[0]) && naam[1] == ':') return false;
  std::size_t start = 0;
  // The loop also checks the component after the last '/': for "a/..", start becomes 2, end
  // becomes 4, and the component ".." is rejected.
  while (start <= naam.size()) {
    const auto end = std::min(naam.find('/', start), naam.size());
    if (naam.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace crewdesk
