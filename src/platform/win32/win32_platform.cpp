#include "platform/win32/win32_platform.hpp"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <cstdlib>
#include <thread>
#include <utility>

#include "platform/win32/bureaublad.hpp"
#include "platform/win32/enkele_instantie.hpp"
#include "platform/win32/tekst.hpp"

namespace crewdesk::win32 {

namespace {

// The tray icons' callback message to the loop window.
constexpr UINT systeemvak_bericht = WM_APP + 1;

}  // namespace

Win32Platform::Win32Platform() : Win32Platform(&maak_webview2_omgeving) {}
Win32Platform::Win32Platform(Webview2Bron webview2_bron) : webview2_bron_(std::move(webview2_bron)) {}

// The process ends with the loop; worker threads may still wait on the
// network, so nothing here waits for them.
Win32Platform::~Win32Platform() {
  if (com_) CoUninitialize();
}

platform::Bouwuitkomst Win32Platform::bouw(const platform::Appgegevens& gegevens, platform::Registraties registraties) {
  registraties_ = std::move(registraties);
  klasse_ = breed(gegevens.app_id);
  productnaam_ = breed(gegevens.productnaam);
  icoon_ = gegevens.icoon;
  if (klasse_.empty()) return platform::Bouwfout{"the application id is empty"};

  // The manifest says so already; a program without it still gets
  // physical pixels everywhere.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  // The taskbar list and the shell's opener are COM objects of this thread.
  com_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  // The loop window's class and title identify this application to a later start.
  const std::wstring lusklasse = klasse_ + L".lus";
  auto instantie = neem_instantie(klasse_, lusklasse, klasse_);
  if (std::holds_alternative<TweedeInstantie>(instantie)) return platform::Doorgestuurd{};
  if (const auto* fout = std::get_if<InstantieFout>(&instantie)) return platform::Bouwfout{fout->melding};
  instantie_ = std::get<EersteInstantie>(instantie).mutex;

  venstericoon_groot_ = icoon_van_grootte(GetSystemMetrics(SM_CXICON));
  venstericoon_klein_ = icoon_van_grootte(GetSystemMetrics(SM_CXSMICON));
  if (!Venster::registreer_klasse(klasse_, venstericoon_groot_.get(), venstericoon_klein_.get())) {
    return platform::Bouwfout{"the window class could not be registered"};
  }
  systeemvakbericht_ = systeemvak_bericht;
  taakbalk_gemaakt_ = RegisterWindowMessageW(L"TaskbarCreated");
  if (!lus_.maak(lusklasse, klasse_,
                 [this](HWND venster, UINT bericht, WPARAM w, LPARAM l) { return lusbericht(venster, bericht, w, l); })) {
    return platform::Bouwfout{"the event loop's window could not be made"};
  }

  // The windows to build when the loop runs show pages, so they need the
  // web view's environment now: without it the program cannot work.
  if (!gegevens.vensters.empty()) {
    std::wstring gebruikersmap;
    if (const auto roaming = roaming_map()) gebruikersmap = (*roaming / klasse_ / L"WebView2").wstring();
    auto omgeving = webview2_bron_ ? webview2_bron_(gebruikersmap)
                                   : Webview2Uitkomst{std::string("the WebView2 runtime has no source")};
    if (auto* fout = std::get_if<std::string>(&omgeving)) return platform::Bouwfout{*fout};
    webview_ = std::move(std::get<std::unique_ptr<Webview2Omgeving>>(omgeving));
  }
  startvensters_ = gegevens.vensters;
  return platform::Gebouwd{};
}

int Win32Platform::draai() {
  // When the loop is ready: the windows of the application, then the setup.
  lus_.post([this] {
    for (const auto& opties : startvensters_) bouw_venster(opties);
    if (registraties_.setup && registraties_.setup()) {
      exit_code_ = 1;
      PostQuitMessage(1);
    }
  });
  MSG bericht{};
  while (GetMessageW(&bericht, nullptr, 0, 0) > 0) {
    // The accelerators of the menu bar of the window the message is for.
    if (HWND boven = bericht.hwnd != nullptr ? GetAncestor(bericht.hwnd, GA_ROOT) : nullptr; boven != nullptr) {
      HACCEL tabel = nullptr;
      for (const auto& [label, venster] : vensters_) {
        if (venster->hwnd() == boven) tabel = venster->sneltoetsen();
      }
      if (tabel != nullptr && TranslateAcceleratorW(boven, tabel, &bericht) != 0) continue;
    }
    TranslateMessage(&bericht);
    DispatchMessageW(&bericht);
  }
  lus_.stop();
  // An icon left behind would stay in the tray until the pointer passes it.
  systeemvakken_.clear();
  meldingsvak_.reset();
  return exit_code_;
}

void Win32Platform::afsluiten(int code) {
  exit_code_ = code;
  const bool bezorgd = lus_.voer_uit<bool>(
      [code] {
        PostQuitMessage(code);
        return true;
      },
      false);
  // When the loop cannot take the request, the program still ends.
  if (!bezorgd) std::_Exit(code);
}

bool Win32Platform::start_losgekoppeld(const platform::Startopdracht& opdracht) {
  return win32::start_losgekoppeld(opdracht);
}

void Win32Platform::post(std::function<void()> werk) { lus_.post(std::move(werk)); }
void Win32Platform::post_na(std::chrono::milliseconds wacht, std::function<void()> werk) {
  lus_.post_na(wacht, std::move(werk));
}
void Win32Platform::taak(std::function<void()> werk) { taken_.voeg_toe(std::move(werk)); }
void Win32Platform::start_draad(std::function<void()> werk) { std::thread(std::move(werk)).detach(); }

std::optional<LRESULT> Win32Platform::lusbericht(HWND, UINT bericht, WPARAM w, LPARAM l) {
  if (bericht == WM_COPYDATA) {
    const auto* gegevens = reinterpret_cast<const COPYDATASTRUCT*>(l);
    if (gegevens == nullptr || !is_doorgestuurde_start(*gegevens)) return FALSE;
    // Answered at once so the other start can end; the handler runs after.
    lus_.post([this] {
      if (registraties_.tweede_start) registraties_.tweede_start();
    });
    return TRUE;
  }
  if (bericht == systeemvakbericht_ && systeemvakbericht_ != 0) {
    const UINT nummer = HIWORD(l);
    for (const auto& [id, vak] : systeemvakken_) {
      if (vak->nummer() != nummer) continue;
      if (const auto opdracht = vak->verwerk(w, l)) meld_menukeuze(*opdracht);
      break;
    }
    return 0;
  }
  if (bericht == taakbalk_gemaakt_ && taakbalk_gemaakt_ != 0) {
    for (const auto& [id, vak] : systeemvakken_) vak->voeg_opnieuw_toe();
    return 0;
  }
  if (bericht == WM_POWERBROADCAST) {
    if (w == PBT_APMRESUMEAUTOMATIC) {
      // A copy: a listener may register another while it runs.
      const auto luisteraars = netwerkluisteraars_;
      for (const auto& luisteraar : luisteraars) luisteraar();
    }
    return TRUE;
  }
  return std::nullopt;
}

void Win32Platform::meld_menukeuze(WORD opdracht) {
  const Menukeuze* keuze = menuregister_.zoek(opdracht);
  if (keuze == nullptr) return;
  if (const auto* bewerk = std::get_if<Bewerkkeuze>(keuze)) {
    if (HWND doel = GetFocus(); doel != nullptr) {
      if (bewerk->bericht == EM_SETSEL) {
        SendMessageW(doel, EM_SETSEL, 0, -1);
      } else {
        SendMessageW(doel, bewerk->bericht, 0, 0);
      }
    }
    return;
  }
  const std::string id = std::get<Programmakeuze>(*keuze).id;
  // A copy: a listener may register another while it runs.
  const auto luisteraars = menuluisteraars_;
  for (const auto& luisteraar : luisteraars) luisteraar(id);
}

Venster* Win32Platform::zoek(const std::string& label) {
  const auto it = vensters_.find(label);
  return it == vensters_.end() ? nullptr : it->second.get();
}

bool Win32Platform::bouw_venster(const platform::Vensteropties& opties) {
  if (vensters_.contains(opties.label)) return false;
  Vensterkoppelingen koppelingen{
      .gebeurtenis =
          [this](const std::string& label, platform::Venstergebeurtenis& g) {
            if (registraties_.venstergebeurtenis) registraties_.venstergebeurtenis(label, g);
          },
      .menukeuze = [this](WORD opdracht) { meld_menukeuze(opdracht); },
      .weg = [this](const std::string& label) { vergeet(label); },
  };
  auto venster = Venster::maak(klasse_, opties, std::move(koppelingen));
  if (!venster) return false;
  // Without an environment the window stays without content.
  if (webview_) venster->zet_weergave(webview_->maak(venster->hwnd(), opties, registraties_));
  vensters_.emplace(opties.label, std::move(venster));
  return true;
}

void Win32Platform::vergeet(const std::string& label) {
  // Called from the window's own WM_DESTROY: the object goes once that
  // message has been handled; the label is free at once.
  const auto it = vensters_.find(label);
  if (it == vensters_.end()) return;
  std::shared_ptr<Venster> weg(it->second.release());
  vensters_.erase(it);
  lus_.post([weg] {});
}

template <typename R, typename F>
R Win32Platform::met_venster(const std::string& label, R bij_falen, F&& werk) {
  return lus_.voer_uit<R>(
      [this, &label, &werk, bij_falen]() -> R {
        Venster* v = zoek(label);
        return v == nullptr ? bij_falen : werk(*v);
      },
      bij_falen);
}

HWND Win32Platform::venster_hwnd(const std::string& label) {
  return met_venster(label, HWND{nullptr}, [](Venster& v) { return v.hwnd(); });
}

bool Win32Platform::maak_venster(const platform::Vensteropties& opties) {
  return lus_.voer_uit<bool>([&] { return bouw_venster(opties); }, false);
}
bool Win32Platform::bestaat(const std::string& label) {
  return lus_.voer_uit<bool>([&] { return zoek(label) != nullptr; }, false);
}
bool Win32Platform::toon(const std::string& label) {
  return met_venster(label, false, [](Venster& v) { return v.toon(); });
}
bool Win32Platform::verberg(const std::string& label) {
  return met_venster(label, false, [](Venster& v) { return v.verberg(); });
}
bool Win32Platform::focus(const std::string& label) {
  return met_venster(label, false, [](Venster& v) { return v.focus(); });
}
bool Win32Platform::herstel_minimalisatie(const std::string& label) {
  return met_venster(label, false, [](Venster& v) { return v.herstel_minimalisatie(); });
}
bool Win32Platform::sluit(const std::string& label) {
  return met_venster(label, false, [](Venster& v) { return v.sluit(); });
}
bool Win32Platform::maximaliseer(const std::string& label) {
  return met_venster(label, false, [](Venster& v) { return v.maximaliseer(); });
}
bool Win32Platform::minimaliseer(const std::string& label) {
  return met_venster(label, false, [](Venster& v) { return v.minimaliseer(); });
}
bool Win32Platform::zet_volledig_scherm(const std::string& label, bool aan) {
  return met_venster(label, false, [aan](Venster& v) { return v.zet_volledig_scherm(aan); });
}
bool Win32Platform::zet_titel(const std::string& label, const std::string& titel) {
  return met_venster(label, false, [&titel](Venster& v) { return v.zet_titel(titel); });
}
// The calls that need a page answer false while the window has no web view.
bool Win32Platform::voer_script_uit(const std::string& label, const std::string& script) {
  return met_venster(label, false,
                     [&script](Venster& v) { return v.weergave() != nullptr && v.weergave()->voer_script_uit(script); });
}
bool Win32Platform::laad(const std::string& label, const std::string& url) {
  return met_venster(label, false, [&url](Venster& v) { return v.weergave() != nullptr && v.weergave()->laad(url); });
}
bool Win32Platform::toon_offlinekaart(const std::string& label, const Offlinekaart& kaart) {
  return met_venster(label, false,
                     [&kaart](Venster& v) { return v.weergave() != nullptr && v.weergave()->toon_offlinekaart(kaart); });
}
bool Win32Platform::zet_zoom(const std::string& label, double factor) {
  return met_venster(label, false,
                     [factor](Venster& v) { return v.weergave() != nullptr && v.weergave()->zet_zoom(factor); });
}
bool Win32Platform::zet_binnengrootte(const std::string& label, LogischeGrootte grootte) {
  return met_venster(label, false, [grootte](Venster& v) { return v.zet_binnengrootte(grootte); });
}
bool Win32Platform::zet_buitenpositie(const std::string& label, LogischePositie positie) {
  return met_venster(label, false, [positie](Venster& v) { return v.zet_buitenpositie(positie); });
}

std::optional<bool> Win32Platform::is_zichtbaar(const std::string& label) {
  return met_venster(label, std::optional<bool>{}, [](Venster& v) -> std::optional<bool> { return v.is_zichtbaar(); });
}
std::optional<bool> Win32Platform::is_gemaximaliseerd(const std::string& label) {
  return met_venster(label, std::optional<bool>{},
                     [](Venster& v) -> std::optional<bool> { return v.is_gemaximaliseerd(); });
}
std::optional<bool> Win32Platform::is_volledig_scherm(const std::string& label) {
  return met_venster(label, std::optional<bool>{},
                     [](Venster& v) -> std::optional<bool> { return v.is_volledig_scherm(); });
}
std::optional<FysiekePositie> Win32Platform::buitenpositie(const std::string& label) {
  return met_venster(label, std::optional<FysiekePositie>{},
                     [](Venster& v) -> std::optional<FysiekePositie> { return v.buitenpositie(); });
}
std::optional<FysiekeGrootte> Win32Platform::binnengrootte(const std::string& label) {
  return met_venster(label, std::optional<FysiekeGrootte>{},
                     [](Venster& v) -> std::optional<FysiekeGrootte> { return v.binnengrootte(); });
}
std::optional<double> Win32Platform::schaalfactor(const std::string& label) {
  return met_venster(label, std::optional<double>{}, [](Venster& v) -> std::optional<double> { return v.schaal(); });
}
std::optional<std::vector<Monitor>> Win32Platform::monitoren() {
  return lus_.voer_uit<std::optional<std::vector<Monitor>>>(
      []() -> std::optional<std::vector<Monitor>> {
        auto lijst = alle_monitoren();
        if (lijst.empty()) return std::nullopt;
        return lijst;
      },
      std::nullopt);
}

platform::Menubalkuitkomst Win32Platform::maak_menubalk(const std::vector<Menupunt>& boom) {
  return lus_.voer_uit<platform::Menubalkuitkomst>(
      [&]() -> platform::Menubalkuitkomst {
        if (boom.empty()) return platform::Menufout{"a menu bar needs at least one entry"};
        auto balk = Win32Menu::bouw(lus_, menuregister_, boom, true);
        if (!balk) return platform::Menufout{"the menu bar could not be built"};
        return std::shared_ptr<platform::Menuhandvat>(std::move(balk));
      },
      platform::Menufout{"the event loop has ended"});
}

bool Win32Platform::zet_menubalk(const std::string& label, std::shared_ptr<platform::Menuhandvat> balk) {
  auto nieuw = std::dynamic_pointer_cast<Win32Menu>(balk);
  if (!nieuw) return false;
  return met_venster(label, false, [&nieuw](Venster& v) {
    // A bar shows in one window at a time.
    if (nieuw->gekoppeld() != nullptr && nieuw->gekoppeld() != v.hwnd()) return false;
    return v.zet_menubalk(nieuw);
  });
}

void Win32Platform::luister_naar_menu(std::function<void(const std::string& id)> luisteraar) {
  lus_.voer_uit<bool>(
      [&] {
        menuluisteraars_.push_back(std::move(luisteraar));
        return true;
      },
      false);
}

bool Win32Platform::zet_badge(const std::string& label, const Afbeelding& badge) {
  return met_venster(label, false, [&badge](Venster& v) {
    if (badge.breedte == 0 && badge.hoogte == 0) return zet_overlay(v.hwnd(), nullptr);
    Icoon teken(maak_icoon(badge));
    return teken.get() != nullptr && zet_overlay(v.hwnd(), teken.get());
  });
}

Icoon Win32Platform::icoon_van_grootte(int zijde) const {
  return Icoon(maak_icoon(icoon_, zijde));
}

std::shared_ptr<platform::Menuhandvat> Win32Platform::maak_systeemvak(const platform::Systeemvakopties& opties) {
  return lus_.voer_uit<std::shared_ptr<platform::Menuhandvat>>(
      [&]() -> std::shared_ptr<platform::Menuhandvat> {
        if (opties.id.empty() || systeemvakken_.contains(opties.id)) return nullptr;
        auto menu = Win32Menu::bouw(lus_, menuregister_, opties.menu, false);
        Icoon icoon(maak_icoon(opties.icoon));
        if (!menu || icoon.get() == nullptr) return nullptr;
        // The stand-in for notifications goes: they use this icon now.
        meldingsvak_.reset();
        auto vak = Systeemvak::maak(lus_.venster(), systeemvakbericht_, volgend_vaknummer_++, std::move(icoon),
                                    opties.tooltip, menu, opties.linksklik);
        if (!vak) return nullptr;
        systeemvakken_.emplace(opties.id, std::move(vak));
        return menu;
      },
      nullptr);
}

bool Win32Platform::zet_systeemvak_tooltip(const std::string& id, const std::string& tekst) {
  return lus_.voer_uit<bool>(
      [&] {
        const auto it = systeemvakken_.find(id);
        return it != systeemvakken_.end() && it->second->zet_tooltip(tekst);
      },
      false);
}

bool Win32Platform::systeemvak_getoond() {
  return lus_.voer_uit<bool>(
      [&] {
        for (const auto& [id, vak] : systeemvakken_) {
          if (vak->getoond()) return true;
        }
        return false;
      },
      false);
}

Systeemvak* Win32Platform::meldingsvak() {
  if (!systeemvakken_.empty()) return systeemvakken_.begin()->second.get();
  // A balloon needs an icon to come from; before the tray icon exists an
  // icon of the application's own stands in.
  if (!meldingsvak_) {
    meldingsvak_ = Systeemvak::maak(lus_.venster(), systeemvakbericht_, volgend_vaknummer_++,
                                    icoon_van_grootte(GetSystemMetrics(SM_CXSMICON)), smal(productnaam_), nullptr,
                                    nullptr);
  }
  return meldingsvak_.get();
}

bool Win32Platform::toon_melding(const std::string& titel, const std::string& tekst) {
  return lus_.voer_uit<bool>(
      [&] {
        Systeemvak* vak = meldingsvak();
        return vak != nullptr && vak->toon_ballon(titel, tekst);
      },
      false);
}

// The shell's opener wants COM on its thread: the loop thread has it.
bool Win32Platform::open_url(const std::string& url) {
  return lus_.voer_uit<bool>([&] { return win32::open_url(url); }, false);
}
bool Win32Platform::open_bestand(const std::filesystem::path& pad) {
  return lus_.voer_uit<bool>([&] { return win32::open_bestand(pad); }, false);
}

// Windows has no content types: what it runs is decided by the name, so the
// script content types of a desktop that has them play no part here.
std::optional<bool> Win32Platform::is_uitvoerbaar_type(const std::filesystem::path& bestand,
                                                       const std::vector<std::string>& /*scripttypen*/) {
  return heeft_uitvoerbare_extensie(bestand);
}
std::optional<std::filesystem::path> Win32Platform::configuratiemap() { return roaming_map(); }
std::optional<std::filesystem::path> Win32Platform::downloadmap() { return downloads_map(); }
std::optional<std::string> Win32Platform::landinstelling() { return lees_landinstelling(); }

// Listeners hear the machine waking from suspend (the resume broadcast to the
// loop window). A return of the network alone (INetworkListManager's
// connectivity events) is not reported yet; the start page's own retries
// cover it.
void Win32Platform::luister_naar_netwerk(std::function<void()> luisteraar) {
  lus_.voer_uit<bool>(
      [&] {
        netwerkluisteraars_.push_back(std::move(luisteraar));
        return true;
      },
      false);
}

}  // namespace crewdesk::win32
