// One window with its web view, and everything the shell does at the view's
// edges: navigation and pop-up decisions, downloads, titles, window events,
// and the page-command bridge of the built-in pages.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/gtk/menubalk.hpp"
#include "platform/platform.hpp"

namespace crewdesk::gtk {

class GtkPlatform;

struct WebVenster {
  GtkPlatform& platform;
  std::string label;
  platform::Webviewhandlers handlers;
  GtkWindow* venster = nullptr;
  GtkBox* doos = nullptr;
  WebKitWebView* view = nullptr;
  // Shows only pages of the local asset origin, which reach the bridge.
  bool lokaal = false;
  // Full screen as the window manager last confirmed it, and as the program
  // last asked for it while that is not confirmed yet: a second request that
  // comes before the first is confirmed starts from what was asked.
  bool volledig_scherm = false;
  std::optional<bool> gevraagd_volledig_scherm;
  bool zichtbaar_na_klaar = true;
  // Mapped: on screen (or minimised by a window manager that keeps it mapped).
  bool in_beeld = false;
  // The geometry last seen on screen: outer position and window size.
  std::optional<GdkRectangle> laatste_geometrie;
  // The engine's error page of a failed main-frame load is on show: the page
  // could not be reached. Showing the window tries that load again, so that a
  // window loaded while the server was down does not greet the user with a
  // connection error once it answers.
  bool toont_foutpagina = false;
  // A load just failed; the next load to start is the engine's error page.
  bool foutpagina_volgt = false;
  // The offline card was asked for: the next load to start is the card's.
  bool kaart_volgt = false;
  // The load under way, or the page on show, is the offline card, standing
  // in for this address. Showing the window tries that address again at
  // once, as for the error page.
  bool laadt_kaart = false;
  std::optional<std::string> kaart_url = std::nullopt;
  // A page of the view showed (not the error page, not the card): its web
  // process could run content at least once.
  bool pagina_getoond = false;
  // A top-level navigation already judged when its link was followed.
  std::string beoordeelde_url;
  // A step of the main frame's navigation the rule refused and stopped.
  std::string geweigerde_url;
  // What the web process reported just before a navigation asks (monotonic
  // µs): a link inside a frame that navigates that frame only, or a form the
  // top-level document sent through its submit event.
  // Or a link the top-level document itself followed (hoofdlink).
  struct Kadernavigatie {
    bool formulier = false;
    std::string url;
    gint64 tijd = 0;
    bool hoofdlink = false;
  };
  std::optional<Kadernavigatie> kadernavigatie;
  // Reported by the web process while the page's window.open runs: whether
  // its features name a position. Taken by the pop-up that call opens.
  std::optional<bool> popup_met_positie;
  // Reported with it: the window.open running is the top-level document's own.
  bool popup_van_hoofdkader = false;
  // The navigations the view asked about lately, with who asked for them: a
  // download they turn into is traced back to its navigation by its address.
  struct Aanvraag {
    std::string url;
    Aanvrager aanvrager;
    gint64 tijd = 0;
  };
  std::deque<Aanvraag> aanvragen;
  // This pop-up's opener asked for a position, also where it reads (0, 0).
  bool positie_gevraagd = false;
  // Pop-ups: their requested size and position arrive after the window exists.
  std::function<void(const platform::PopupVerzoek&, platform::Vensteropties&)> kenmerken_toepassen;
  platform::Vensteropties opties;
  std::shared_ptr<GtkMenubalk> menubalk;
};

// The window's inner size, as the program sees it, is the web view's area: the
// menu bar lies outside it, so the GTK window is taller by the bar's height.
// That height (0 without a bar), and the window's size for a web view of the
// given area.
int menubalk_hoogte(const WebVenster& w);
void zet_webviewgrootte(WebVenster& w, int breedte, int hoogte);
// Applies the options' minimum web-view area to the window, bar included.
void pas_minimum_toe(WebVenster& w);

// Builds window and view from the options; nullptr when the view cannot be made.
// `gerelateerd` is the opener's view when the window receives a pop-up.
WebVenster* maak_webvenster(GtkPlatform& platform, const platform::Vensteropties& opties, WebKitWebView* gerelateerd);

// Puts the offline card up in the window, in place of its address.
void toon_kaart(WebVenster& w, const Offlinekaart& kaart);

// Connects the download handling of the shared web context (once).
void koppel_downloads(WebKitWebContext* context);

// Serves the built-in pages under the local asset origin.
void registreer_lokaal_schema(WebKitWebContext* context);

}  // namespace crewdesk::gtk
