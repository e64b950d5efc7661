#pragma once

#include <array>
#include <cstdint>

namespace crewdesk {

inline constexpr int updatebadge_zijde = 16;

// The badge that marks the main window while an update is available: an
// orange disc with a white ring on a transparent 16 × 16 square, as RGBA
// bytes, rows top to bottom.
std::array<std::uint8_t, 16 * 16 * 4> updatebadge();

}  // namespace crewdesk
