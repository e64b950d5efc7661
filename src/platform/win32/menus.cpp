/*
 * Builds Win32 menus from a tree of Menupunt and keeps each menu's state in a Menustaat shared by
 * the Win32Menu and every item handle it gives out. Each command entry takes a fresh id from
 * Menuregister, which maps ids to a program choice or an edit message. Program items are also
 * recorded with their parsed shortcut so the accelerator table can be rebuilt after inserts. After
 * bouw, every read or change goes through Berichtlus::voer_uit, so it runs on the loop thread
 * while other callers wait for the result.
 */
#include "platform/win32/menus.hpp"

#include <richedit.h>

#include <vector>

#include "platform/win32/sneltoetsen.hpp"
#include "platform/win32/tekst.hpp"

namespace crewdesk::win32 {

std::optional<WORD> Menuregister::nieuw(Menukeuze keuze) {
  // Ids from 0xF000 are the system menu's (SC_CLOSE and friends).
  if (volgende_ >= 0xEFFF) return std::nullopt;
  // Ids rise and are never reused; once 0xEFFF is reached, nieuw fails and the item is not added.
  const WORD id = volgende_++;
  keuzes_.emplace(id, std::move(keuze));
  return id;
}

const Menukeuze* Menuregister::zoek(WORD opdracht) const {
  const auto it = keuzes_.find(opdracht);
  // std::map keeps this pointer valid while later ids are added.
  return it == keuzes_.end() ? nullptr : &it->second;
}

struct Menupuntinfo {
  std::string id;
  std::wstring sneltoets;  // shown after a tab; empty for none
  std::optional<Sneltoets> toets;
};

// Everything of one menu; the loop thread reads and changes it, handles on
// other threads reach it through the loop.
struct Menustaat {
  Berichtlus& lus;
  Menuregister& register_;
  HMENU menu = nullptr;
  // Only a menu bar gets accelerators and redraws.
  bool balk = false;
  HWND venster = nullptr;
  HACCEL sneltoetsen = nullptr;
  // Holds program items only, keyed by command id. Edit entries, separators and submenus are
  // absent, so punt and doel cannot find them.
  std::map<WORD, Menupuntinfo> punten;

  Menustaat(Berichtlus& l, Menuregister& r) : lus(l), register_(r) {}
  Menustaat(const Menustaat&) = delete;
  Menustaat& operator=(const Menustaat&) = delete;
  ~Menustaat() {
    if (sneltoetsen != nullptr) DestroyAcceleratorTable(sneltoetsen);
    // DestroyMenu also destroys the submenus attached to this menu.
    if (menu != nullptr) DestroyMenu(menu);
  }

  void herteken() const {
    // Redraws only while this bar is the window's current menu.
    if (balk && venster != nullptr && GetMenu(venster) == menu) DrawMenuBar(venster);
  }

  void bouw_sneltoetsen() {
    if (sneltoetsen != nullptr) DestroyAcceleratorTable(sneltoetsen);
    sneltoetsen = nullptr;
    if (!balk) return;
    std::vector<ACCEL> tabel;
    for (const auto& [opdracht, info] : punten) {
      if (!info.toets) continue;
      // One shortcut may yield several ACCEL entries; all are added.
      for (const ACCEL& a : accelerators(*info.toets, opdracht)) tabel.push_back(a);
    }
    if (!tabel.empty()) sneltoetsen = CreateAcceleratorTableW(tabel.data(), static_cast<int>(tabel.size()));
  }
};

namespace {

// '&' marks a mnemonic in a menu text; the program's texts are literal.
std::wstring menutekst(const std::string& tekst) {
  std::wstring uit;
  for (const wchar_t c : breed(tekst)) {
    // Doubling makes the ampersand literal: "Tom & Jerry" becomes "Tom && Jerry", shown with one
    // ampersand and no underline.
    if (c == L'&') uit.push_back(L'&');
    uit.push_back(c);
  }
  return uit;
}

struct Standaardpunt {
  const wchar_t* tekst;
  UINT bericht;
};

// The usual entries of a Windows Edit menu, with their usual keys. The keys
// are only shown: the focused control (an edit field, the web view) handles
// them itself, so they stay out of the accelerator table, which would take
// them away from it.
std::optional<Standaardpunt> standaardpunt(Menusoort soort) {
  switch (soort) {
    case Menusoort::ongedaan_maken: return Standaardpunt{L"&Undo\tCtrl+Z", WM_UNDO};
    case Menusoort::opnieuw_doen: return Standaardpunt{L"&Redo\tCtrl+Y", EM_REDO};
    case Menusoort::knippen: return Standaardpunt{L"Cu&t\tCtrl+X", WM_CUT};
    case Menusoort::kopieren: return Standaardpunt{L"&Copy\tCtrl+C", WM_COPY};
    case Menusoort::plakken: return Standaardpunt{L"&Paste\tCtrl+V", WM_PASTE};
    case Menusoort::alles_selecteren: return Standaardpunt{L"Select &All\tCtrl+A", EM_SETSEL};
    case Menusoort::item:
    case Menusoort::submenu:
    case Menusoort::scheidingslijn: return std::nullopt;
  }
  return std::nullopt;
}

std::wstring volledige_tekst(const std::wstring& tekst, const std::wstring& sneltoets) {
  return sneltoets.empty() ? tekst : tekst + L"\t" + sneltoets;
}

bool voeg_in(Menustaat& staat, HMENU menu, UINT positie, const Menupunt& punt, std::optional<WORD>* opdracht_uit);

bool voeg_boom_in(Menustaat& staat, HMENU menu, const std::vector<Menupunt>& boom) {
  for (const auto& punt : boom) {
    // Passing the current count as the position appends the item. The first failure stops the
    // loop, leaving earlier items in place.
    if (!voeg_in(staat, menu, static_cast<UINT>(GetMenuItemCount(menu)), punt, nullptr)) return false;
  }
  return true;
}

bool voeg_in(Menustaat& staat, HMENU menu, UINT positie, const Menupunt& punt, std::optional<WORD>* opdracht_uit) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  std::wstring tekst;
  switch (punt.soort) {
    case Menusoort::scheidingslijn:
      info.fMask = MIIM_FTYPE;
      info.fType = MFT_SEPARATOR;
      return InsertMenuItemW(menu, positie, TRUE, &info) != 0;
    case Menusoort::submenu: {
      HMENU sub = CreatePopupMenu();
      if (sub == nullptr) return false;
      // Children are filled before the submenu is attached; on failure the submenu is destroyed
      // with them.
      if (!voeg_boom_in(staat, sub, punt.kinderen)) {
        DestroyMenu(sub);
        return false;
      }
      tekst = menutekst(punt.tekst);
      info.fMask = MIIM_STRING | MIIM_SUBMENU;
      info.hSubMenu = sub;
      info.dwTypeData = tekst.data();
      if (InsertMenuItemW(menu, positie, TRUE, &info) == 0) {
        DestroyMenu(sub);
        return false;
      }
      // From here the parent menu owns sub and destroys it with itself.
      return true;
    }
    case Menusoort::item: {
      const auto opdracht = staat.register_.nieuw(Programmakeuze{punt.id});
      if (!opdracht) return false;
      Menupuntinfo p{punt.id, {}, {}};
      if (!punt.sneltoets.empty()) {
        // An accelerator that cannot be read leaves the item without one.
        p.toets = lees_sneltoets(punt.sneltoets);
        // A shortcut is kept only if it parses and yields at least one accelerator; otherwise the
        // item shows no shortcut text.
        if (p.toets && !accelerators(*p.toets, *opdracht).empty()) {
          p.sneltoets = sneltoetstekst(*p.toets);
        } else {
          p.toets.reset();
        }
      }
      tekst = volledige_tekst(menutekst(punt.tekst), p.sneltoets);
      info.fMask = MIIM_STRING | MIIM_ID;
      info.wID = *opdracht;
      info.dwTypeData = tekst.data();
      if (InsertMenuItemW(menu, positie, TRUE, &info) == 0) return false;
      // Recorded only after a successful insert, so punten lists only items actually in the menu.
      staat.punten.emplace(*opdracht, std::move(p));
      // Only program items set this, so voeg_punt_in returns no handle for the other kinds.
      if (opdracht_uit != nullptr) *opdracht_uit = *opdracht;
      return true;
    }
    case Menusoort::ongedaan_maken:
    case Menusoort::opnieuw_doen:
    case Menusoort::knippen:
    case Menusoort::kopieren:
    case Menusoort::plakken:
    case Menusoort::alles_selecteren: {
      const auto standaard = standaardpunt(punt.soort);
      if (!standaard) return false;
      const auto opdracht = staat.register_.nieuw(Bewerkkeuze{standaard->bericht});
      if (!opdracht) return false;
      tekst = standaard->tekst;
      info.fMask = MIIM_STRING | MIIM_ID;
      info.wID = *opdracht;
      info.dwTypeData = tekst.data();
      return InsertMenuItemW(menu, positie, TRUE, &info) != 0;
    }
  }
  return false;
}

class Win32Menupunt final : public platform::Menupunthandvat {
 public:
  Win32Menupunt(std::shared_ptr<Menustaat> staat, WORD opdracht) : staat_(std::move(staat)), opdracht_(opdracht) {}

  bool zet_tekst(const std::string& tekst) override {
    return staat_->lus.voer_uit<bool>(
        [&] {
          const auto it = staat_->punten.find(opdracht_);
          if (it == staat_->punten.end()) return false;
          // Reuses the shortcut text recorded at insert, so renaming keeps it.
          std::wstring t = volledige_tekst(menutekst(tekst), it->second.sneltoets);
          MENUITEMINFOW info{};
          info.cbSize = sizeof(info);
          info.fMask = MIIM_STRING;
          info.dwTypeData = t.data();
          // FALSE addresses the item by command id, not by position.
          if (SetMenuItemInfoW(staat_->menu, opdracht_, FALSE, &info) == 0) return false;
          staat_->herteken();
          return true;
        },
        false);
  }

  bool zet_ingeschakeld(bool ingeschakeld) override {
    return staat_->lus.voer_uit<bool>(
        [&] {
          if (!staat_->punten.contains(opdracht_)) return false;
          const UINT stand = MF_BYCOMMAND | (ingeschakeld ? static_cast<UINT>(MF_ENABLED) : static_cast<UINT>(MF_GRAYED));
          // EnableMenuItem returns -1 when no item has that id.
          if (EnableMenuItem(staat_->menu, opdracht_, stand) == -1) {
            return false;
          }
          staat_->herteken();
          return true;
        },
        false);
  }

 private:
  // The shared state outlives the Win32Menu for as long as any handle holds it.
  std::shared_ptr<Menustaat> staat_;
  WORD opdracht_;
};

}  // namespace

Win32Menu::Win32Menu(std::shared_ptr<Menustaat> staat) : staat_(std::move(staat)) {}

Win32Menu::~Win32Menu() {
  // The menu is destroyed on the loop thread, which may be showing it.
  auto staat = std::move(staat_);
  // The copy rides in an empty task, so if it is the last reference, ~Menustaat runs on the loop
  // thread after the task. If the loop has stopped, post refuses and the copy is released here.
  if (!staat->lus.is_lus()) staat->lus.post([staat] {});
}

std::shared_ptr<Win32Menu> Win32Menu::bouw(Berichtlus& lus, Menuregister& register_, const std::vector<Menupunt>& boom,
                                           bool balk) {
  // Built directly on the calling thread, since no other thread can reach this state yet.
  auto staat = std::make_shared<Menustaat>(lus, register_);
  staat->balk = balk;
  staat->menu = balk ? CreateMenu() : CreatePopupMenu();
  // On failure the partial state is dropped here, and its destructor destroys the menu.
  if (staat->menu == nullptr || !voeg_boom_in(*staat, staat->menu, boom)) return nullptr;
  // Built once, after the whole tree is in.
  staat->bouw_sneltoetsen();
  return std::make_shared<Win32Menu>(std::move(staat));
}

std::shared_ptr<platform::Menupunthandvat> Win32Menu::punt(const std::string& id) {
  return staat_->lus.voer_uit<std::shared_ptr<platform::Menupunthandvat>>(
      [&]() -> std::shared_ptr<platform::Menupunthandvat> {
        for (const auto& [opdracht, info] : staat_->punten) {
          // With duplicate ids, the item with the lowest command id wins, as the map is ordered.
          if (info.id == id) return std::make_shared<Win32Menupunt>(staat_, opdracht);
        }
        return nullptr;
      },
      nullptr);
}

std::shared_ptr<platform::Menupunthandvat> Win32Menu::voeg_punt_in(std::size_t positie, const Menupunt& punt) {
  return staat_->lus.voer_uit<std::shared_ptr<platform::Menupunthandvat>>(
      [&]() -> std::shared_ptr<platform::Menupunthandvat> {
        const int aantal = GetMenuItemCount(staat_->menu);
        // For a menu of 3 items, positions 0 to 3 are accepted; 3 appends.
        if (aantal < 0 || positie > static_cast<std::size_t>(aantal)) return nullptr;
        std::optional<WORD> opdracht;
        if (!voeg_in(*staat_, staat_->menu, static_cast<UINT>(positie), punt, &opdracht)) return nullptr;
        // Rebuilt after every insert, since the new item may carry a shortcut.
        staat_->bouw_sneltoetsen();
        staat_->herteken();
        // Separators, submenus and edit entries are inserted but get no handle.
        if (!opdracht) return nullptr;
        return std::make_shared<Win32Menupunt>(staat_, *opdracht);
      },
      nullptr);
}

bool Win32Menu::voeg_scheiding_in(std::size_t positie) {
  return staat_->lus.voer_uit<bool>(
      [&] {
        const int aantal = GetMenuItemCount(staat_->menu);
        if (aantal < 0 || positie > static_cast<std::size_t>(aantal)) return false;
        if (!voeg_in(*staat_, staat_->menu, static_cast<UINT>(positie), Menupunt{Menusoort::scheidingslijn, {}, {}, {}, {}},
                     nullptr)) {
          return false;
        }
        staat_->herteken();
        return true;
      },
      false);
}

std::optional<Win32Menu::Doel> Win32Menu::doel(const std::string& id) {
  return staat_->lus.voer_uit<std::optional<Doel>>(
      [&]() -> std::optional<Doel> {
        // There is no target until koppel has attached a window.
        if (staat_->venster == nullptr) return std::nullopt;
        for (const auto& [opdracht, info] : staat_->punten) {
          if (info.id == id) return Doel{staat_->venster, opdracht};
        }
        return std::nullopt;
      },
      std::nullopt);
}

HMENU Win32Menu::menu() const { return staat_->menu; }
HACCEL Win32Menu::sneltoetsen() const { return staat_->sneltoetsen; }
// herteken redraws, and doel answers, only once a window is attached here.
void Win32Menu::koppel(HWND venster) { staat_->venster = venster; }
HWND Win32Menu::gekoppeld() const { return staat_->venster; }

}  // namespace crewdesk::win32
