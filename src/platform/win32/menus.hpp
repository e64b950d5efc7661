// Native menus from the interface's Menupunt trees: the menu bar of a window
// (with its accelerator table) and the tray's pop-up menu, and the handles
// that change them later from any thread.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/platform.hpp"
#include "platform/win32/berichtlus.hpp"

namespace crewdesk::win32 {

// What a command id stands for: an item of the program (its id), or one of
// the standard editing entries, which send their message to the control that
// has the keyboard focus.
struct Programmakeuze {
  std::string id;
};
struct Bewerkkeuze {
  UINT bericht;
};
using Menukeuze = std::variant<Programmakeuze, Bewerkkeuze>;

// Command ids of every menu of the process. Loop thread only.
class Menuregister {
 public:
  // A fresh id, or nothing once the 16-bit range of menu commands is used up.
  std::optional<WORD> nieuw(Menukeuze keuze);
  const Menukeuze* zoek(WORD opdracht) const;

 private:
  std::map<WORD, Menukeuze> keuzes_;
  WORD volgende_ = 0x1000;
};

struct Menustaat;

class Win32Menu final : public platform::Menuhandvat {
 public:
  // Builds the tree; nothing when an item cannot be made. `balk`: a menu
  // bar (CreateMenu) with accelerators, else a pop-up menu.
  static std::shared_ptr<Win32Menu> bouw(Berichtlus& lus, Menuregister& register_, const std::vector<Menupunt>& boom,
                                         bool balk);
  ~Win32Menu() override;

  std::shared_ptr<platform::Menupunthandvat> punt(const std::string& id) override;
  std::shared_ptr<platform::Menupunthandvat> voeg_punt_in(std::size_t positie, const Menupunt& punt) override;
  bool voeg_scheiding_in(std::size_t positie) override;

  // Where choosing the item with this id sends its command: the window that
  // shows this bar and the item's command id (a WM_COMMAND from the menu, as
  // the window receives it). Nothing for an unknown id or a bar no window
  // shows. From any thread.
  struct Doel {
    HWND venster;
    WORD opdracht;
  };
  std::optional<Doel> doel(const std::string& id);

  // Loop thread only.
  HMENU menu() const;
  HACCEL sneltoetsen() const;
  // The window that shows this bar (redrawn after a change), or none.
  void koppel(HWND venster);
  HWND gekoppeld() const;

  explicit Win32Menu(std::shared_ptr<Menustaat> staat);

 private:
  std::shared_ptr<Menustaat> staat_;
};

}  // namespace crewdesk::win32
