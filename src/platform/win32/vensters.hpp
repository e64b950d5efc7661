// The program's top-level windows: built from Vensteropties, sized in
// logical units times the monitor's scale, and reporting moves, resizes and
// close requests. Loop thread only; the platform looks windows up by label.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/win32/icoon.hpp"
#include "platform/win32/menus.hpp"
#include "platform/win32/webview2.hpp"

namespace crewdesk::win32 {

struct Vensterkoppelingen {
  // A window event; close requests may be cancelled by the handler.
  std::function<void(const std::string& label, platform::Venstergebeurtenis&)> gebeurtenis;
  // A menu command or accelerator of the window.
  std::function<void(WORD opdracht)> menukeuze;
  // The window is gone (after WM_DESTROY); the platform forgets it.
  std::function<void(const std::string& label)> weg;
};

class Venster {
 public:
  // Registers the window class (the application id) once per process.
  static bool registreer_klasse(const std::wstring& klasse, HICON groot, HICON klein);
  static std::unique_ptr<Venster> maak(const std::wstring& klasse, const platform::Vensteropties& opties,
                                       Vensterkoppelingen koppelingen);
  ~Venster();
  Venster(const Venster&) = delete;
  Venster& operator=(const Venster&) = delete;

  HWND hwnd() const { return hwnd_; }
  const std::string& label() const { return label_; }
  Webview2Weergave* weergave() const { return weergave_.get(); }
  void zet_weergave(std::unique_ptr<Webview2Weergave> weergave);

  bool toon();
  bool verberg();
  bool focus();
  bool herstel_minimalisatie();
  bool minimaliseer();
  bool maximaliseer();
  bool sluit();
  bool zet_volledig_scherm(bool aan);
  bool zet_titel(const std::string& titel);
  bool zet_binnengrootte(LogischeGrootte grootte);
  bool zet_buitenpositie(LogischePositie positie);
  bool zet_menubalk(std::shared_ptr<Win32Menu> balk);
  HACCEL sneltoetsen() const;

  bool is_zichtbaar() const;
  bool is_gemaximaliseerd() const;
  bool is_volledig_scherm() const { return volledig_.has_value(); }
  FysiekePositie buitenpositie() const;
  FysiekeGrootte binnengrootte() const;
  double schaal() const;

 private:
  Venster() = default;
  static LRESULT CALLBACK venster_proc(HWND hwnd, UINT bericht, WPARAM w, LPARAM l);
  LRESULT verwerk(UINT bericht, WPARAM w, LPARAM l);
  void meld(platform::Gebeurtenis soort);
  // The window rectangle for a client area of this physical size.
  SIZE buitenmaat(int breedte, int hoogte, bool met_menu) const;

  struct VolledigScherm {
    LONG_PTR stijl;
    WINDOWPLACEMENT plaats;
  };

  HWND hwnd_ = nullptr;
  std::string label_;
  Vensterkoppelingen koppelingen_;
  std::optional<LogischeGrootte> min_binnengrootte_;
  bool sluitbaar_ = true;
  bool klaar_ = false;  // events are reported once the window is built
  bool maximaliseren_bij_tonen_ = false;
  HBRUSH achtergrond_ = nullptr;
  std::shared_ptr<Win32Menu> menubalk_;
  std::optional<VolledigScherm> volledig_;
  std::unique_ptr<Webview2Weergave> weergave_;
};

// Every monitor: the whole monitor in physical pixels and its scale.
std::vector<Monitor> alle_monitoren();

}  // namespace crewdesk::win32
