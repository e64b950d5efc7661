// The plain values the program and every platform backend share: geometry,
// colour, images, menu trees and their accelerators, and what a web view
// reports about who asked for something and why a load or a process ended.
// Standard library only, so that a backend needs nothing of the program to
// speak to it, and the program nothing of a toolkit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crewdesk {

// ---- Geometry ------------------------------------------------------------------
// Physical values are what the platform reports (device pixels); logical values
// are physical divided by the scale factor, and are what the program stores and sets.

struct LogischePositie {
  double x = 0;
  double y = 0;
  friend bool operator==(const LogischePositie&, const LogischePositie&) = default;
};

struct LogischeGrootte {
  double breedte = 0;
  double hoogte = 0;
  friend bool operator==(const LogischeGrootte&, const LogischeGrootte&) = default;
};

struct FysiekePositie {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const FysiekePositie&, const FysiekePositie&) = default;
};

struct FysiekeGrootte {
  std::uint32_t breedte = 0;
  std::uint32_t hoogte = 0;
  friend bool operator==(const FysiekeGrootte&, const FysiekeGrootte&) = default;
};

// A monitor as the platform reports it: the whole monitor (not its work
// area) in physical pixels, and its scale factor.
struct Monitor {
  FysiekePositie positie;
  FysiekeGrootte grootte;
  double schaal = 1.0;
};

// ---- Colour and images ---------------------------------------------------------

struct Rgba {
  std::uint8_t r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Afbeelding {
  int breedte = 0;
  int hoogte = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
};

// ---- Menus ---------------------------------------------------------------------

enum class Menusoort {
  item,
  submenu,
  scheidingslijn,
  // The toolkit's own editing entries: their labels and shortcuts are the
  // toolkit's, and they act on the focused web content.
  ongedaan_maken,
  opnieuw_doen,
  knippen,
  kopieren,
  plakken,
  alles_selecteren,
};

struct Menupunt {
  Menusoort soort = Menusoort::item;
  std::string id;         // items only
  std::string tekst;      // items and submenus
  std::string sneltoets;  // accelerator text such as "CmdOrCtrl+P"; empty for none
  std::vector<Menupunt> kinderen;

  friend bool operator==(const Menupunt&, const Menupunt&) = default;
};

// An accelerator such as "CmdOrCtrl+Plus", "CmdOrCtrl+-" or "F11".
struct Sneltoets {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  std::string toets;  // "P", "Plus", "-", "0", "F11", …

  friend bool operator==(const Sneltoets&, const Sneltoets&) = default;
};

// Nothing when the text cannot be read; the item is then made without a shortcut.
std::optional<Sneltoets> lees_sneltoets(std::string_view tekst);

// ---- What a web view reports ----------------------------------------------------

// Who asked, as far as the web view can tell.
struct Aanvrager {
  // The address of the window's top-level document, when that document itself
  // asked; nothing when a frame asked or the web view cannot tell.
  std::optional<std::string> hoofddocument;
  // The user gesture (a click, a key) the request was made under, numbered
  // from 1 upwards in the order the gestures came; nothing without one.
  std::optional<std::uint64_t> gebaar;
  friend bool operator==(const Aanvrager&, const Aanvrager&) = default;
};

// A failed main-frame load as the engine names it: the error's domain (a
// GLib error quark's name, such as "g-io-error-quark") and its code.
struct Laadfout {
  std::string domein;
  int code = 0;
};

// Why a web process ended.
enum class Proceseinde { gecrasht, geheugenlimiet, beeindigd };

// What the offline card needs besides the start page: the language, the
// attempt number and the address to return to.
struct Offlinekaart {
  std::string taal;
  unsigned poging = 0;
  std::string terug_url;
  friend bool operator==(const Offlinekaart&, const Offlinekaart&) = default;
};

}  // namespace crewdesk
