// The tray icon of the Linux backend: a StatusNotifierItem of our own on the
// session bus, with its menu exported over com.canonical.dbusmenu.
//
// We do not use AppIndicator: its item has no Activate method and no ToolTip
// property, so a left click on the icon would never reach the program. Our own
// item answers Activate (the left click), serves the tooltip, and registers
// with org.kde.StatusNotifierWatcher whenever one is (or later becomes) present.
//
// Threads: the tray lives on the event-loop thread of `UiDraad` (the default
// GLib main context). Every public call, and every call on the menu handles,
// may be made from any thread: the work is carried out on the loop thread and
// the caller waits for its answer. The handlers are called on the loop thread.
// The `UiDraad` must outlive the tray and every handle it gave out; a handle
// that outlives the tray answers "failed".
//
// Without a session bus, or without a tray host, the tray is still made and its
// menu still works; it is simply not shown (`getoond()` is false).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/gtk/ui_draad.hpp"
#include "platform/platform.hpp"

namespace crewdesk::gtk {

struct SysteemvakToestand;

class Systeemvak {
 public:
  // The tray icon with the options' image, tooltip and menu. `menu_gekozen`
  // gets the id of every chosen menu item; the options' `linksklik` runs on a
  // left click on the icon. Nothing when the image is unusable (no size, or
  // not 4 bytes a pixel).
  static std::unique_ptr<Systeemvak> maak(const platform::Systeemvakopties& opties,
                                          std::function<void(const std::string& id)> menu_gekozen,
                                          const UiDraad& ui);

  // Leaves the bus (name, objects, watcher) on the loop thread.
  ~Systeemvak();
  Systeemvak(const Systeemvak&) = delete;
  Systeemvak& operator=(const Systeemvak&) = delete;

  // The tray menu: insert items and separators, find items by id.
  std::shared_ptr<platform::Menuhandvat> menu() const { return menu_; }
  // Sets the tooltip and tells the tray host (NewToolTip).
  bool zet_tooltip(const std::string& tekst);
  // A StatusNotifierWatcher with a tray host is on the bus and took our registration.
  bool getoond() const;
  // The bus name of the item ("org.kde.StatusNotifierItem-<pid>-<n>").
  const std::string& busnaam() const { return busnaam_; }

 private:
  Systeemvak(std::shared_ptr<SysteemvakToestand> toestand, const UiDraad& ui);

  std::shared_ptr<SysteemvakToestand> toestand_;
  std::shared_ptr<platform::Menuhandvat> menu_;
  const UiDraad* ui_;
  std::string busnaam_;
};

}  // namespace crewdesk::gtk
