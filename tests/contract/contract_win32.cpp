// The contract on the Win32 backend, under Wine in a desktop of its own
// (tools/wine/run.sh: Xvfb and a window manager). The user's actions arrive
// as the window messages the desktop would send: a move or resize through
// SetWindowPos, the close button as WM_SYSCOMMAND SC_CLOSE, a chosen menu
// item as the menu's WM_COMMAND.
//
// This build has no WebView2 binding, and the backend refuses to start with
// windows when it cannot have a web view. The contract is about the windows,
// not their pages: here the environment exists and gives no view, so every
// window is as a window made without a web view (no content; the calls that
// need a page answer false).
#include <windows.h>

#include "contract.hpp"
#include "platform/win32/menus.hpp"
#include "platform/win32/win32_platform.hpp"

namespace crewdesk::contract {

namespace {

using win32::Win32Platform;

class ZonderWeergaven final : public win32::Webview2Omgeving {
 public:
  std::unique_ptr<win32::Webview2Weergave> maak(HWND, const platform::Vensteropties&,
                                                const platform::Registraties&) override {
    return nullptr;
  }
};

Win32Platform& win32_van(platform::Platform& p) { return dynamic_cast<Win32Platform&>(p); }

// The user acts on what is on screen: the window's handle once it is shown.
HWND zichtbaar_venster(platform::Platform& p, const std::string& label) {
  const auto einde = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    HWND hwnd = win32_van(p).venster_hwnd(label);
    if (hwnd == nullptr) return nullptr;
    if (IsWindowVisible(hwnd) != 0) return hwnd;
    if (std::chrono::steady_clock::now() > einde) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

Backend win32_backend() {
  Backend b;
  b.naam = "Win32";
  b.maak = [] {
    return std::make_unique<Win32Platform>([](const std::wstring&) -> win32::Webview2Uitkomst {
      return std::make_unique<ZonderWeergaven>();
    });
  };
  b.gebruiker = [](platform::Platform& p, const std::string& label, platform::Gebeurtenis soort) {
    HWND hwnd = zichtbaar_venster(p, label);
    if (hwnd == nullptr) return false;
    RECT r{};
    if (GetWindowRect(hwnd, &r) == 0) return false;
    constexpr UINT stil = SWP_NOZORDER | SWP_NOACTIVATE;
    switch (soort) {
      case platform::Gebeurtenis::verplaatst:
        return SetWindowPos(hwnd, nullptr, r.left + 25, r.top + 15, 0, 0, stil | SWP_NOSIZE) != 0;
      case platform::Gebeurtenis::vergroot:
        return SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left + 40, r.bottom - r.top + 30, stil | SWP_NOMOVE) != 0;
      case platform::Gebeurtenis::sluitverzoek:
        // What the close button and Alt+F4 send.
        return PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0) != 0;
    }
    return false;
  };
  b.kies_menupunt = [](platform::Platform&, platform::Menuhandvat& menu, const std::string& id) {
    auto* balk = dynamic_cast<win32::Win32Menu*>(&menu);
    if (balk == nullptr) return false;
    const auto doel = balk->doel(id);
    if (!doel) return false;
    // A menu's command: notification code 0, no control handle.
    return PostMessageW(doel->venster, WM_COMMAND, MAKEWPARAM(doel->opdracht, 0), 0) != 0;
  };
  b.argv_schrijver = CREWDESK_CONTRACT_ARGV_SCHRIJVER;
  return b;
}

}  // namespace

CREWDESK_CONTRACT_BACKEND(Win32, win32_backend);

}  // namespace crewdesk::contract
