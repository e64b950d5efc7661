// The remembered state of the main window: the record, its file format, the
// conversion from the platform's physical pixels, and the two decisions
// around it — what to write when the window moves or closes, and what to
// apply when the window is shown at the end of the start flow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/waarden.hpp"

namespace crewdesk {

inline constexpr std::string_view vensterstand_bestandsnaam = "vensterstand.json";

// A window-state file is a few lines; anything larger is not ours and is not
// read at all.
inline constexpr std::size_t vensterstand_max_bytes = 64 * 1024;

// Positions and sizes in logical pixels. x/y are the outer frame's top-left
// corner, breedte/hoogte the content area.
struct Vensterstand {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t breedte = 0;
  std::uint32_t hoogte = 0;
  bool gemaximaliseerd = false;
  friend bool operator==(const Vensterstand&, const Vensterstand&) = default;
};

// Reads a window-state file. Accepts an object holding the five keys (any
// order, other keys ignored, no key twice) or an array of the five values in
// record order, each value an exact fit for its field. Any other byte string —
// also one that starts with a byte-order mark — answers nothing. Never throws.
std::optional<Vensterstand> lees_vensterstand(std::string_view json_text);

// The file's written form: one key per line, two-space indent, no final newline.
std::string schrijf_vensterstand(const Vensterstand& stand);

// Physical to logical pixels: divide by the scale, round halves away from
// zero, clamp to the field's range; a result that is not a number becomes 0.
std::int32_t naar_logisch_i32(double fysiek, double schaal);
std::uint32_t naar_logisch_u32(double fysiek, double schaal);

// Whether a stored outer position (logical pixels) still lands on this
// monitor: its rectangle in its own logical pixels, widened by 32 pixels to
// the left and the top so that a frame that sticks out a little still counts.
// A monitor with a scale that is not a positive finite number holds nothing.
bool positie_op_monitor(const Monitor& monitor, std::int32_t x, std::int32_t y);

// What the main window answered when asked about itself; each answer is
// absent when the platform's question failed.
struct VensterWaarneming {
  std::optional<bool> gemaximaliseerd;
  std::optional<FysiekePositie> buitenpositie;
  std::optional<FysiekeGrootte> binnengrootte;
  std::optional<double> schaal;
};

// The record to write for what the window reports, or nothing when there is
// nothing sound to write. A maximised window keeps the normal geometry of the
// file it had (`bestaande_inhoud`: the file's text, or nothing when it could
// not be read) so that un-maximising next run returns to it.
std::optional<Vensterstand> te_bewaren_vensterstand(const VensterWaarneming& waarneming,
                                                    const std::optional<std::string>& bestaande_inhoud);

// What to apply to the main window before it is shown; showing it, focusing
// it and closing the start window follow regardless.
struct Herstelplan {
  std::optional<LogischeGrootte> grootte;
  std::optional<LogischePositie> positie;
  bool maximaliseren = false;
};

// The stored size is applied as it is; only a side beyond 16384 logical
// pixels, which no desktop can show, is cut to that.
// `stand`: the file's record, or nothing when it is missing or invalid.
// `monitors`: nothing when the platform could not list them.
Herstelplan herstel_plan(const std::optional<Vensterstand>& stand,
                         const std::optional<std::vector<Monitor>>& monitors);

}  // namespace crewdesk
