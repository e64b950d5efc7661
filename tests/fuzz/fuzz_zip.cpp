// Zip archives as an update might deliver them. An installer taken out is of
// the system's kind, starts as one, and carries a bare name.
#include <string_view>

#include "fuzz.hpp"
#include "update/zip_installer.hpp"

using namespace crewdesk;

namespace {
bool begint_met(const std::vector<std::byte>& inhoud, std::string_view begin) {
  if (inhoud.size() < begin.size()) return false;
  for (std::size_t i = 0; i < begin.size(); ++i) {
    if (inhoud[i] != static_cast<std::byte>(begin[i])) return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Small caps keep one input cheap; the limits themselves are what is tested.
  const Ziplimieten limieten{.max_entries = 64, .max_bytes = std::uint64_t{1} << 20};
  for (const auto* os : {"windows", "linux"}) {
    const auto installer = installer_uit_zip(fuzz::als_bytes(data, size), os, limieten);
    if (!installer) continue;
    fuzz::moet(!installer->naam.empty() && installer->naam.find('/') == std::string::npos &&
               installer->naam.find('\0') == std::string::npos);
    fuzz::moet(installer->inhoud.size() <= limieten.max_bytes);
    fuzz::moet(std::string_view{os} == "windows"
                   ? begint_met(installer->inhoud, "MZ") || begint_met(installer->inhoud, "\xD0\xCF\x11\xE0")
                   : begint_met(installer->inhoud, "\x7F" "ELF") || begint_met(installer->inhoud, "#!"));
  }
  return 0;
}
