/*
 * Keeps one tray icon with Shell_NotifyIconW. maak stores the loop window, callback message, id,
 * icon, tooltip, menu and left-click handler, then adds the icon through voeg_opnieuw_toe, which
 * can also be called again later. Every later call finds the icon by the loop window and id that
 * basis fills in, and the destructor removes it. verwerk turns a callback from the shell into a
 * call to the left-click handler or into the command id chosen in the pop-up menu.
 */
#include "platform/win32/systeemvak.hpp"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/tekst.hpp"

namespace crewdesk::win32 {

// The shell knows an icon by its window and id together, so each call starts here; with these two
// fields NIM_MODIFY and NIM_DELETE reach the icon that NIM_ADD made.
NOTIFYICONDATAW Systeemvak::basis() const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = lusvenster_;
  data.uID = nummer_;
  return data;
}

std::unique_ptr<Systeemvak> Systeemvak::maak(HWND lusvenster, UINT bericht, UINT nummer, Icoon icoon,
                                             const std::string& tooltip, std::shared_ptr<Win32Menu> menu,
                                             std::function<void()> linksklik) {
  std::unique_ptr<Systeemvak> vak(new Systeemvak());
  vak->lusvenster_ = lusvenster;
  vak->bericht_ = bericht;
  vak->nummer_ = nummer;
  vak->icoon_ = std::move(icoon);
  vak->tooltip_ = breed(tooltip);
  vak->menu_ = std::move(menu);
  vak->linksklik_ = std::move(linksklik);
  if (!vak->voeg_opnieuw_toe()) return nullptr;
  return vak;
}

bool Systeemvak::voeg_opnieuw_toe() {
  NOTIFYICONDATAW data = basis();
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = bericht_;
  data.hIcon = icoon_.get();
  kopieer_naar_veld(data.szTip, tooltip_);
  // getoond_ records whether the shell took the icon, so getoond() stays false after a refused
  // add.
  getoond_ = Shell_NotifyIconW(NIM_ADD, &data) != 0;
  if (!getoond_) return false;
  // Version 4 is asked for only after a successful add; verwerk reads callbacks in that format,
  // with the event in LOWORD(l), the anchor point in w, and WM_CONTEXTMENU for the menu.
  data.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &data);
  return true;
}

Systeemvak::~Systeemvak() {
  NOTIFYICONDATAW data = basis();
  Shell_NotifyIconW(NIM_DELETE, &data);
}

bool Systeemvak::zet_tooltip(const std::string& tekst) {
  tooltip_ = breed(tekst);
  NOTIFYICONDATAW data = basis();
  data.uFlags = NIF_TIP | NIF_SHOWTIP;
  // The shell's field holds 127 units; a longer text is cut, never inside
  // a character.
  kopieer_naar_veld(data.szTip, tooltip_);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != 0;
}

bool Systeemvak::toon_ballon(const std::string& titel, const std::string& tekst) {
  NOTIFYICONDATAW data = basis();
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = NIIF_INFO;
  kopieer_naar_veld(data.szInfoTitle, breed(titel));
  // An empty text would remove a balloon instead of showing one.
  const std::wstring inhoud = tekst.empty() ? std::wstring(L" ") : breed(tekst);
  kopieer_naar_veld(data.szInfo, inhoud);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != 0;
}

std::optional<WORD> Systeemvak::verwerk(WPARAM w, LPARAM l) {
  switch (LOWORD(l)) {
    case WM_LBUTTONUP:
      if (linksklik_) linksklik_();
      return std::nullopt;
    case WM_CONTEXTMENU: {
      if (!menu_) return std::nullopt;
      // The menu closes when the user clicks elsewhere only if its owner is
      // the foreground window; the empty message after it makes a second
      // opening work (the documented pair for tray menus).
      SetForegroundWindow(lusvenster_);
      // The anchor coordinates are signed 16-bit values, so a point on a monitor left of or above
      // the primary one stays negative: 0xFF9C becomes -100.
      const int x = static_cast<short>(LOWORD(w));
      const int y = static_cast<short>(HIWORD(w));
      // With TPM_RETURNCMD and TPM_NONOTIFY the chosen id comes back as the return value, and no
      // WM_COMMAND is sent to the loop window; the alignment follows the system's menu drop
      // setting.
      const UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON |
                         (GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
      const BOOL keuze = TrackPopupMenuEx(menu_->menu(), flags, x, y, lusvenster_, nullptr);
      PostMessageW(lusvenster_, WM_NULL, 0, 0);
      // 0 means the menu closed with no choice.
      if (keuze <= 0) return std::nullopt;
      return static_cast<WORD>(keuze);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace crewdesk::win32
