// The Win32 backend through the platform interface, once from the loop
// thread and once from a worker thread: windows by label and their events,
// menus and their handles, the tray, notifications, the taskbar badge, the
// known folders, the language query and the detached start.
//
// Native state is read back with Win32 calls (the window's menu, its
// rectangle), so a call that answers true without doing its work fails here.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/tekst.hpp"
#include "platform/win32/win32_platform.hpp"
#include "proef.hpp"

using namespace crewdesk;
using namespace std::chrono_literals;

namespace {

constexpr const char* app_id = "com.pelmora.crewdesk.contract";

Afbeelding vierkant(int zijde, std::uint8_t rood) {
  Afbeelding beeld{zijde, zijde, {}};
  for (int i = 0; i < zijde * zijde; ++i) beeld.rgba.insert(beeld.rgba.end(), {rood, 40, 90, 255});
  return beeld;
}

// What the handlers registered with the platform saw.
struct Waarnemingen {
  std::mutex mutex;
  std::vector<std::string> gebeurtenissen;  // "<label> <soort>"
  std::vector<std::string> menukeuzes;      // "<luisteraar>:<id>"
  bool buiten_de_lus = false;               // a handler ran on another thread
  std::thread::id lusdraad;
  // Labels whose close request the handler cancels.
  std::vector<std::string> houd_open;

  void noteer(std::vector<std::string>& lijst, std::string tekst) {
    std::lock_guard lock(mutex);
    if (std::this_thread::get_id() != lusdraad) buiten_de_lus = true;
    lijst.push_back(std::move(tekst));
  }
  template <typename F>
  auto met(F&& f) {
    std::lock_guard lock(mutex);
    return f();
  }
};

Waarnemingen waarnemingen;

struct Omgeving {
  platform::Platform& p;
  std::string draad;  // "lus" or "werker": part of every label
};

HWND hwnd_van(const std::string& titel) {
  return FindWindowW(win32::breed(app_id).c_str(), win32::breed(titel).c_str());
}

std::string menutekst(HMENU menu, UINT positie) {
  wchar_t buf[256] = {};
  GetMenuStringW(menu, positie, buf, 256, MF_BYPOSITION);
  return win32::smal(buf);
}

// Waits for a condition with a deadline (the detached start's file).
bool wacht_op(const std::function<bool()>& klaar, std::chrono::milliseconds grens) {
  const auto einde = std::chrono::steady_clock::now() + grens;
  while (std::chrono::steady_clock::now() < einde) {
    if (klaar()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return klaar();
}

// A window manager answers state changes (minimise, restore, maximise) a
// little later, and Wine then takes its answer over: a state counts once it
// has held for a few looks in a row, within a deadline.
bool blijft(const std::function<bool()>& staat) {
  int achtereen = 0;
  return wacht_op([&] {
    achtereen = staat() ? achtereen + 1 : 0;
    return achtereen >= 5;
  }, 5s);
}

platform::Vensteropties opties(const std::string& label) {
  platform::Vensteropties o;
  o.label = label;
  o.titel = "Proef " + label + " \xE2\x9C\x93";  // a check mark: the title travels as UTF-16
  o.binnengrootte = {320, 240};
  o.positie = LogischePositie{40, 50};
  return o;
}

void vensters(Omgeving& o) {
  auto& p = o.p;
  const std::string label = "venster-" + o.draad;
  std::string geval = "vensters " + o.draad;
  PROEF_WAAR(p.maak_venster(opties(label)));
  PROEF_WAAR(!p.maak_venster(opties(label)));  // a label is taken once
  PROEF_WAAR(p.bestaat(label));
  HWND hwnd = hwnd_van(opties(label).titel);
  PROEF_WAAR(hwnd != nullptr);
  PROEF_GELIJK(p.schaalfactor(label), std::optional<double>(1.0));  // Wine reports 96 dpi
  PROEF_GELIJK(p.binnengrootte(label), std::optional(FysiekeGrootte{320, 240}));
  // The window manager places the new window where it was asked to; the
  // move below must not race its answer.
  PROEF_WAAR(blijft([&] { return p.buitenpositie(label) == std::optional(FysiekePositie{40, 50}); }));
  RECT client{};
  GetClientRect(hwnd, &client);
  PROEF_GELIJK(client.right, 320);
  PROEF_GELIJK(p.is_zichtbaar(label), std::optional(true));

  PROEF_WAAR(p.zet_binnengrootte(label, {400, 300}));
  PROEF_GELIJK(p.binnengrootte(label), std::optional(FysiekeGrootte{400, 300}));
  // Settled before the move: a late answer to the resize carries the old place.
  PROEF_WAAR(blijft([&] { return p.binnengrootte(label) == std::optional(FysiekeGrootte{400, 300}); }));
  PROEF_WAAR(p.zet_buitenpositie(label, {70, 80}));
  PROEF_WAAR(blijft([&] { return p.buitenpositie(label) == std::optional(FysiekePositie{70, 80}); }));

  geval = "titel " + o.draad;
  PROEF_WAAR(p.zet_titel(label, "Nieuw \xC4\xB0\xC4\xB1"));  // İı
  wchar_t titel[64] = {};
  GetWindowTextW(hwnd, titel, 64);
  PROEF_GELIJK(win32::smal(titel), std::string("Nieuw \xC4\xB0\xC4\xB1"));

  geval = "zichtbaarheid " + o.draad;
  PROEF_WAAR(p.verberg(label));
  PROEF_GELIJK(p.is_zichtbaar(label), std::optional(false));
  PROEF_WAAR(IsWindowVisible(hwnd) == 0);
  // A hidden window maximised stays hidden and shows maximised.
  PROEF_WAAR(p.maximaliseer(label));
  PROEF_WAAR(IsWindowVisible(hwnd) == 0);
  PROEF_GELIJK(p.is_gemaximaliseerd(label), std::optional(true));
  PROEF_WAAR(p.toon(label));
  PROEF_WAAR(IsWindowVisible(hwnd) != 0);
  PROEF_WAAR(blijft([&] { return IsZoomed(hwnd) != 0; }));
  PROEF_WAAR(p.focus(label));

  geval = "minimaliseren " + o.draad;
  PROEF_WAAR(p.minimaliseer(label));
  PROEF_WAAR(blijft([&] { return IsIconic(hwnd) != 0; }));
  PROEF_WAAR(p.herstel_minimalisatie(label));
  PROEF_WAAR(blijft([&] { return IsIconic(hwnd) == 0 && IsZoomed(hwnd) != 0; }));

  geval = "volledig scherm " + o.draad;
  const auto monitoren = p.monitoren();
  PROEF_WAAR(monitoren && !monitoren->empty());
  PROEF_WAAR(p.zet_volledig_scherm(label, true));
  PROEF_GELIJK(p.is_volledig_scherm(label), std::optional(true));
  blijft([&] { return p.buitenpositie(label) == std::optional(FysiekePositie{0, 0}); });
  if (monitoren && !monitoren->empty()) {
    PROEF_GELIJK(p.binnengrootte(label), std::optional(monitoren->front().grootte));
    PROEF_GELIJK(p.buitenpositie(label), std::optional(monitoren->front().positie));
  }
  PROEF_WAAR((GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CAPTION) != WS_CAPTION);
  PROEF_WAAR(p.zet_volledig_scherm(label, false));
  PROEF_GELIJK(p.is_volledig_scherm(label), std::optional(false));
  PROEF_WAAR((GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CAPTION) == WS_CAPTION);
  PROEF_WAAR(blijft([&] { return IsZoomed(hwnd) != 0; }));  // back to the state before

  geval = "sluiten " + o.draad;
  waarnemingen.met([&] {
    waarnemingen.houd_open.push_back(label);
    return 0;
  });
  // The close button asks the handler, which keeps the window ...
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  PROEF_WAAR(p.bestaat(label));
  PROEF_WAAR(IsWindow(hwnd) != 0);
  // ... but the program's own close asks nobody.
  PROEF_WAAR(p.sluit(label));
  PROEF_WAAR(!p.bestaat(label));
  PROEF_WAAR(IsWindow(hwnd) == 0);
  waarnemingen.met([&] {
    waarnemingen.houd_open.clear();
    return 0;
  });
  PROEF_WAAR(p.maak_venster(opties(label)));  // the label is free again
  PROEF_WAAR(p.sluit(label));
}

void onbekend_label(Omgeving& o) {
  auto& p = o.p;
  const std::string geval = "onbekend label " + o.draad;
  const std::string l = "bestaat-niet";
  const std::vector<std::pair<const char*, bool>> oproepen = {
      {"bestaat", p.bestaat(l)},
      {"toon", p.toon(l)},
      {"verberg", p.verberg(l)},
      {"focus", p.focus(l)},
      {"herstel_minimalisatie", p.herstel_minimalisatie(l)},
      {"sluit", p.sluit(l)},
      {"maximaliseer", p.maximaliseer(l)},
      {"minimaliseer", p.minimaliseer(l)},
      {"zet_volledig_scherm", p.zet_volledig_scherm(l, true)},
      {"zet_titel", p.zet_titel(l, "x")},
      {"zet_binnengrootte", p.zet_binnengrootte(l, {1, 1})},
      {"zet_buitenpositie", p.zet_buitenpositie(l, {1, 1})},
      {"zet_badge", p.zet_badge(l, vierkant(16, 200))},
      {"is_zichtbaar", p.is_zichtbaar(l).has_value()},
      {"is_gemaximaliseerd", p.is_gemaximaliseerd(l).has_value()},
      {"is_volledig_scherm", p.is_volledig_scherm(l).has_value()},
      {"buitenpositie", p.buitenpositie(l).has_value()},
      {"binnengrootte", p.binnengrootte(l).has_value()},
      {"schaalfactor", p.schaalfactor(l).has_value()},
  };
  for (const auto& [naam, antwoord] : oproepen) {
    if (antwoord) proef::verslag().fout(geval, __FILE__, __LINE__, std::string(naam) + " answered for no window");
  }
}

// The calls that need a page answer false: this build has no web view.
void zonder_webview(Omgeving& o) {
  auto& p = o.p;
  const std::string label = "zonder-webview-" + o.draad;
  const std::string geval = "zonder webview " + o.draad;
  PROEF_WAAR(p.maak_venster(opties(label)));
  PROEF_WAAR(!p.laad(label, "https://crewdesk.test/"));
  PROEF_WAAR(!p.voer_script_uit(label, "1"));
  PROEF_WAAR(!p.zet_zoom(label, 1.5));
  PROEF_WAAR(!p.toon_offlinekaart(label, Offlinekaart{"nl", 1, "https://crewdesk.test/"}));
  PROEF_WAAR(p.sluit(label));
}

void gebeurtenissen(Omgeving& o) {
  auto& p = o.p;
  const std::string label = "gebeurtenis-" + o.draad;
  const std::string geval = "gebeurtenissen " + o.draad;
  PROEF_WAAR(p.maak_venster(opties(label)));
  const auto tel = [&](const std::string& soort) {
    return waarnemingen.met([&] {
      return std::count(waarnemingen.gebeurtenissen.begin(), waarnemingen.gebeurtenissen.end(), label + " " + soort);
    });
  };
  const auto verplaatst = tel("verplaatst");
  const auto vergroot = tel("vergroot");
  const auto sluitverzoek = tel("sluitverzoek");
  PROEF_WAAR(p.zet_buitenpositie(label, {90, 95}));
  PROEF_WAAR(tel("verplaatst") > verplaatst);
  PROEF_WAAR(p.zet_binnengrootte(label, {333, 222}));
  PROEF_WAAR(tel("vergroot") > vergroot);
  // The close button is a request (nobody keeps this window); the program's
  // own close is none.
  SendMessageW(hwnd_van(opties(label).titel), WM_CLOSE, 0, 0);
  PROEF_GELIJK(tel("sluitverzoek"), sluitverzoek + 1);
  PROEF_WAAR(!p.bestaat(label));
  PROEF_WAAR(p.maak_venster(opties(label)));
  PROEF_WAAR(p.sluit(label));
  PROEF_GELIJK(tel("sluitverzoek"), sluitverzoek + 1);
}

void menus(Omgeving& o) {
  auto& p = o.p;
  const std::string label = "menu-" + o.draad;
  std::string geval = "menubalk " + o.draad;
  const std::vector<Menupunt> boom = {
      {Menusoort::submenu, {}, "Bestand & meer", {},
       {{Menusoort::item, "print", "Afdrukken", "CmdOrCtrl+P", {}},
        {Menusoort::scheidingslijn, {}, {}, {}, {}},
        {Menusoort::item, "quit", "Afsluiten", "CmdOrCtrl+Q", {}}}},
      {Menusoort::submenu, {}, "Bewerken", {},
       {{Menusoort::knippen, {}, {}, {}, {}}, {Menusoort::kopieren, {}, {}, {}, {}}, {Menusoort::plakken, {}, {}, {}, {}}}},
      {Menusoort::submenu, {}, "Beeld", {},
       {{Menusoort::item, "zoom-in", "Inzoomen", "CmdOrCtrl+Plus", {}},
        {Menusoort::item, "fullscreen", "Volledig scherm", "F11", {}},
        {Menusoort::item, "kapot", "Onleesbare toets", "Hyper+P", {}}}},
  };
  auto uitkomst = p.maak_menubalk(boom);
  PROEF_WAAR(std::holds_alternative<std::shared_ptr<platform::Menuhandvat>>(uitkomst));
  PROEF_WAAR(std::holds_alternative<platform::Menufout>(p.maak_menubalk({})));
  if (!std::holds_alternative<std::shared_ptr<platform::Menuhandvat>>(uitkomst)) return;
  auto balk = std::get<std::shared_ptr<platform::Menuhandvat>>(uitkomst);

  PROEF_WAAR(p.maak_venster(opties(label)));
  HWND hwnd = hwnd_van(opties(label).titel);
  // Settled before the bar: a late answer of the window manager to the new
  // window carries its size without the bar, and Wine takes it over.
  PROEF_WAAR(blijft([&] { return p.binnengrootte(label) == std::optional(FysiekeGrootte{320, 240}); }));
  PROEF_WAAR(p.zet_menubalk(label, balk));
  // The page keeps its area: the window grew by the bar.
  PROEF_WAAR(blijft([&] { return p.binnengrootte(label) == std::optional(FysiekeGrootte{320, 240}); }));
  HMENU menu = GetMenu(hwnd);
  PROEF_WAAR(menu != nullptr);
  PROEF_GELIJK(menutekst(menu, 0), std::string("Bestand && meer"));  // '&' shown literally
  HMENU bestand = GetSubMenu(menu, 0);
  PROEF_GELIJK(menutekst(bestand, 0), std::string("Afdrukken\tCtrl+P"));
  PROEF_GELIJK(menutekst(GetSubMenu(menu, 1), 0), std::string("Cu&t\tCtrl+X"));
  PROEF_GELIJK(menutekst(GetSubMenu(menu, 2), 0), std::string("Inzoomen\tCtrl++"));
  PROEF_GELIJK(menutekst(GetSubMenu(menu, 2), 1), std::string("Volledig scherm\tF11"));
  PROEF_GELIJK(menutekst(GetSubMenu(menu, 2), 2), std::string("Onleesbare toets"));

  geval = "menuhandvatten " + o.draad;
  PROEF_WAAR(balk->punt("bestaat-niet") == nullptr);
  auto print = balk->punt("print");
  PROEF_WAAR(print != nullptr);
  if (print) {
    PROEF_WAAR(print->zet_tekst("Afdrukken \xE2\x80\xA6"));
    PROEF_GELIJK(menutekst(bestand, 0), std::string("Afdrukken \xE2\x80\xA6\tCtrl+P"));  // the key stays
    PROEF_WAAR(print->zet_ingeschakeld(false));
    PROEF_WAAR((GetMenuState(bestand, 0, MF_BYPOSITION) & MF_GRAYED) != 0);
    PROEF_WAAR(print->zet_ingeschakeld(true));
    PROEF_WAAR((GetMenuState(bestand, 0, MF_BYPOSITION) & MF_GRAYED) == 0);
  }
  auto bijwerken = balk->voeg_punt_in(3, {Menusoort::item, "install-update", "\xE2\x97\x8F Bijwerken", {}, {}});
  PROEF_WAAR(bijwerken != nullptr);
  PROEF_GELIJK(menutekst(menu, 3), std::string("\xE2\x97\x8F Bijwerken"));
  PROEF_WAAR(balk->voeg_punt_in(99, {Menusoort::item, "te-ver", "x", {}, {}}) == nullptr);
  PROEF_WAAR(balk->voeg_scheiding_in(0));
  PROEF_WAAR((GetMenuState(menu, 0, MF_BYPOSITION) & MF_SEPARATOR) != 0);

  geval = "menukeuze bereikt elke luisteraar " + o.draad;
  // The item's command as the window receives it from the menu.
  const UINT opdracht = GetMenuItemID(menu, 4);
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(opdracht, 0), 0);
  const auto keuzes = waarnemingen.met([] { return waarnemingen.menukeuzes; });
  PROEF_WAAR(std::find(keuzes.begin(), keuzes.end(), "een:install-update") != keuzes.end());
  PROEF_WAAR(std::find(keuzes.begin(), keuzes.end(), "twee:install-update") != keuzes.end());

  geval = "menubalk in een tweede venster " + o.draad;
  PROEF_WAAR(p.maak_venster(opties(label + "-b")));
  PROEF_WAAR(!p.zet_menubalk(label + "-b", balk));  // one window at a time
  PROEF_WAAR(p.sluit(label + "-b"));
  PROEF_WAAR(p.sluit(label));
  // The handle outlives the window that showed it.
  if (print) PROEF_WAAR(print->zet_tekst("Afdrukken"));
}

void systeemvak(Omgeving& o) {
  auto& p = o.p;
  std::string geval = "systeemvak " + o.draad;
  platform::Systeemvakopties vak;
  vak.id = "vak-" + o.draad;
  vak.icoon = vierkant(16, 10);
  vak.tooltip = "Pelmora Crewdesk";
  vak.menu = {{Menusoort::item, "open", "Openen", {}, {}}, {Menusoort::item, "quit-tray", "Afsluiten", {}, {}}};
  auto menu = p.maak_systeemvak(vak);
  PROEF_WAAR(menu != nullptr);
  PROEF_WAAR(p.systeemvak_getoond());
  PROEF_WAAR(p.maak_systeemvak(vak) == nullptr);  // the id is taken
  auto kapot = vak;
  kapot.id = "kapot-" + o.draad;
  kapot.icoon = Afbeelding{16, 16, {1, 2, 3}};
  PROEF_WAAR(p.maak_systeemvak(kapot) == nullptr);
  // Longer than the shell's field, with a character outside the basic plane at the cut.
  PROEF_WAAR(p.zet_systeemvak_tooltip(vak.id, std::string(126, 'x') + "\xF0\x9F\x98\x80"));
  PROEF_WAAR(p.zet_systeemvak_tooltip(vak.id, "Pelmora Crewdesk \xE2\x80\x94 nieuwe versie 1.4.2 beschikbaar"));
  PROEF_WAAR(!p.zet_systeemvak_tooltip("geen-vak", "x"));
  if (menu) {
    geval = "update bovenaan het systeemvakmenu " + o.draad;
    auto knop = menu->voeg_punt_in(0, {Menusoort::item, "install-update-tray", "\xE2\x97\x8F Bijwerken naar 1.4.2", {}, {}});
    PROEF_WAAR(knop != nullptr);
    PROEF_WAAR(menu->voeg_scheiding_in(1));
    PROEF_WAAR(menu->punt("open") != nullptr);
    if (knop) PROEF_WAAR(knop->zet_ingeschakeld(false));
  }
  geval = "melding " + o.draad;
  PROEF_WAAR(p.toon_melding("Update wordt ge\xC3\xAFnstalleerd", "Pelmora Crewdesk 1.4.2"));
}

void badge(Omgeving& o) {
  auto& p = o.p;
  const std::string label = "badge-" + o.draad;
  const std::string geval = "badge " + o.draad;
  PROEF_WAAR(p.maak_venster(opties(label)));
  // Wine draws nothing for the overlay; the calls must still be made and succeed.
  PROEF_WAAR(p.zet_badge(label, vierkant(16, 230)));
  PROEF_WAAR(!p.zet_badge(label, Afbeelding{16, 16, {}}));
  PROEF_WAAR(p.zet_badge(label, Afbeelding{}));  // removes it
  PROEF_WAAR(p.sluit(label));
}

void bureaublad(Omgeving& o) {
  auto& p = o.p;
  std::string geval = "mappen " + o.draad;
  const auto roaming = p.configuratiemap();
  PROEF_WAAR(roaming.has_value());
  wchar_t appdata[MAX_PATH] = {};
  GetEnvironmentVariableW(L"APPDATA", appdata, MAX_PATH);
  if (roaming) {
    PROEF_GELIJK(win32::smal(roaming->wstring()), win32::smal(appdata));
    PROEF_WAAR(std::filesystem::is_directory(*roaming));
  }
  const auto downloads = p.downloadmap();
  PROEF_WAAR(downloads.has_value());
  if (downloads) PROEF_GELIJK(win32::smal(downloads->filename().wstring()), std::string("Downloads"));

  geval = "landinstelling " + o.draad;
  const auto uitvoer = p.landinstelling();
  PROEF_WAAR(uitvoer.has_value());
  if (uitvoer) {
    PROEF_WAAR(uitvoer->find("LocaleName") != std::string::npos);
    PROEF_WAAR(uitvoer->find("REG_SZ") != std::string::npos);
  }

  geval = "ontwaken " + o.draad;
  {
    // The resume broadcast, as the system sends it to every top-level window.
    auto gehoord = std::make_shared<std::atomic<int>>(0);
    p.luister_naar_netwerk([gehoord] { ++*gehoord; });
    HWND lus = FindWindowW((win32::breed(app_id) + L".lus").c_str(), win32::breed(app_id).c_str());
    PROEF_WAAR(lus != nullptr);
    SendMessageW(lus, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    SendMessageW(lus, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    PROEF_GELIJK(gehoord->load(), 1);
  }

  geval = "opener " + o.draad;
  PROEF_WAAR(!p.open_url("file:///C:/windows/notepad.exe"));
  PROEF_WAAR(!p.open_url("javascript:alert(1)"));
  PROEF_WAAR(!p.open_bestand("relatief.txt"));
  PROEF_GELIJK(p.is_uitvoerbaar_type("C:\\dl\\setup.exe", {"application/x-shellscript"}), std::optional(true));
  PROEF_GELIJK(p.is_uitvoerbaar_type("C:\\dl\\brief.pdf", {"application/x-shellscript"}), std::optional(false));
}

// The helper program writes its own command line into the file named by
// CREWDESK_PROEF_UITVOER; the detached start must hand it exactly.
void losgekoppeld(Omgeving& o, const std::filesystem::path& schrijver) {
  auto& p = o.p;
  const std::string geval = "losgekoppeld " + o.draad;
  const auto uitvoer = std::filesystem::temp_directory_path() / ("opdrachtregel-" + o.draad + ".txt");
  std::error_code weg;
  std::filesystem::remove(uitvoer, weg);
  SetEnvironmentVariableW(L"CREWDESK_PROEF_UITVOER", uitvoer.wstring().c_str());
  const std::string parameters = R"(/P /R /UPDATE /ARGS "C:\pad met spatie\" "a\"b" --vlag)";
  PROEF_WAAR(p.start_losgekoppeld({schrijver, {"genegeerd op Windows"}, parameters}));
  PROEF_WAAR(wacht_op([&] { return std::filesystem::exists(uitvoer) && std::filesystem::file_size(uitvoer) > 0; },
                      10s));
  std::ifstream in(uitvoer, std::ios::binary);
  const std::string gezien((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PROEF_GELIJK(gezien, "\"" + win32::smal(schrijver.wstring()) + "\" " + parameters);
  PROEF_WAAR(!p.start_losgekoppeld({schrijver.parent_path() / "bestaat-niet.exe", {}, ""}));
}

void lus(Omgeving& o) {
  auto& p = o.p;
  const std::string geval = "post " + o.draad;
  // Shared with the posted work, which outlives this call on the loop thread.
  struct Volgorde {
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> nummers;
    bool op_lus = true;
    std::chrono::steady_clock::duration gewacht{};
  };
  auto v = std::make_shared<Volgorde>();
  const auto noteer = [v](int n) {
    std::lock_guard lock(v->m);
    if (std::this_thread::get_id() != waarnemingen.lusdraad) v->op_lus = false;
    v->nummers.push_back(n);
    v->cv.notify_all();
  };
  // The delayed item's place among the others is not promised: a worker held
  // off the processor for 40 ms between two calls sees it run first. Its wait is.
  const auto gepost = std::chrono::steady_clock::now();
  p.post_na(40ms, [noteer, v, gepost] {
    {
      std::lock_guard lock(v->m);
      v->gewacht = std::chrono::steady_clock::now() - gepost;
    }
    noteer(3);
  });
  p.post([noteer] { noteer(1); });
  p.post([noteer] { noteer(2); });
  if (o.draad == "lus") {
    // Never inline, not even on the loop thread; the loop must run on for the rest.
    std::lock_guard lock(v->m);
    PROEF_WAAR(v->nummers.empty());
    return;
  }
  std::unique_lock lock(v->m);
  PROEF_WAAR(v->cv.wait_for(lock, 5s, [&] { return v->nummers.size() == 3; }));
  std::erase(v->nummers, 3);
  PROEF_WAAR(v->nummers == (std::vector<int>{1, 2}));
  PROEF_WAAR(v->gewacht >= 40ms);
  PROEF_WAAR(v->op_lus);
}

void alle_gevallen(Omgeving& o, const std::filesystem::path& schrijver) {
  vensters(o);
  onbekend_label(o);
  zonder_webview(o);
  gebeurtenissen(o);
  menus(o);
  systeemvak(o);
  badge(o);
  bureaublad(o);
  losgekoppeld(o, schrijver);
  lus(o);
}

std::filesystem::path naast_mij(const wchar_t* naam) {
  wchar_t pad[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, pad, MAX_PATH);
  return std::filesystem::path(pad).parent_path() / naam;
}

}  // namespace

int main() {
  win32::Win32Platform p;
  waarnemingen.lusdraad = std::this_thread::get_id();
  platform::Registraties registraties;
  registraties.venstergebeurtenis = [](const std::string& label, platform::Venstergebeurtenis& g) {
    const char* soort = g.soort == platform::Gebeurtenis::verplaatst ? "verplaatst"
                        : g.soort == platform::Gebeurtenis::vergroot ? "vergroot"
                                                                      : "sluitverzoek";
    waarnemingen.noteer(waarnemingen.gebeurtenissen, label + " " + soort);
    if (g.soort == platform::Gebeurtenis::sluitverzoek) {
      g.sluiten_annuleren = waarnemingen.met([&] {
        return std::find(waarnemingen.houd_open.begin(), waarnemingen.houd_open.end(), label) !=
               waarnemingen.houd_open.end();
      });
    }
  };
  platform::Appgegevens gegevens{app_id, "Pelmora Crewdesk", vierkant(32, 2), {}};
  const auto gebouwd = p.bouw(gegevens, std::move(registraties));
  if (!std::holds_alternative<platform::Gebouwd>(gebouwd)) {
    std::fprintf(stderr, "FOUT: bouw gaf geen Gebouwd\n");
    return 1;
  }
  {
    // With windows to build, the build needs a web view and says why it has none.
    const std::string geval = "bouw zonder webview";
    win32::Win32Platform ander;
    platform::Appgegevens met_start = gegevens;
    met_start.app_id = std::string(app_id) + ".start";
    met_start.vensters = {opties("start")};
    const auto uitkomst = ander.bouw(met_start, {});
    const auto* fout = std::get_if<platform::Bouwfout>(&uitkomst);
    PROEF_WAAR(fout != nullptr);
    if (fout) PROEF_WAAR(fout->melding.find("WebView2") != std::string::npos);
  }
  p.luister_naar_menu([](const std::string& id) { waarnemingen.noteer(waarnemingen.menukeuzes, "een:" + id); });
  p.luister_naar_menu([](const std::string& id) { waarnemingen.noteer(waarnemingen.menukeuzes, "twee:" + id); });
  const auto schrijver = naast_mij(L"win32_opdrachtregel_schrijver.exe");

  p.post([&p, schrijver] {
    Omgeving op_lus{p, "lus"};
    alle_gevallen(op_lus, schrijver);
    p.start_draad([&p, schrijver] {
      Omgeving werker{p, "werker"};
      alle_gevallen(werker, schrijver);
      const std::string geval = "handlers op de lus";
      PROEF_WAAR(!waarnemingen.met([] { return waarnemingen.buiten_de_lus; }));
      p.afsluiten(proef::verslag().fouten() == 0 ? 0 : 3);
    });
  });
  const int code = p.draai();
  const int fouten = proef::verslag().fouten();
  std::printf("%s: %d fout(en), exit %d\n", fouten == 0 ? "GOED" : "FOUT", fouten, code);
  std::fflush(nullptr);
  // Worker threads may still be about; end without unwinding them, as the program does.
  std::_Exit(fouten == 0 && code == 0 ? 0 : 1);
}
