// The application icon, drawn in code so that every size comes from one
// design: an orange rounded square with the white letter mark.
#pragma once

#include <cstdint>
#include <vector>

namespace crewdesk {

// The default window icon and tray image: 16 × 16 RGBA, 1,024 bytes.
inline constexpr int app_icoon_zijde = 16;
std::vector<std::uint8_t> app_icoon(int zijde = app_icoon_zijde);

// The default icon of the program's windows.
inline constexpr int venstericoon_zijde = 64;

}  // namespace crewdesk
