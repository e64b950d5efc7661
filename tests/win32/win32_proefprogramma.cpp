// The Win32 backend as a program for the end-to-end checks under Wine: one
// window "main" with a menu bar and its accelerators, a tray icon with its
// menu, and the single-instance hand-over. Everything the program sees goes
// into the log file named by CREWDESK_PROEF_LOG, one line each:
//   klaar | doorgestuurd | tweede_start | linksklik | menu <id> | map <folder> | fout <text>
//
// `--overdracht <installer>` starts the installer detached with the
// parameters in CREWDESK_PROEF_PARAMETERS and ends, as the updater does.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/tekst.hpp"
#include "platform/win32/win32_platform.hpp"

using namespace crewdesk;

namespace {

// Held for the whole of each log call, so lines written from different callbacks cannot interleave
// in the file.
std::mutex logmutex;

// Empty when the variable is unset or holds 4096 characters or more, since the call then returns
// the size it needs instead of a length below 4096.
std::wstring omgeving(const wchar_t* naam) {
  wchar_t waarde[4096] = {};
  const DWORD lengte = GetEnvironmentVariableW(naam, waarde, 4096);
  return lengte > 0 && lengte < 4096 ? std::wstring(waarde, lengte) : std::wstring();
}

// Opens and closes the file for each line, so no handle stays open between events; with no
// variable set or a file that cannot be opened, the line is dropped.
void log(const std::string& regel) {
  std::lock_guard lock(logmutex);
  const std::wstring pad = omgeving(L"CREWDESK_PROEF_LOG");
  if (pad.empty()) return;
  // FILE_APPEND_DATA alone makes every write land at the end of the file, and OPEN_ALWAYS creates
  // it for the first line.
  HANDLE bestand = CreateFileW(pad.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (bestand == INVALID_HANDLE_VALUE) return;
  const std::string tekst = regel + "\n";
  DWORD geschreven = 0;
  WriteFile(bestand, tekst.data(), static_cast<DWORD>(tekst.size()), &geschreven, nullptr);
  CloseHandle(bestand);
}

// Four bytes per pixel, row by row: a two-pixel border in one colour, the inside in another, all
// opaque; for zijde 16 that is 1024 bytes.
Afbeelding icoon(int zijde) {
  Afbeelding beeld{zijde, zijde, {}};
  for (int y = 0; y < zijde; ++y) {
    for (int x = 0; x < zijde; ++x) {
      const bool rand = x < 2 || y < 2 || x >= zijde - 2 || y >= zijde - 2;
      beeld.rgba.insert(beeld.rgba.end(), {static_cast<std::uint8_t>(rand ? 20 : 30), 90,
                                           static_cast<std::uint8_t>(rand ? 60 : 200), 255});
    }
  }
  return beeld;
}

Menupunt item(const char* id, const char* tekst, const char* toets = "") {
  return {Menusoort::item, id, tekst, toets, {}};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  win32::Win32Platform p;
  platform::Registraties registraties;
  registraties.tweede_start = [&p] {
    log("tweede_start");
    p.toon("main");
    p.herstel_minimalisatie("main");
    p.focus("main");
  };
  registraties.venstergebeurtenis = [&p](const std::string& label, platform::Venstergebeurtenis& g) {
    // The main window hides instead of closing, as the program's does.
    if (label == "main" && g.soort == platform::Gebeurtenis::sluitverzoek) {
      // Cancelling keeps the window in existence, so the tray's Open item or a left click can show
      // it again.
      g.sluiten_annuleren = true;
      p.verberg("main");
    }
  };
  // Hand-over needs the flag and an installer path; with fewer arguments the program starts as
  // usual.
  const bool overdracht = argc >= 3 && std::wstring(argv[1]) == L"--overdracht";
  // Returns the name of the part that could not be made, or nullopt.
  registraties.setup = [&]() -> std::optional<std::string> {
    if (overdracht) {
      const platform::Startopdracht opdracht{argv[2], {}, win32::smal(omgeving(L"CREWDESK_PROEF_PARAMETERS"))};
      log(p.start_losgekoppeld(opdracht) ? "gestart" : "fout start_losgekoppeld");
      // Ends straight after the start attempt, whatever its outcome, so no window is ever created
      // in this mode.
      p.afsluiten(0);
      return std::nullopt;
    }
    platform::Vensteropties o;
    o.label = "main";
    o.titel = "Crewdesk proef";
    o.binnengrootte = {480, 320};
    o.gecentreerd = true;
    if (!p.maak_venster(o)) return std::string("main window");
    const std::vector<Menupunt> boom = {
        {Menusoort::submenu, {}, "Bestand", {},
         {item("print", "Afdrukken", "CmdOrCtrl+P"), {Menusoort::scheidingslijn, {}, {}, {}, {}},
          item("quit", "Afsluiten", "CmdOrCtrl+Q")}},
        {Menusoort::submenu, {}, "Beeld", {},
         {item("reload", "Vernieuwen", "CmdOrCtrl+R"), item("zoom-in", "Inzoomen", "CmdOrCtrl+Plus"),
          item("zoom-out", "Uitzoomen", "CmdOrCtrl+-"), item("zoom-reset", "Werkelijke grootte", "CmdOrCtrl+0"),
          item("fullscreen", "Volledig scherm", "F11")}},
    };
    auto balk = p.maak_menubalk(boom);
    // A result that is not a menu handle, or a bar the window refuses, both count as failure.
    if (!std::holds_alternative<std::shared_ptr<platform::Menuhandvat>>(balk) ||
        !p.zet_menubalk("main", std::get<std::shared_ptr<platform::Menuhandvat>>(balk))) {
      return std::string("menu bar");
    }
    // Ids from the menu bar and the tray menu are handled here alike; each is logged before it
    // acts, so a quit is recorded before the program ends.
    p.luister_naar_menu([&p](const std::string& id) {
      log("menu " + id);
      if (id == "quit" || id == "quit-tray") p.afsluiten(0);
      // An unknown state counts as windowed, so the first F11 asks for full screen.
      if (id == "fullscreen") p.zet_volledig_scherm("main", !p.is_volledig_scherm("main").value_or(false));
      if (id == "open") p.toon("main");
    });
    platform::Systeemvakopties vak;
    vak.id = "main-tray";
    vak.icoon = icoon(16);
    vak.tooltip = "Pelmora Crewdesk";
    vak.menu = {item("open", "Openen"), item("quit-tray", "Afsluiten")};
    vak.linksklik = [&p] {
      log("linksklik");
      p.toon("main");
    };
    if (!p.maak_systeemvak(vak)) return std::string("tray icon");
    if (const auto map = p.configuratiemap()) log("map " + win32::smal(map->wstring()));
    log("klaar");
    return std::nullopt;
  };
  const auto gebouwd = p.bouw({"com.pelmora.crewdesk.e2e", "Pelmora Crewdesk", icoon(32), {}},
                              std::move(registraties));
  if (std::holds_alternative<platform::Doorgestuurd>(gebouwd)) {
    log("doorgestuurd");
    return 0;
  }
  if (const auto* fout = std::get_if<platform::Bouwfout>(&gebouwd)) {
    log("fout " + fout->melding);
    std::fprintf(stderr, "error while running Pelmora Crewdesk: %s\n", fout->melding.c_str());
    return 1;
  }
  // draai returns the exit code; fflush(nullptr) flushes every C stream first because _Exit ends
  // the process without running atexit handlers, static destructors or stream flushing.
  const int code = p.draai();
  std::fflush(nullptr);
  std::_Exit(code);
}
