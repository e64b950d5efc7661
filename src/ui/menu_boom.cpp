/*
 * Builds the menus as plain Menupunt trees from a text record. Local helpers make command items
 * (id, text and optional shortcut), entries marked only by their kind, and submenus holding
 * children. The public functions assemble fixed layouts from them; the only variable part is the
 * optional update entry on the bar.
 */
#include "ui/menu_boom.hpp"

namespace crewdesk {

namespace {

// Each view is copied into an owned string, so the tree never refers to the caller's buffers. An
// empty shortcut means the item has none.
Menupunt item(std::string_view id, std::string_view tekst, std::string_view sneltoets = {}) {
  return {.soort = Menusoort::item, .id = std::string(id), .tekst = std::string(tekst),
          .sneltoets = std::string(sneltoets), .kinderen = {}};
}

// Id, text and shortcut stay empty, so every separator and standard edit entry shares the empty id
// and differs only by its kind.
Menupunt soort(Menusoort s) { return {.soort = s, .id = {}, .tekst = {}, .sneltoets = {}, .kinderen = {}}; }

Menupunt submenu(std::string_view tekst, std::vector<Menupunt> kinderen) {
  return {.soort = Menusoort::submenu, .id = {}, .tekst = std::string(tekst), .sneltoets = {},
          .kinderen = std::move(kinderen)};
}


}  // namespace

// The order of the vector is the order of the bar. The update entry, when present, is a plain item
// at the top level, not a submenu.
std::vector<Menupunt> menubalk_boom(const Teksten& t, std::optional<std::string_view> update_tekst) {
  std::vector<Menupunt> balk{
      submenu(t.menu_bestand, {item(menu_id::afdrukken, t.menu_afdrukken, "CmdOrCtrl+P"),
                               item(menu_id::afsluiten, t.menu_afsluiten, "CmdOrCtrl+Q")}),
      submenu(t.menu_bewerken, {soort(Menusoort::ongedaan_maken), soort(Menusoort::opnieuw_doen),
                                soort(Menusoort::scheidingslijn), soort(Menusoort::knippen),
                                soort(Menusoort::kopieren), soort(Menusoort::plakken),
                                soort(Menusoort::alles_selecteren)}),
      submenu(t.menu_beeld, {item(menu_id::vernieuwen, t.menu_vernieuwen, "CmdOrCtrl+R"),
                             soort(Menusoort::scheidingslijn),
                             item(menu_id::inzoomen, t.menu_inzoomen, "CmdOrCtrl+Plus"),
                             item(menu_id::uitzoomen, t.menu_uitzoomen, "CmdOrCtrl+-"),
                             item(menu_id::werkelijke_grootte, t.menu_werkelijke_grootte, "CmdOrCtrl+0"),
                             soort(Menusoort::scheidingslijn),
                             item(menu_id::volledig_scherm, t.menu_volledig_scherm, "F11")}),
      submenu(t.menu_help, {item(menu_id::controleren, t.menu_controleren), soort(Menusoort::scheidingslijn),
                            item(menu_id::over, t.menu_over)}),
  };
  // Only nullopt leaves the bar at four entries; an empty string view still adds an update item
  // with an empty text.
  if (update_tekst) balk.push_back(item(menu_id::bijwerken, *update_tekst));
  return balk;
}

std::vector<Menupunt> systeemvak_boom(const Teksten& t) {
  // Quit reuses the bar's text but takes the tray's own id.
  return {item(menu_id::openen, t.menu_openen), item(menu_id::afsluiten_systeemvak, t.menu_afsluiten)};
}

Menupunt systeemvak_updatepunt(std::string_view update_tekst) {
  // Returns the entry alone; putting it on top of the tray menu with a separator is up to the
  // caller.
  return item(menu_id::bijwerken_systeemvak, update_tekst);
}


}  // namespace crewdesk
