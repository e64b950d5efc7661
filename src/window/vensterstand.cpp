#include "window/vensterstand.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace crewdesk {

namespace {

using json = nlohmann::json;

enum class Veld { x, y, breedte, hoogte, gemaximaliseerd, genegeerd };

constexpr std::array<std::string_view, 5> veldnamen = {"x", "y", "breedte", "hoogte", "gemaximaliseerd"};

Veld veld_voor_sleutel(std::string_view sleutel) {
  for (std::size_t i = 0; i < veldnamen.size(); ++i) {
    if (veldnamen[i] == sleutel) return static_cast<Veld>(i);
  }
  return Veld::genegeerd;
}

// Follows the parser's events and keeps only what lands on the five fields of
// the outermost object or array. Returning false stops the parser at once, so
// a file is rejected at its first wrong value. Everything nested deeper than
// the outermost container (only possible under an ignored key) is skipped;
// the parser keeps its own nesting on the heap, so depth costs no stack.
class StrikteLezer {
 public:
  bool null() { return scalair_toegestaan(); }
  bool boolean(bool waarde) {
    const auto veld = volgend_veld();
    if (!veld) return false;
    if (*veld == Veld::genegeerd) return true;
    if (*veld != Veld::gemaximaliseerd) return false;
    gemaximaliseerd_ = waarde;
    return true;
  }
  bool number_integer(json::number_integer_t waarde) {
    return waarde < 0 ? negatief_getal(waarde) : niet_negatief_getal(static_cast<std::uint64_t>(waarde));
  }
  bool number_unsigned(json::number_unsigned_t waarde) { return niet_negatief_getal(waarde); }
  // A fraction or an exponent makes a number that is not an integer token,
  // even when its value is whole (1.0, 1e3).
  bool number_float(json::number_float_t /*waarde*/, const json::string_t& /*tekst*/) { return scalair_toegestaan(); }
  bool string(json::string_t& /*waarde*/) { return scalair_toegestaan(); }
  bool binary(json::binary_t& /*waarde*/) { return scalair_toegestaan(); }

  bool start_object(std::size_t /*grootte*/) { return container_begint(Vorm::object); }
  bool start_array(std::size_t /*grootte*/) { return container_begint(Vorm::array); }
  bool end_object() { return container_eindigt(); }
  bool end_array() { return container_eindigt(); }

  bool key(json::string_t& sleutel) {
    if (diepte_ != 1) return true;
    if (!gezien_.insert(sleutel).second) return false;  // the same key twice
    sleutelveld_ = veld_voor_sleutel(sleutel);
    return true;
  }

  bool parse_error(std::size_t /*positie*/, const std::string& /*token*/, const json::exception& /*fout*/) {
    return false;
  }

  std::optional<Vensterstand> resultaat() const {
    if (!x_ || !y_ || !breedte_ || !hoogte_ || !gemaximaliseerd_) return std::nullopt;
    return Vensterstand{*x_, *y_, *breedte_, *hoogte_, *gemaximaliseerd_};
  }

 private:
  enum class Vorm { geen, object, array };

  // The field the value that is about to arrive belongs to; nothing when no
  // value may arrive here (a bare scalar as the whole text, a sixth array
  // element). Values inside an ignored value count as ignored.
  std::optional<Veld> volgend_veld() {
    if (diepte_ == 0) return std::nullopt;
    if (diepte_ > 1) return Veld::genegeerd;
    if (vorm_ == Vorm::object) return sleutelveld_;
    if (array_index_ >= veldnamen.size()) return std::nullopt;
    return static_cast<Veld>(array_index_++);
  }

  // null, strings and fractions fit no field: allowed only where ignored.
  bool scalair_toegestaan() {
    const auto veld = volgend_veld();
    return veld == Veld::genegeerd;
  }

  // Integer tokens: the parser hands over negative ones as signed and the
  // others as unsigned 64-bit values; larger ones arrive as fractions.
  bool niet_negatief_getal(std::uint64_t waarde) {
    const auto veld = volgend_veld();
    if (!veld) return false;
    switch (*veld) {
      case Veld::genegeerd:
        return true;
      case Veld::x:
      case Veld::y:
        if (waarde > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
        (*veld == Veld::x ? x_ : y_) = static_cast<std::int32_t>(waarde);
        return true;
      case Veld::breedte:
      case Veld::hoogte:
        if (waarde > std::numeric_limits<std::uint32_t>::max()) return false;
        (*veld == Veld::breedte ? breedte_ : hoogte_) = static_cast<std::uint32_t>(waarde);
        return true;
      case Veld::gemaximaliseerd:
        return false;
    }
    return false;
  }

  bool negatief_getal(std::int64_t waarde) {
    const auto veld = volgend_veld();
    if (!veld) return false;
    if (*veld == Veld::genegeerd) return true;
    if (*veld != Veld::x && *veld != Veld::y) return false;
    if (waarde < std::numeric_limits<std::int32_t>::min()) return false;
    (*veld == Veld::x ? x_ : y_) = static_cast<std::int32_t>(waarde);
    return true;
  }

  bool container_begint(Vorm vorm) {
    if (diepte_ == 0) {
      vorm_ = vorm;
    } else if (volgend_veld() != Veld::genegeerd) {
      return false;  // every field holds a scalar
    }
    ++diepte_;
    return true;
  }

  bool container_eindigt() {
    --diepte_;
    return true;
  }

  std::size_t diepte_ = 0;
  Vorm vorm_ = Vorm::geen;
  std::size_t array_index_ = 0;
  Veld sleutelveld_ = Veld::genegeerd;
  std::unordered_set<std::string> gezien_;

  std::optional<std::int32_t> x_;
  std::optional<std::int32_t> y_;
  std::optional<std::uint32_t> breedte_;
  std::optional<std::uint32_t> hoogte_;
  std::optional<bool> gemaximaliseerd_;
};

template <typename Geheel>
Geheel afgekapt(double waarde) {
  if (std::isnan(waarde)) return 0;
  constexpr Geheel laagste = std::numeric_limits<Geheel>::min();
  constexpr Geheel hoogste = std::numeric_limits<Geheel>::max();
  if (waarde <= static_cast<double>(laagste)) return laagste;
  if (waarde >= static_cast<double>(hoogste)) return hoogste;
  return static_cast<Geheel>(waarde);
}

bool bruikbare_schaal(double schaal) { return std::isfinite(schaal) && schaal > 0; }

// A frame may stick out this far to the left of or above a monitor and still
// count as on it (window shadows and snapped windows do).
constexpr double monitor_marge = 32;

// Stored sizes smaller than this are not applied: the window would be unusably
// small, so the built-in size is kept.
constexpr std::uint32_t min_breedte = 640;
constexpr std::uint32_t min_hoogte = 480;

// A stored size is applied as it is, also when it is larger than the screen
// the window opens on: the user may have made it so on another arrangement of
// monitors. Only a size no desktop can hold is cut: 16384 logical pixels a
// side is beyond any arrangement of monitors there is (three 8K screens side
// by side are 11520 wide) and the largest screen X servers and GPUs set up.
// It also keeps a drawing surface of the whole window, at 4 bytes a pixel, at
// 1 GiB, within the 2^31 bytes that image libraries can address in one
// surface; a window of 32767 pixels a side needs 4 GiB and brought the web
// engine's process down.
constexpr double grootste_maat = 16384;

}  // namespace

std::optional<Vensterstand> lees_vensterstand(std::string_view json_text) {
  // The parser would skip a byte-order mark; a JSON text has none, and a file
  // we wrote never starts with one.
  if (json_text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // The parser also takes a NUL byte for the end of the text and would ignore
  // whatever follows it. JSON has no place for a raw NUL, not even in a string.
  if (json_text.find('\0') != std::string_view::npos) return std::nullopt;
  try {
    StrikteLezer lezer;
    const char* begin = json_text.data();
    if (!json::sax_parse(begin, begin + json_text.size(), &lezer, json::input_format_t::json, true, false)) {
      return std::nullopt;
    }
    return lezer.resultaat();
  } catch (...) {
    // Out of memory on a huge file is the only thing left that can throw.
    return std::nullopt;
  }
}

std::string schrijf_vensterstand(const Vensterstand& stand) {
  std::string tekst = "{\n  \"x\": ";
  tekst += std::to_string(stand.x);
  tekst += ",\n  \"y\": ";
  tekst += std::to_string(stand.y);
  tekst += ",\n  \"breedte\": ";
  tekst += std::to_string(stand.breedte);
  tekst += ",\n  \"hoogte\": ";
  tekst += std::to_string(stand.hoogte);
  tekst += ",\n  \"gemaximaliseerd\": ";
  tekst += stand.gemaximaliseerd ? "true" : "false";
  tekst += "\n}";
  return tekst;
}

std::int32_t naar_logisch_i32(double fysiek, double schaal) {
  return afgekapt<std::int32_t>(std::round(fysiek / schaal));
}

std::uint32_t naar_logisch_u32(double fysiek, double schaal) {
  return afgekapt<std::uint32_t>(std::round(fysiek / schaal));
}

bool positie_op_monitor(const Monitor& monitor, std::int32_t x, std::int32_t y) {
  const double schaal = monitor.schaal;
  if (!bruikbare_schaal(schaal)) return false;
  const double links = monitor.positie.x / schaal;
  const double boven = monitor.positie.y / schaal;
  const double breedte = monitor.grootte.breedte / schaal;
  const double hoogte = monitor.grootte.hoogte / schaal;
  const double lx = x;
  const double ly = y;
  return links - monitor_marge <= lx && boven - monitor_marge <= ly && lx < links + breedte && ly < boven + hoogte;
}

std::optional<Vensterstand> te_bewaren_vensterstand(const VensterWaarneming& waarneming,
                                                    const std::optional<std::string>& bestaande_inhoud) {
  // A failed question counts as "not maximised".
  const bool gemaximaliseerd = waarneming.gemaximaliseerd.value_or(false);
  if (gemaximaliseerd && bestaande_inhoud) {
    if (auto bewaard = lees_vensterstand(*bestaande_inhoud)) {
      bewaard->gemaximaliseerd = true;
      return bewaard;
    }
  }
  if (!waarneming.buitenpositie || !waarneming.binnengrootte || !waarneming.schaal) return std::nullopt;
  // A scale of zero, below zero or not a number would turn every value into
  // 0 or a clamp limit; such a record is worse than the one already stored.
  const double schaal = *waarneming.schaal;
  if (!bruikbare_schaal(schaal)) return std::nullopt;
  return Vensterstand{
      naar_logisch_i32(waarneming.buitenpositie->x, schaal),
      naar_logisch_i32(waarneming.buitenpositie->y, schaal),
      naar_logisch_u32(waarneming.binnengrootte->breedte, schaal),
      naar_logisch_u32(waarneming.binnengrootte->hoogte, schaal),
      gemaximaliseerd,
  };
}

Herstelplan herstel_plan(const std::optional<Vensterstand>& stand,
                         const std::optional<std::vector<Monitor>>& monitors) {
  Herstelplan plan;
  if (!stand) return plan;
  plan.maximaliseren = stand->gemaximaliseerd;
  if (stand->breedte < min_breedte || stand->hoogte < min_hoogte) return plan;
  plan.grootte = LogischeGrootte{std::min(static_cast<double>(stand->breedte), grootste_maat),
                                 std::min(static_cast<double>(stand->hoogte), grootste_maat)};
  if (!monitors) return plan;
  for (const Monitor& monitor : *monitors) {
    if (positie_op_monitor(monitor, stand->x, stand->y)) {
      plan.positie = LogischePositie{static_cast<double>(stand->x), static_cast<double>(stand->y)};
      break;
    }
  }
  return plan;
}

}  // namespace crewdesk
