// The menu bar of the main window and the tray menu as plain trees. The
// platform layer turns a tree into native menus; keeping the tree as data
// lets the layout, ids and texts be checked without a display.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/waarden.hpp"
#include "ui/teksten.hpp"

namespace crewdesk {

namespace menu_id {
inline constexpr std::string_view afdrukken = "print";
inline constexpr std::string_view afsluiten = "quit";
inline constexpr std::string_view vernieuwen = "reload";
inline constexpr std::string_view inzoomen = "zoom-in";
inline constexpr std::string_view uitzoomen = "zoom-out";
inline constexpr std::string_view werkelijke_grootte = "zoom-reset";
inline constexpr std::string_view volledig_scherm = "fullscreen";
inline constexpr std::string_view controleren = "check-update";
inline constexpr std::string_view over = "about";
inline constexpr std::string_view bijwerken = "install-update";
// The tray's own ids: every menu event reaches every menu handler, so the
// tray items must not share ids with the menu bar.
inline constexpr std::string_view openen = "open";
inline constexpr std::string_view afsluiten_systeemvak = "quit-tray";
inline constexpr std::string_view bijwerken_systeemvak = "install-update-tray";
}  // namespace menu_id

// The tray icon's identifier.
inline constexpr std::string_view systeemvak_id = "main-tray";

// File, Edit, View and Help, and — only when an update text is given — the
// top-level update entry after Help.
std::vector<Menupunt> menubalk_boom(const Teksten& t, std::optional<std::string_view> update_tekst);

// The tray menu in its normal form: "open", "quit-tray".
std::vector<Menupunt> systeemvak_boom(const Teksten& t);

// The tray's update entry; it goes on top of the tray menu with a separator under it.
Menupunt systeemvak_updatepunt(std::string_view update_tekst);

}  // namespace crewdesk
