// The tray icon: Shell_NotifyIconW, version 4 callbacks to the loop window,
// its pop-up menu on a right click, a left click to the program, and
// balloon notifications through it. Loop thread only.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.hpp"
#include "platform/win32/icoon.hpp"
#include "platform/win32/menus.hpp"

namespace crewdesk::win32 {

class Systeemvak {
 public:
  // `bericht`: the loop window's callback message; `nummer`: the icon's id
  // with the shell. Nothing when the shell refuses the icon.
  static std::unique_ptr<Systeemvak> maak(HWND lusvenster, UINT bericht, UINT nummer, Icoon icoon,
                                          const std::string& tooltip, std::shared_ptr<Win32Menu> menu,
                                          std::function<void()> linksklik);
  ~Systeemvak();
  Systeemvak(const Systeemvak&) = delete;
  Systeemvak& operator=(const Systeemvak&) = delete;

  UINT nummer() const { return nummer_; }
  std::shared_ptr<Win32Menu> menu() const { return menu_; }
  bool zet_tooltip(const std::string& tekst);
  bool toon_ballon(const std::string& titel, const std::string& tekst);
  // After the taskbar was made again (explorer restarted): the icon anew.
  bool voeg_opnieuw_toe();
  bool getoond() const { return getoond_; }

  // A callback for this icon (version 4: the event in LOWORD(l), the
  // anchor point in w). The chosen menu command, if any, is returned.
  std::optional<WORD> verwerk(WPARAM w, LPARAM l);

 private:
  Systeemvak() = default;
  NOTIFYICONDATAW basis() const;

  HWND lusvenster_ = nullptr;
  UINT bericht_ = 0;
  UINT nummer_ = 0;
  Icoon icoon_;
  std::wstring tooltip_;
  std::shared_ptr<Win32Menu> menu_;
  std::function<void()> linksklik_;
  bool getoond_ = false;
};

}  // namespace crewdesk::win32
