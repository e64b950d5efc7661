// The platform the client runs on: the web-view shell and the desktop
// facilities, as one small interface. The program above this layer never
// sees a toolkit type; a backend (GTK + WebKitGTK on Linux, Win32 on
// Windows) implements it, and the tests use an in-memory double. The
// interface speaks only in the neutral values of common/waarden.hpp and the
// standard library: a backend needs nothing of the program.
//
// Text: every string that crosses this interface is UTF-8 (titles, menu
// texts, addresses, tooltips); paths are std::filesystem::path.
//
// Threads: `bouw` and `draai` are called on the program's main thread, which
// becomes the event-loop thread. Every other call may be made from any
// thread: a backend carries window, web-view and menu work out on its
// event-loop thread; a call that hands back an answer waits for that thread,
// and runs inline when already on it. Handlers registered here are always
// called on the event-loop thread.
//
// Failures: a call that fails says so in its result (bool, std::optional);
// no exception crosses this interface.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/waarden.hpp"

namespace crewdesk::platform {

// ---- Web views ----------------------------------------------------------------

struct Vensteropties;

// A page asks for a new window (window.open, a link with target _blank).
struct PopupVerzoek {
  std::string url;
  std::optional<LogischePositie> positie;
  std::optional<LogischeGrootte> grootte;
  // Which document asked, and under which user gesture.
  Aanvrager aanvrager;
};

struct PopupStandaard {};  // let the web view take its own course
struct PopupWeigeren {};   // the pop-up does not open
struct PopupVenster;       // build this window and deliver the pop-up into it
using PopupAntwoord = std::variant<PopupStandaard, PopupWeigeren, PopupVenster>;

struct DownloadGevraagd {
  std::string url;
  std::string voorgestelde_bestemming;  // the web view's proposal; may be empty
};

struct DownloadKlaar {
  std::string url;
  std::optional<std::string> pad;  // where the file was saved, if the web view says
  bool gelukt = false;             // as the web view reports it
  // Which document started the download, and under which user gesture.
  Aanvrager aanvrager;
  // What the server announced and what arrived, so that a body cut off in
  // the middle (which the network layer may report as finished) is caught.
  std::optional<std::uint64_t> aangekondigde_lengte = std::nullopt;  // Content-Length, when sent
  std::string inhoudscodering{};                                     // Content-Encoding, when sent
  std::uint64_t ontvangen = 0;                                       // bytes written to the file
};

// A window's web process ended; the view shows nothing until it is told what to load.
struct Webprocesweg {
  std::string label;
  Proceseinde reden = Proceseinde::gecrasht;
  // Whether a page of the view ever showed before this (the engine's error
  // page and the offline card do not count).
  bool pagina_getoond = false;
};

struct Webviewhandlers {
  // A top-level navigation of the view (main frame; server redirects included).
  // Answer true to let it proceed. Empty: every navigation proceeds.
  std::function<bool(const std::string& url)> navigatie;
  // Empty: pop-ups take the web view's default course.
  std::function<PopupAntwoord(const PopupVerzoek&)> nieuw_venster;
  // Before anything is written: the destination to use, or nothing to keep the proposal.
  std::function<std::optional<std::string>(const DownloadGevraagd&)> download_gevraagd;
  std::function<void(const DownloadKlaar&)> download_klaar;
  // A mail or phone address the view cannot show: the program decides
  // whether the desktop's handler gets it, and hands it over itself. A
  // followed link names who asked; a script of the top document that
  // navigates there names nobody. Empty: the address goes nowhere.
  std::function<void(const std::string& url, const std::optional<Aanvrager>& aanvrager)> extern_adres;
  // The document title of the view changed (label of its window, new title).
  std::function<void(const std::string& label, const std::string& titel)> titel;
  // A main-frame load failed (a navigation the rule refused never arrives
  // here; a stopped one does, with its error). Answer true when the program
  // shows something of its own instead; the engine's error page then stays
  // away. Empty: the engine's page.
  std::function<bool(const std::string& label, const std::string& url, const Laadfout& fout)> laden_mislukt;
  // A page committed in the view: the address it shows now. The offline card
  // and the engine's error page are not reported.
  std::function<void(const std::string& label, const std::string& url)> getoond;
  // The view's web process ended. Empty: the view loads its page again.
  std::function<void(const Webprocesweg&)> webproces_weg;
};

struct Vensteropties {
  std::string label;
  std::string url;  // a page of the local asset origin, or a web address
  std::string titel;
  LogischeGrootte binnengrootte;
  std::optional<LogischeGrootte> min_binnengrootte;
  std::optional<LogischePositie> positie;  // none: centred or the platform's placement
  bool gecentreerd = false;
  bool vergrootbaar = true;
  bool maximaliseerbaar = true;
  bool minimaliseerbaar = true;
  bool sluitbaar = true;
  bool zichtbaar = true;
  bool gefocust = true;
  bool decoraties = true;
  Rgba achtergrond{255, 255, 255, 255};
  bool zoom_sneltoetsen = false;
  // A window of the program's own pages: it loads those pages and nothing
  // else, opens no window, starts nothing outside, and its pages have the
  // bridge to the program. Any other window never loads one of them.
  bool eigen_paginas = false;
  // Run at the start of every top-level document of the view, before its own scripts.
  std::vector<std::string> initialisatiescripts;
  Webviewhandlers handlers;
};

struct PopupVenster {
  Vensteropties opties;
  // The size and position a page asks for arrive after the window exists;
  // this applies them to the options before the window is shown.
  std::function<void(const PopupVerzoek& kenmerken, Vensteropties& opties)> kenmerken_toepassen;
};

// ---- Window events -----------------------------------------------------------

enum class Gebeurtenis { verplaatst, vergroot, sluitverzoek };

struct Venstergebeurtenis {
  Gebeurtenis soort;
  // Close requests only: set by the handler to keep the window.
  bool sluiten_annuleren = false;
};

// ---- Page commands -------------------------------------------------------------

// A call from a page of the local asset origin. Pages of any other origin have
// no bridge at all and never produce one.
struct Opdrachtverzoek {
  std::string naam;
  std::string args_json;
  std::string venster;  // label of the window whose page asked
  // Settle the page's promise, once, from any thread: with a JSON text, or
  // with an error text.
  std::function<void(std::string json)> oplossen;
  std::function<void(std::string fout)> verwerpen;
};

// ---- Menus and the tray -----------------------------------------------------------

// A native menu item that outlives the call that made it, so that its text
// and state can be changed later. Usable from any thread.
class Menupunthandvat {
 public:
  virtual ~Menupunthandvat() = default;
  virtual bool zet_tekst(const std::string& tekst) = 0;
  virtual bool zet_ingeschakeld(bool ingeschakeld) = 0;
};

// A native menu (a window's menu bar, or the tray's menu). Usable from any thread.
class Menuhandvat {
 public:
  virtual ~Menuhandvat() = default;
  // The item with this id, if the menu has one (at any depth).
  virtual std::shared_ptr<Menupunthandvat> punt(const std::string& id) = 0;
  // Inserts at a position of the top level: an item (its handle, or nothing on
  // failure), or a separator.
  virtual std::shared_ptr<Menupunthandvat> voeg_punt_in(std::size_t positie, const Menupunt& punt) = 0;
  virtual bool voeg_scheiding_in(std::size_t positie) = 0;
};

// The menu layer could not build a menu: its own description of why.
struct Menufout {
  std::string melding;
};
// A built menu bar (never empty), or the menu layer's error.
using Menubalkuitkomst = std::variant<std::shared_ptr<Menuhandvat>, Menufout>;

struct Systeemvakopties {
  std::string id;
  std::string titel;  // the program's name, for tray hosts that show one
  Afbeelding icoon;
  std::string tooltip;
  std::vector<Menupunt> menu;
  // A click with the left button on the icon itself.
  std::function<void()> linksklik;
};

// ---- The application ----------------------------------------------------------

struct Registraties {
  std::function<void()> tweede_start;  // another start of the program was forwarded here
  std::function<void(Opdrachtverzoek)> opdracht;
  // Runs once, when the loop is ready and the configured windows exist.
  // An error text makes the start fatal.
  std::function<std::optional<std::string>()> setup;
  std::function<void(const std::string& label, Venstergebeurtenis&)> venstergebeurtenis;
  // The web process of a window built from the configuration (which has no
  // handlers of its own) ended. Empty: the view loads its page again.
  std::function<void(const Webprocesweg&)> webproces_weg;
};

// What a backend needs to know of the program to build it.
struct Appgegevens {
  // Keys the single-instance check; also the windows' class, so that the
  // desktop ties them to the program's desktop entry.
  std::string app_id;
  std::string productnaam;
  // The default window icon (and the notifications' sender image).
  Afbeelding icoon;
  // The windows to build once the event loop is ready, before `setup` runs.
  std::vector<Vensteropties> vensters;
};

// A program to start detached, in the form each platform needs: POSIX
// starts `programma` with `argumenten`; Windows passes the command line the
// program's rules built (with the quoting the target reads, such as
// msiexec's) unchanged, and never rebuilds it from `argumenten`.
struct Startopdracht {
  std::filesystem::path programma;
  std::vector<std::string> argumenten;
  std::string windows_opdrachtregel;  // the parameters after the program
};

struct Gebouwd {};
struct Doorgestuurd {};  // another instance runs: the start was forwarded to it
struct Bouwfout {
  std::string melding;
};
using Bouwuitkomst = std::variant<Gebouwd, Doorgestuurd, Bouwfout>;

class Platform {
 public:
  virtual ~Platform() = default;

  // Builds the application: sets up the facilities and makes the single-instance
  // check, keyed on the application identifier. Main thread only.
  virtual Bouwuitkomst bouw(const Appgegevens& gegevens, Registraties registraties) = 0;
  // Runs the event loop until the program ends; the exit code. Main thread only.
  virtual int draai() = 0;
  // Ends the program with this exit code. Never vetoed.
  virtual void afsluiten(int code) = 0;
  // Starts a program that outlives this one (its own session, no console);
  // false when it could not be started.
  virtual bool start_losgekoppeld(const Startopdracht& opdracht) = 0;

  // Work for the event-loop thread, in order; never runs inline.
  virtual void post(std::function<void()> werk) = 0;
  // Work for the event-loop thread once `wacht` has passed; never runs inline.
  virtual void post_na(std::chrono::milliseconds wacht, std::function<void()> werk) = 0;
  // Work for the pool of worker threads.
  virtual void taak(std::function<void()> werk) = 0;
  // An ordinary background thread of its own, for work that never ends.
  virtual void start_draad(std::function<void()> werk) = 0;

  // Windows, looked up by label.
  virtual bool maak_venster(const Vensteropties& opties) = 0;
  virtual bool bestaat(const std::string& label) = 0;
  virtual bool toon(const std::string& label) = 0;
  virtual bool verberg(const std::string& label) = 0;
  virtual bool focus(const std::string& label) = 0;
  virtual bool herstel_minimalisatie(const std::string& label) = 0;
  virtual bool sluit(const std::string& label) = 0;
  virtual bool maximaliseer(const std::string& label) = 0;
  virtual bool zet_volledig_scherm(const std::string& label, bool aan) = 0;
  virtual bool zet_titel(const std::string& label, const std::string& titel) = 0;
  virtual bool voer_script_uit(const std::string& label, const std::string& script) = 0;
  // Loads an address in the window, as a navigation of the window's own.
  virtual bool laad(const std::string& label, const std::string& url) = 0;
  // Shows the offline card in the window in place of the card's address:
  // the address stays the window's, and the card goes back to it once the
  // application host answers.
  virtual bool toon_offlinekaart(const std::string& label, const Offlinekaart& kaart) = 0;
  virtual bool zet_zoom(const std::string& label, double factor) = 0;
  virtual bool zet_binnengrootte(const std::string& label, LogischeGrootte grootte) = 0;
  virtual bool zet_buitenpositie(const std::string& label, LogischePositie positie) = 0;

  virtual std::optional<bool> is_zichtbaar(const std::string& label) = 0;
  virtual std::optional<bool> is_gemaximaliseerd(const std::string& label) = 0;
  virtual std::optional<bool> is_volledig_scherm(const std::string& label) = 0;
  virtual std::optional<FysiekePositie> buitenpositie(const std::string& label) = 0;
  virtual std::optional<FysiekeGrootte> binnengrootte(const std::string& label) = 0;
  virtual std::optional<double> schaalfactor(const std::string& label) = 0;
  virtual std::optional<std::vector<Monitor>> monitoren() = 0;

  // Menus. Every chosen item of every menu (menu bar and tray alike) reaches
  // every listener with its id.
  virtual Menubalkuitkomst maak_menubalk(const std::vector<Menupunt>& boom) = 0;
  // Replaces the window's whole menu bar.
  virtual bool zet_menubalk(const std::string& label, std::shared_ptr<Menuhandvat> balk) = 0;
  virtual void luister_naar_menu(std::function<void(const std::string& id)> luisteraar) = 0;
  virtual bool minimaliseer(const std::string& label) = 0;
  // A small image at the corner of the window's icon.
  virtual bool zet_badge(const std::string& label, const Afbeelding& badge) = 0;

  // The tray icon; its menu's handle, or nothing when it cannot be made.
  virtual std::shared_ptr<Menuhandvat> maak_systeemvak(const Systeemvakopties& opties) = 0;
  virtual bool zet_systeemvak_tooltip(const std::string& id, const std::string& tekst) = 0;
  // Whether a tray host shows the icon right now.
  virtual bool systeemvak_getoond() = 0;

  // Desktop facilities.
  virtual bool toon_melding(const std::string& titel, const std::string& tekst) = 0;
  // The desktop's default handler for an address (the program decides which
  // addresses go out; a backend refuses anything but http, https, mailto and tel).
  virtual bool open_url(const std::string& url) = 0;
  // The desktop's default handler for a file.
  virtual bool open_bestand(const std::filesystem::path& pad) = 0;
  // The user's locale as the desktop's own query prints it (on Windows the
  // output of the registry query for LocaleName); nothing on a platform
  // whose language comes from the environment alone, or when the query fails.
  virtual std::optional<std::string> landinstelling() = 0;
  // Whether the desktop treats the file's content type as something it runs;
  // nothing when it cannot tell. A desktop that counts every text file as
  // runnable (as a shell could run it) counts text only when its type is one
  // of `scripttypen` or derives from one; a platform without content types
  // answers nothing.
  virtual std::optional<bool> is_uitvoerbaar_type(const std::filesystem::path& bestand,
                                                  const std::vector<std::string>& scripttypen) = 0;
  virtual std::optional<std::filesystem::path> configuratiemap() = 0;
  virtual std::optional<std::filesystem::path> downloadmap() = 0;
  // The network became available again, or the machine woke from suspend.
  // Listeners are called on the event-loop thread.
  virtual void luister_naar_netwerk(std::function<void()> luisteraar) = 0;
};

}  // namespace crewdesk::platform
