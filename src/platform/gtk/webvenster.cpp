#include "platform/gtk/webvenster.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/lokale_oorsprong.hpp"
#include "common/offlinekaart.hpp"
#include "common/url.hpp"
#include "platform/gtk/gobject.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "platform/gtk/ingebed.hpp"
#include "platform/gtk/vensterfuncties.hpp"
#include "platform/gtk/webproces/berichten.hpp"
#include "platform/gtk/webproces/koppeling.hpp"

namespace crewdesk::gtk {

namespace {

constexpr const char* brugwereld = "crewdesk-brug";
constexpr const char* brugnaam = "crewdesk";

// ---- The bridge of the built-in pages -----------------------------------------

// Holds the page's pending promise until the program answers, from whatever
// thread; the answer itself is given on the loop thread, once.
struct Antwoordkanaal {
  Antwoordkanaal(WebKitScriptMessageReply* a, JSCContext* c)
      : antwoord(webkit_script_message_reply_ref(a)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~Antwoordkanaal() {
    webkit_script_message_reply_unref(antwoord);
    g_object_unref(context);
  }
  Antwoordkanaal(const Antwoordkanaal&) = delete;
  Antwoordkanaal& operator=(const Antwoordkanaal&) = delete;

  WebKitScriptMessageReply* antwoord;
  JSCContext* context;
  std::atomic<bool> gebruikt{false};
};

gboolean bij_opdracht(WebKitUserContentManager*, JSCValue* waarde, WebKitScriptMessageReply* antwoord,
                      gpointer data) {
  auto* w = static_cast<WebVenster*>(data);
  // A second guard besides the isolated world: the view must still show a
  // page of the local origin.
  if (!heeft_paginarechten(w->label, als_tekst(webkit_web_view_get_uri(w->view))) || !jsc_value_is_object(waarde)) {
    webkit_script_message_reply_return_error_message(antwoord, "refused");
    return TRUE;
  }
  GPtr<JSCValue> naam(jsc_value_object_get_property(waarde, "naam"));
  GPtr<JSCValue> args(jsc_value_object_get_property(waarde, "args"));
  GChars naam_tekst(jsc_value_to_string(naam.get()));
  GChars args_tekst(jsc_value_to_string(args.get()));

  auto kanaal = std::make_shared<Antwoordkanaal>(antwoord, jsc_value_get_context(waarde));

  const UiDraad* ui = &w->platform.ui();
  platform::Opdrachtverzoek verzoek;
  verzoek.naam = als_tekst(naam_tekst.get());
  verzoek.args_json = als_tekst(args_tekst.get());
  verzoek.venster = w->label;
  verzoek.oplossen = [kanaal, ui](std::string json) {
    if (kanaal->gebruikt.exchange(true)) return;
    ui->post([kanaal, json = std::move(json)] {
      GPtr<JSCValue> v(jsc_value_new_from_json(kanaal->context, json.c_str()));
      if (v) {
        webkit_script_message_reply_return_value(kanaal->antwoord, v.get());
      } else {
        webkit_script_message_reply_return_error_message(kanaal->antwoord, "invalid answer");
      }
    });
  };
  verzoek.verwerpen = [kanaal, ui](std::string fout) {
    if (kanaal->gebruikt.exchange(true)) return;
    ui->post([kanaal, fout = std::move(fout)] {
      webkit_script_message_reply_return_error_message(kanaal->antwoord, fout.c_str());
    });
  };
  if (w->platform.registraties().opdracht) {
    w->platform.registraties().opdracht(std::move(verzoek));
  } else {
    verzoek.verwerpen("no commands");
  }
  return TRUE;
}

void voeg_script_toe(WebKitUserContentManager* ucm, const char* bron, const char* wereld,
                     const char* const* toegestaan) {
  WebKitUserScript* script =
      wereld == nullptr
          ? webkit_user_script_new(bron, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                   toegestaan, nullptr)
          : webkit_user_script_new_for_world(bron, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, wereld, toegestaan, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
}

// The bridge: a handler registered only in an isolated world, whose script is
// injected only into top-level documents of the local origin. Pages of any
// other origin — a frame, a page navigated to, a pop-up — never see it.
void richt_brug_in(WebKitUserContentManager* ucm, WebVenster* w) {
  static const std::string toegestaan_patroon = lokaal_adres("*");
  const char* const toegestaan[] = {toegestaan_patroon.c_str(), nullptr};
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, brugnaam, brugwereld);
  g_signal_connect(ucm, "script-message-with-reply-received::crewdesk", G_CALLBACK(bij_opdracht), w);
  voeg_script_toe(ucm, ingebed::brug_wereld_js, brugwereld, toegestaan);
  voeg_script_toe(ucm, ingebed::brug_pagina_js, nullptr, toegestaan);
}

// ---- Policy decisions -----------------------------------------------------------

bool is_mail_of_telefoon(const std::string& url) {
  const auto u = parse_url(url);
  return u && (u->scheme == "mailto" || u->scheme == "tel");
}

std::string verzoek_url(WebKitNavigationAction* actie) {
  return als_tekst(webkit_uri_request_get_uri(webkit_navigation_action_get_request(actie)));
}

// ---- User gestures -------------------------------------------------------------

// The user's clicks, taps and key presses on the program's web views, numbered
// in order (loop thread only). A request the engine says the user made gets
// the latest number, so that one gesture can start one thing outside the page.
std::uint64_t gebaren = 0;

gboolean bij_invoer(GtkWidget*, GdkEvent* e, gpointer) {
  switch (e->type) {
    case GDK_BUTTON_PRESS:
    case GDK_KEY_PRESS:
    case GDK_TOUCH_BEGIN:
      ++gebaren;
      break;
    default:
      break;
  }
  return FALSE;
}

std::optional<std::uint64_t> gebaar_van(WebKitNavigationAction* actie) {
  if (!webkit_navigation_action_is_user_gesture(actie) || gebaren == 0) return std::nullopt;
  return gebaren;
}

// The top-level document's address, for a request it made itself.
std::optional<std::string> hoofddocument_van(WebVenster& w) {
  const char* uri = webkit_web_view_get_uri(w.view);
  if (uri == nullptr) return std::nullopt;
  return std::string(uri);
}

constexpr gint64 kAanvraag_geldig_us = 30 * G_USEC_PER_SEC;

void noteer_aanvraag(WebVenster& w, const std::string& url, const Aanvrager& aanvrager) {
  constexpr std::size_t bewaard = 16;
  w.aanvragen.push_back({url, aanvrager, g_get_monotonic_time()});
  while (w.aanvragen.size() > bewaard) w.aanvragen.pop_front();
}

// Who asked for the navigation to `url` lately; nobody known: a frame's, without a gesture.
Aanvrager aanvrager_van(const WebVenster& w, const std::string& url) {
  const gint64 nu = g_get_monotonic_time();
  for (auto a = w.aanvragen.rbegin(); a != w.aanvragen.rend(); ++a) {
    if (a->url == url && nu - a->tijd <= kAanvraag_geldig_us) return a->aanvrager;
  }
  return {};
}

// The address without its query and fragment: a form sent by GET replaces
// its action's query with its fields.
std::string_view zonder_query(std::string_view url) { return url.substr(0, url.find_first_of("?#")); }

using Kadermelding = std::optional<WebVenster::Kadernavigatie>;

// The web process's report about the navigation that asks now; it counts
// once, and only for the navigation that follows it at once.
Kadermelding neem_kadermelding(WebVenster& w) {
  constexpr gint64 geldig_us = 2 * G_USEC_PER_SEC;
  auto melding = std::exchange(w.kadernavigatie, std::nullopt);
  if (melding && g_get_monotonic_time() - melding->tijd > geldig_us) melding.reset();
  return melding;
}

// Whether this followed link or sent form is the window's own and may be
// judged now: a link unless the web process just reported it as staying inside
// its frame; a form only when the web process just reported it as sent by the
// top-level document. Any other form (a frame's, one a script sent without a
// submit event) is judged when its request starts, where the view tells the
// main frame's from a frame's. The report counts once, and only for the
// navigation that follows it at once.
bool mag_nu_beoordelen(const Kadermelding& melding, const std::string& url, WebKitNavigationType type) {
  if (type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    return !(melding && !melding->formulier && !melding->hoofdlink && melding->url == url);
  }
  return melding && melding->formulier && zonder_query(melding->url) == zonder_query(url);
}

// Whether the top-level document itself followed this link or sent this form.
bool door_hoofddocument(const Kadermelding& melding, const std::string& url, WebKitNavigationType type) {
  if (!melding) return false;
  if (type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return melding->hoofdlink && melding->url == url;
  return melding->formulier && zonder_query(melding->url) == zonder_query(url);
}

// The page's window.open is running (or has returned): whether its features
// name a position. Only the pop-up of that call reads it.
void neem_popupkenmerken(WebVenster& w, GVariant* inhoud) {
  if (inhoud == nullptr || !g_variant_is_of_type(inhoud, G_VARIANT_TYPE(webproces::type_popupkenmerken))) return;
  const gchar* wat = nullptr;
  gboolean hoofdkader = FALSE;
  g_variant_get(inhoud, "(&sb)", &wat, &hoofdkader);
  if (g_strcmp0(wat, "positie") == 0) {
    w.popup_met_positie = true;
  } else if (g_strcmp0(wat, "geen") == 0) {
    w.popup_met_positie = false;
  } else {
    w.popup_met_positie.reset();
  }
  w.popup_van_hoofdkader = w.popup_met_positie.has_value() && hoofdkader != FALSE;
}

gboolean bij_webprocesbericht(WebKitWebView*, WebKitUserMessage* bericht, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(bericht), webproces::bericht_popupkenmerken) == 0) {
    neem_popupkenmerken(*static_cast<WebVenster*>(data), webkit_user_message_get_parameters(bericht));
    return TRUE;
  }
  if (g_strcmp0(webkit_user_message_get_name(bericht), webproces::bericht_kadernavigatie) != 0) return FALSE;
  GVariant* inhoud = webkit_user_message_get_parameters(bericht);
  if (inhoud == nullptr || !g_variant_is_of_type(inhoud, G_VARIANT_TYPE(webproces::type_kadernavigatie))) return TRUE;
  const gchar* soort = nullptr;
  const gchar* url = nullptr;
  g_variant_get(inhoud, "(&s&s)", &soort, &url);  // borrowed from the message
  static_cast<WebVenster*>(data)->kadernavigatie = WebVenster::Kadernavigatie{
      g_strcmp0(soort, "formulier") == 0, als_tekst(url), g_get_monotonic_time(), g_strcmp0(soort, "hoofdlink") == 0};
  return TRUE;
}

// The offline card is on its way in for this address (asked for, or loading):
// it stands in for an address the window already showed or tried, and is no
// navigation to judge.
bool is_kaartlading(const WebVenster& w, const std::string& url) {
  return (w.kaart_volgt || w.laadt_kaart) && w.kaart_url && *w.kaart_url == url;
}

// Judges one step of the main frame's navigation (its first address, each
// redirect, its answer), once per address. False: refused; the caller stops it.
bool beoordeel_stap(WebVenster& w, const std::string& url) {
  if (is_kaartlading(w, url)) return true;
  if (url == w.beoordeelde_url) return true;
  if (url == w.geweigerde_url) return false;
  if (!w.handlers.navigatie(url)) {
    w.geweigerde_url = url;
    return false;
  }
  w.beoordeelde_url = url;
  return true;
}

// An answer the view cannot show is saved as a file, as an attachment is: the
// engine's default would drop it without a word. An answer without content
// (204, 205) leaves the page as it is.
bool wordt_download(WebKitResponsePolicyDecision* antwoord) {
  if (webkit_response_policy_decision_is_mime_type_supported(antwoord)) return false;
  const guint status = webkit_uri_response_get_status_code(webkit_response_policy_decision_get_response(antwoord));
  return status != SOUP_STATUS_NO_CONTENT && status != SOUP_STATUS_RESET_CONTENT;
}

gboolean bij_beleid(WebKitWebView*, WebKitPolicyDecision* besluit, WebKitPolicyDecisionType soort, gpointer data) {
  auto* w = static_cast<WebVenster*>(data);
  switch (soort) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* actie = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(besluit));
      const std::string url = verzoek_url(actie);
      // No window but the start window, nor a frame in one, shows a built-in page.
      if (!w->lokaal && !venster_mag_laden(false, url)) {
        webkit_policy_decision_ignore(besluit);
        return TRUE;
      }
      if (w->lokaal) {
        // The start window shows the built-in page and nothing else.
        if (venster_mag_laden(true, url)) return FALSE;
        webkit_policy_decision_ignore(besluit);
        return TRUE;
      }
      const auto type = webkit_navigation_action_get_navigation_type(actie);
      const bool link = type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED || type == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED;
      const Kadermelding melding = link ? neem_kadermelding(*w) : std::nullopt;
      const Aanvrager aanvrager{
          door_hoofddocument(melding, url, type) ? hoofddocument_van(*w) : std::nullopt, gebaar_van(actie)};
      // A download this navigation turns into is traced back to it.
      noteer_aanvraag(*w, url, aanvrager);
      if (!w->handlers.navigatie) return FALSE;
      // A followed link (or a form the page sent itself) is a top-level
      // navigation of this view and is judged now, before any request leaves.
      // Other navigations (scripts, redirects) look the same as a frame
      // loading here; they are judged as their request starts, at each
      // redirect and at the response, where the main frame can be told apart.
      if (!link) return FALSE;
      // The view cannot show mail and phone addresses, in the window or in a
      // frame; the desktop's handler can, when the link's document may start it.
      const bool mail = type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED && is_mail_of_telefoon(url);
      // A frame's own navigation is judged at its response, as frames are.
      if (!mail && !mag_nu_beoordelen(melding, url, type)) return FALSE;
      // A followed link is the user's own request: judged afresh every time.
      w->geweigerde_url.clear();
      if (!beoordeel_stap(*w, url)) {
        webkit_policy_decision_ignore(besluit);
        return TRUE;
      }
      if (is_mail_of_telefoon(url)) {
        if (w->handlers.extern_adres) w->handlers.extern_adres(url, aanvrager);
        webkit_policy_decision_ignore(besluit);
        return TRUE;
      }
      return FALSE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* antwoord = WEBKIT_RESPONSE_POLICY_DECISION(besluit);
      if (w->lokaal) return FALSE;
      if (w->handlers.navigatie && webkit_response_policy_decision_is_main_frame_main_resource(antwoord)) {
        const std::string url =
            als_tekst(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(antwoord)));
        const bool toegestaan = beoordeel_stap(*w, url);
        w->beoordeelde_url.clear();
        if (!toegestaan) {
          webkit_policy_decision_ignore(besluit);
          return TRUE;
        }
      }
      if (wordt_download(antwoord)) {
        if (webkit_response_policy_decision_is_main_frame_main_resource(antwoord)) {
          // The window's own navigation: the top-level document's download.
          const std::string url =
              als_tekst(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(antwoord)));
          noteer_aanvraag(*w, url, Aanvrager{hoofddocument_van(*w), aanvrager_van(*w, url).gebaar});
        }
        webkit_policy_decision_download(besluit);
        return TRUE;
      }
      return FALSE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
    default:
      // Links with a target open through "create", where pop-ups are decided.
      return FALSE;
  }
}

GtkWidget* bij_popup(WebKitWebView* view, WebKitNavigationAction* actie, gpointer data) {
  auto* w = static_cast<WebVenster*>(data);
  if (w->lokaal || !w->handlers.nieuw_venster) return nullptr;
  // Counts for this pop-up only, whatever becomes of it.
  const bool positie_gevraagd = std::exchange(w->popup_met_positie, std::nullopt).value_or(false);
  const bool van_hoofdkader = std::exchange(w->popup_van_hoofdkader, false);
  platform::PopupVerzoek verzoek{verzoek_url(actie), std::nullopt, std::nullopt, {}};
  // The top-level document's own window.open, or a link it followed itself
  // (a link with a target asks no navigation first, so its report waits here).
  bool hoofdlink = false;
  if (w->kadernavigatie && w->kadernavigatie->hoofdlink && w->kadernavigatie->url == verzoek.url) {
    hoofdlink = neem_kadermelding(*w).has_value();
  }
  if (van_hoofdkader || hoofdlink) verzoek.aanvrager.hoofddocument = hoofddocument_van(*w);
  verzoek.aanvrager.gebaar = gebaar_van(actie);
  const platform::PopupAntwoord antwoord = w->handlers.nieuw_venster(verzoek);
  const auto* venster = std::get_if<platform::PopupVenster>(&antwoord);
  if (venster == nullptr) return nullptr;
  // The requested size and position are known once the page asks to be
  // shown; the window waits hidden until then.
  platform::Vensteropties opties = venster->opties;
  const bool tonen = opties.zichtbaar;
  opties.zichtbaar = false;
  WebVenster* nieuw = w->platform.bouw_venster(opties, view);
  if (nieuw == nullptr) return nullptr;
  nieuw->zichtbaar_na_klaar = tonen;
  nieuw->positie_gevraagd = positie_gevraagd;
  nieuw->kenmerken_toepassen = venster->kenmerken_toepassen;
  return GTK_WIDGET(nieuw->view);
}

void bij_klaar_om_te_tonen(WebKitWebView* view, gpointer data) {
  auto* w = static_cast<WebVenster*>(data);
  if (w->kenmerken_toepassen) {
    GdkRectangle g{0, 0, 0, 0};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &g);
    platform::PopupVerzoek kenmerken{als_tekst(webkit_web_view_get_uri(view)), std::nullopt, std::nullopt, {}};
    if (g.width > 0 && g.height > 0) kenmerken.grootte = LogischeGrootte{double(g.width), double(g.height)};
    // The engine leaves (0, 0) where no position was asked for; the web
    // process said whether this pop-up's features named one.
    if (g.x != 0 || g.y != 0 || w->positie_gevraagd) kenmerken.positie = LogischePositie{double(g.x), double(g.y)};
    w->kenmerken_toepassen(kenmerken, w->opties);
    gtk_window_resize(w->venster, int(std::lround(w->opties.binnengrootte.breedte)),
                      int(std::lround(w->opties.binnengrootte.hoogte)));
    if (w->opties.positie) {
      gtk_window_move(w->venster, int(std::lround(w->opties.positie->x)), int(std::lround(w->opties.positie->y)));
    }
  }
  if (w->zichtbaar_na_klaar) gtk_window_present(w->venster);
}

void bij_titel(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* w = static_cast<WebVenster*>(data);
  if (w->handlers.titel) w->handlers.titel(w->label, als_tekst(webkit_web_view_get_title(view)));
}

gboolean bij_toestemming(WebKitWebView*, WebKitPermissionRequest* verzoek, gpointer) {
  // Pages get no device, location or notification permissions.
  webkit_permission_request_deny(verzoek);
  return TRUE;
}

// A step of the main frame's navigation that the window's rule refuses is
// stopped; the page on show stays.
void stop_als_geweigerd(WebVenster& w, WebKitWebView* view, const std::string& url) {
  if (w.lokaal || !w.handlers.navigatie || url.empty()) return;
  if (url == w.geweigerde_url || !beoordeel_stap(w, url)) webkit_web_view_stop_loading(view);
}

void bij_laden(WebKitWebView* view, WebKitLoadEvent gebeurtenis, gpointer data) {
  auto* w = static_cast<WebVenster*>(data);
  switch (gebeurtenis) {
    case WEBKIT_LOAD_STARTED:
      w->toont_foutpagina = w->foutpagina_volgt;
      w->foutpagina_volgt = false;
      w->laadt_kaart = w->kaart_volgt;
      w->kaart_volgt = false;
      if (!w->laadt_kaart) w->kaart_url.reset();
      break;
    case WEBKIT_LOAD_REDIRECTED:
      // Each server redirect of the main frame is judged as it is followed,
      // whoever started the navigation, so that a sign-on step between two
      // hops counts for the hops after it.
      stop_als_geweigerd(*w, view, als_tekst(webkit_web_view_get_uri(view)));
      break;
    case WEBKIT_LOAD_COMMITTED:
      // A page was shown: an address refused before may be handed over
      // again. Until then the engine may try a refused load more than once
      // (a failure, a retry in another web process), and it is handed over once.
      w->geweigerde_url.clear();
      w->beoordeelde_url.clear();
      if (!w->laadt_kaart && !w->toont_foutpagina) {
        w->pagina_getoond = true;
        if (w->handlers.getoond) w->handlers.getoond(w->label, als_tekst(webkit_web_view_get_uri(view)));
      }
      break;
    case WEBKIT_LOAD_FINISHED:
      w->beoordeelde_url.clear();
      break;
  }
}

// The first request of a main-frame navigation that no link started (a
// script, a reload): only here does the view say that it is the main frame's.
void bij_bron_start(WebKitWebView* view, WebKitWebResource* bron, WebKitURIRequest* verzoek, gpointer data) {
  if (bron != webkit_web_view_get_main_resource(view)) return;
  stop_als_geweigerd(*static_cast<WebVenster*>(data), view, als_tekst(webkit_uri_request_get_uri(verzoek)));
}

gboolean bij_laden_mislukt(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* fout, gpointer data) {
  auto* w = static_cast<WebVenster*>(data);
  const std::string url = als_tekst(uri);
  // A navigation stopped because the rule refused it: its page stays, and
  // nothing of the refused address is shown.
  if (!url.empty() && url == w->geweigerde_url) {
    w->foutpagina_volgt = false;
    return TRUE;
  }
  if (!w->lokaal && w->handlers.navigatie) {
    // mail and phone addresses a script navigates to: the view cannot show
    // them, the desktop's handler can (as for a followed link).
    if (g_error_matches(fout, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) && is_mail_of_telefoon(url)) {
      if (w->handlers.extern_adres) w->handlers.extern_adres(url, std::nullopt);
      w->foutpagina_volgt = false;
      return TRUE;
    }
    // A navigation that never got an answer (no such host, refused, a bad
    // certificate) is still judged: an address the window may not show goes
    // to the browser, and the application stays.
    if (url != w->beoordeelde_url && !beoordeel_stap(*w, url)) {
      w->foutpagina_volgt = false;
      return TRUE;
    }
  }
  // The program may show something of its own instead of the error page
  // (the offline card, for a host that cannot be reached).
  if (w->handlers.laden_mislukt) {
    w->foutpagina_volgt = false;
    const Laadfout laadfout{als_tekst(g_quark_to_string(fout->domain)), fout->code};
    if (w->handlers.laden_mislukt(w->label, url, laadfout)) return TRUE;
  }
  // A load that was stopped (by a policy decision, a new load or a download)
  // leaves the page as it was; any other failure puts the error page up.
  const bool gestopt = g_error_matches(fout, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                       g_error_matches(fout, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
                       g_error_matches(fout, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
  w->foutpagina_volgt = !gestopt;
  return FALSE;
}

Proceseinde als_proceseinde(WebKitWebProcessTerminationReason reden) {
  switch (reden) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return Proceseinde::gecrasht;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return Proceseinde::geheugenlimiet;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return Proceseinde::beeindigd;
  }
  return Proceseinde::gecrasht;
}

void bij_webproces_weg(WebKitWebView* view, WebKitWebProcessTerminationReason reden, gpointer data) {
  auto* w = static_cast<WebVenster*>(data);
  // Whatever showed is gone with its process.
  w->toont_foutpagina = false;
  w->foutpagina_volgt = false;
  w->kaart_volgt = false;
  w->laadt_kaart = false;
  w->kaart_url.reset();
  const platform::Webprocesweg weg{w->label, als_proceseinde(reden), w->pagina_getoond};
  if (w->handlers.webproces_weg) {
    w->handlers.webproces_weg(weg);
  } else if (w->lokaal && w->platform.registraties().webproces_weg) {
    // The windows of the configuration (the start window) have no handlers of their own.
    w->platform.registraties().webproces_weg(weg);
  } else {
    // A crashed page must not leave an empty window behind.
    webkit_web_view_reload(view);
  }
}

// ---- Window events ----------------------------------------------------------------

void stuur(WebVenster* w, platform::Gebeurtenis soort, bool* annuleren = nullptr) {
  auto& handler = w->platform.registraties().venstergebeurtenis;
  if (!handler) return;
  platform::Venstergebeurtenis g{soort, false};
  const std::string label = w->label;  // the handler may close the window
  handler(label, g);
  if (annuleren != nullptr) *annuleren = g.sluiten_annuleren;
}

gboolean bij_sluitverzoek(GtkWidget*, GdkEvent*, gpointer data) {
  bool annuleren = false;
  stuur(static_cast<WebVenster*>(data), platform::Gebeurtenis::sluitverzoek, &annuleren);
  return annuleren ? TRUE : FALSE;
}

GdkRectangle geometrie_van(GtkWindow* venster) {
  GdkRectangle nu{0, 0, 0, 0};
  gtk_window_get_position(venster, &nu.x, &nu.y);
  gtk_window_get_size(venster, &nu.width, &nu.height);
  return nu;
}

// A move or a resize is a change of the geometry the window had on screen.
// The configure events that arrive around mapping only report where the
// window was put (by the program before showing it, or by the window
// manager), so they set the baseline instead.
gboolean bij_configuratie(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* w = static_cast<WebVenster*>(data);
  const GdkRectangle nu = geometrie_van(GTK_WINDOW(widget));
  const auto vorige = w->laatste_geometrie;
  w->laatste_geometrie = nu;
  if (!w->in_beeld || !vorige) return FALSE;
  if (vorige->x != nu.x || vorige->y != nu.y) stuur(w, platform::Gebeurtenis::verplaatst);
  if (vorige->width != nu.width || vorige->height != nu.height) stuur(w, platform::Gebeurtenis::vergroot);
  return FALSE;
}

gboolean bij_in_beeld(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* w = static_cast<WebVenster*>(data);
  w->in_beeld = true;
  w->laatste_geometrie = geometrie_van(GTK_WINDOW(widget));
  return FALSE;
}

gboolean bij_uit_beeld(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<WebVenster*>(data)->in_beeld = false;
  return FALSE;
}

gboolean bij_vensterstaat(GtkWidget*, GdkEventWindowState* e, gpointer data) {
  auto* w = static_cast<WebVenster*>(data);
  w->volledig_scherm = (e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  // A confirmation of an earlier request is no answer to the latest one.
  if (w->gevraagd_volledig_scherm == w->volledig_scherm) w->gevraagd_volledig_scherm.reset();
  return FALSE;
}

void bij_vernietigd(GtkWidget*, gpointer data) {
  auto* w = static_cast<WebVenster*>(data);
  w->platform.vergeet(w->label);  // deletes w
}

void zet_achtergrond(GtkWidget* widget, const Rgba& kleur) {
  GtkCssProvider* css = gtk_css_provider_new();
  char regel[128];
  g_snprintf(regel, sizeof regel, "window { background-color: rgba(%u,%u,%u,%.3f); }", kleur.r, kleur.g, kleur.b,
             kleur.a / 255.0);
  gtk_css_provider_load_from_data(css, regel, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// ---- Downloads -------------------------------------------------------------------------

struct Downloadstaat {
  platform::Webviewhandlers handlers;
  std::string url;
  bool mislukt = false;
  Aanvrager aanvrager;
};

std::optional<std::string> pad_van_uri(const char* uri) {
  if (uri == nullptr) return std::nullopt;
  GChars pad(g_filename_from_uri(uri, nullptr, nullptr));
  if (!pad) return std::nullopt;
  return std::string(pad.get());
}

gboolean bij_bestemming(WebKitDownload* download, gchar* voorgesteld, gpointer data) {
  auto* staat = static_cast<Downloadstaat*>(data);
  if (!staat->handlers.download_gevraagd) return FALSE;
  const auto bestemming = staat->handlers.download_gevraagd({staat->url, als_tekst(voorgesteld)});
  if (!bestemming) return FALSE;
  GChars uri(g_filename_to_uri(bestemming->c_str(), nullptr, nullptr));
  if (!uri) return FALSE;
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void bij_download_mislukt(WebKitDownload*, GError*, gpointer data) { static_cast<Downloadstaat*>(data)->mislukt = true; }

// The network layer reports a connection dropped in the middle of the body
// as a finished download, with the partial file under its final name: the
// program compares what was announced with what arrived.
void bij_download_klaar(WebKitDownload* download, gpointer data) {
  auto* staat = static_cast<Downloadstaat*>(data);
  platform::DownloadKlaar klaar{.url = staat->url,
                                .pad = pad_van_uri(webkit_download_get_destination(download)),
                                .gelukt = !staat->mislukt,
                                .aanvrager = staat->aanvrager,
                                .aangekondigde_lengte = std::nullopt,
                                .inhoudscodering = {},
                                .ontvangen = webkit_download_get_received_data_length(download)};
  if (WebKitURIResponse* antwoord = webkit_download_get_response(download); antwoord != nullptr) {
    if (const guint64 lengte = webkit_uri_response_get_content_length(antwoord); lengte > 0) {
      klaar.aangekondigde_lengte = lengte;
    }
    if (SoupMessageHeaders* koppen = webkit_uri_response_get_http_headers(antwoord); koppen != nullptr) {
      if (const char* codering = soup_message_headers_get_one(koppen, "Content-Encoding"); codering != nullptr) {
        klaar.inhoudscodering = codering;
      }
    }
  }
  if (staat->handlers.download_klaar) staat->handlers.download_klaar(klaar);
}

void bij_download(WebKitWebContext*, WebKitDownload* download, gpointer) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  WebVenster* w = nullptr;
  // Find the window of the view; its handlers travel with the download, which
  // may outlive a document window.
  if (view != nullptr) w = static_cast<WebVenster*>(g_object_get_data(G_OBJECT(view), "crewdesk-venster"));
  auto* staat = new Downloadstaat;
  staat->url = als_tekst(webkit_uri_request_get_uri(webkit_download_get_request(download)));
  if (w != nullptr) {
    staat->handlers = w->handlers;
    staat->aanvrager = aanvrager_van(*w, staat->url);
  }
  g_object_set_data_full(G_OBJECT(download), "crewdesk-download", staat,
                         [](gpointer p) { delete static_cast<Downloadstaat*>(p); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(bij_bestemming), staat);
  g_signal_connect(download, "failed", G_CALLBACK(bij_download_mislukt), staat);
  g_signal_connect(download, "finished", G_CALLBACK(bij_download_klaar), staat);
}

// ---- The local asset origin ----------------------------------------------------------

void bij_lokaal_verzoek(WebKitURISchemeRequest* verzoek, gpointer) {
  const std::string pad = als_tekst(webkit_uri_scheme_request_get_path(verzoek));
  const std::string& pagina = ingebed::startpagina();
  // Only the start window gets the built-in page, also as a resource of some
  // other page (an image, a script, a fetch).
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(verzoek);
  const auto* w =
      view == nullptr ? nullptr : static_cast<const WebVenster*>(g_object_get_data(G_OBJECT(view), "crewdesk-venster"));
  if (w != nullptr && w->lokaal && (pad == "/index.html" || pad == "/") && !pagina.empty()) {
    GInputStream* stroom = g_memory_input_stream_new_from_data(pagina.data(), gssize(pagina.size()), nullptr);
    webkit_uri_scheme_request_finish(verzoek, stroom, gint64(pagina.size()), "text/html");
    g_object_unref(stroom);
    return;
  }
  GErrorPtr fout(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
  webkit_uri_scheme_request_finish_error(verzoek, fout.get());
}

}  // namespace

void toon_kaart(WebVenster& w, const Offlinekaart& kaart) {
  const std::string html = kaart_pagina(ingebed::startpagina(), kaart);
  // The card takes the failed address as its own: the address and the
  // back-forward item stay that address, and the card runs with its origin
  // (without the bridge, which only the local origin has).
  w.kaart_volgt = true;
  w.kaart_url = kaart.terug_url;
  webkit_web_view_load_alternate_html(w.view, html.c_str(), kaart.terug_url.c_str(), kaart.terug_url.c_str());
}

int menubalk_hoogte(const WebVenster& w) {
  if (!w.menubalk || !gtk_widget_get_visible(w.menubalk->widget())) return 0;
  // The box above the view gives the bar its natural height.
  int natuurlijk = 0;
  gtk_widget_get_preferred_height(w.menubalk->widget(), nullptr, &natuurlijk);
  return std::max(0, natuurlijk);
}

void zet_webviewgrootte(WebVenster& w, int breedte, int hoogte) {
  // X carries sizes up to 32767.
  constexpr int grootste = 32767;
  gtk_window_resize(w.venster, std::clamp(breedte, 1, grootste),
                    std::clamp(hoogte + menubalk_hoogte(w), 1, grootste));
}

void pas_minimum_toe(WebVenster& w) {
  if (!w.opties.min_binnengrootte) return;
  GdkGeometry hints{};
  hints.min_width = int(std::lround(w.opties.min_binnengrootte->breedte));
  hints.min_height = int(std::lround(w.opties.min_binnengrootte->hoogte)) + menubalk_hoogte(w);
  gtk_window_set_geometry_hints(w.venster, nullptr, &hints, GDK_HINT_MIN_SIZE);
}

void registreer_lokaal_schema(WebKitWebContext* context) {
  const std::string schema(lokaal_schema);
  webkit_web_context_register_uri_scheme(context, schema.c_str(), bij_lokaal_verzoek, nullptr, nullptr);
  WebKitSecurityManager* beveiliging = webkit_web_context_get_security_manager(context);
  // A secure context of its own: the page may probe the https health address.
  webkit_security_manager_register_uri_scheme_as_secure(beveiliging, schema.c_str());
}

void koppel_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(bij_download), nullptr);
}

WebVenster* maak_webvenster(GtkPlatform& platform, const platform::Vensteropties& opties, WebKitWebView* gerelateerd) {
  auto* w = new WebVenster{.platform = platform, .label = opties.label, .handlers = opties.handlers,
                           .venster = nullptr, .doos = nullptr, .view = nullptr, .lokaal = opties.eigen_paginas,
                           .volledig_scherm = false, .gevraagd_volledig_scherm = std::nullopt,
                           .zichtbaar_na_klaar = true, .in_beeld = false, .laatste_geometrie = std::nullopt,
                           .beoordeelde_url = {}, .geweigerde_url = {}, .kadernavigatie = std::nullopt,
                           .popup_met_positie = std::nullopt, .popup_van_hoofdkader = false, .aanvragen = {},
                           .positie_gevraagd = false,
                           .kenmerken_toepassen = {},
                           .opties = opties, .menubalk = nullptr};

  // Every window has a content manager of its own, so that nothing registered
  // for one window's pages reaches another's.
  // A pop-up, though, runs in its opener's page group with the opener's user
  // scripts whatever manager it has; so where the web-process extension is
  // there, a window's own scripts are handed to it for this page alone.
  GPtr<WebKitUserContentManager> ucm(webkit_user_content_manager_new());
  const bool scripts_via_webproces = !w->lokaal && platform.webproces_gekoppeld();
  if (w->lokaal) {
    richt_brug_in(ucm.get(), w);
  } else if (!scripts_via_webproces) {
    for (const auto& script : opties.initialisatiescripts) {
      voeg_script_toe(ucm.get(), script.c_str(), nullptr, nullptr);
    }
  }

  GPtr<WebKitSettings> instellingen(webkit_settings_new());
  g_object_set(instellingen.get(), "enable-developer-extras", FALSE, "allow-file-access-from-file-urls", FALSE,
               "allow-universal-access-from-file-urls", FALSE, "javascript-can-open-windows-automatically", TRUE,
               "enable-back-forward-navigation-gestures", FALSE, nullptr);
  if (platform.versnelling() == Versnelling::uit) {
    // GL compositing on a software renderer draws later and holds more
    // memory than drawing without it.
    webkit_settings_set_hardware_acceleration_policy(instellingen.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  GtkWidget* view = nullptr;
  if (gerelateerd != nullptr) {
    view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", gerelateerd, "user-content-manager",
                                   ucm.get(), "settings", instellingen.get(), nullptr));
  } else {
    view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", platform.webcontext(), "user-content-manager",
                                   ucm.get(), "settings", instellingen.get(), nullptr));
  }
  if (view == nullptr) {
    delete w;
    return nullptr;
  }
  w->view = WEBKIT_WEB_VIEW(view);
  g_object_set_data(G_OBJECT(view), "crewdesk-venster", w);
  if (scripts_via_webproces && !opties.initialisatiescripts.empty()) {
    webproces::geef_paginascripts(webkit_web_view_get_context(w->view), webkit_web_view_get_page_id(w->view),
                                  opties.initialisatiescripts);
  }
  const GdkRGBA kleur{opties.achtergrond.r / 255.0, opties.achtergrond.g / 255.0, opties.achtergrond.b / 255.0,
                      opties.achtergrond.a / 255.0};
  webkit_web_view_set_background_color(w->view, &kleur);

  GtkWidget* venster = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  w->venster = GTK_WINDOW(venster);
  gtk_window_set_application(w->venster, GTK_APPLICATION(g_application_get_default()));
  gtk_window_set_title(w->venster, opties.titel.c_str());
  // The label also names the window for the desktop (WM_WINDOW_ROLE), which
  // tells the program's windows apart where their titles are alike.
  gtk_window_set_role(w->venster, opties.label.c_str());
  gtk_window_set_default_size(w->venster, int(std::lround(opties.binnengrootte.breedte)),
                              int(std::lround(opties.binnengrootte.hoogte)));
  gtk_window_set_resizable(w->venster, opties.vergrootbaar ? TRUE : FALSE);
  gtk_window_set_decorated(w->venster, opties.decoraties ? TRUE : FALSE);
  gtk_window_set_deletable(w->venster, opties.sluitbaar ? TRUE : FALSE);
  beperk_vensterfuncties(w->venster, opties);
  gtk_window_set_accept_focus(w->venster, TRUE);
  if (opties.gecentreerd) gtk_window_set_position(w->venster, GTK_WIN_POS_CENTER);
  if (opties.positie) {
    gtk_window_move(w->venster, int(std::lround(opties.positie->x)), int(std::lround(opties.positie->y)));
  }
  pas_minimum_toe(*w);
  zet_achtergrond(venster, opties.achtergrond);

  w->doos = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_box_pack_end(w->doos, view, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(venster), GTK_WIDGET(w->doos));
  gtk_widget_show(view);
  gtk_widget_show(GTK_WIDGET(w->doos));

  g_signal_connect(venster, "delete-event", G_CALLBACK(bij_sluitverzoek), w);
  g_signal_connect(venster, "configure-event", G_CALLBACK(bij_configuratie), w);
  g_signal_connect(venster, "map-event", G_CALLBACK(bij_in_beeld), w);
  g_signal_connect(venster, "unmap-event", G_CALLBACK(bij_uit_beeld), w);
  g_signal_connect(venster, "window-state-event", G_CALLBACK(bij_vensterstaat), w);
  g_signal_connect(venster, "destroy", G_CALLBACK(bij_vernietigd), w);
  g_signal_connect(view, "button-press-event", G_CALLBACK(bij_invoer), nullptr);
  g_signal_connect(view, "key-press-event", G_CALLBACK(bij_invoer), nullptr);
  g_signal_connect(view, "touch-event", G_CALLBACK(bij_invoer), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(bij_beleid), w);
  g_signal_connect(view, "create", G_CALLBACK(bij_popup), w);
  g_signal_connect(view, "ready-to-show", G_CALLBACK(bij_klaar_om_te_tonen), w);
  g_signal_connect(view, "notify::title", G_CALLBACK(bij_titel), w);
  g_signal_connect(view, "permission-request", G_CALLBACK(bij_toestemming), w);
  g_signal_connect(view, "user-message-received", G_CALLBACK(bij_webprocesbericht), w);
  g_signal_connect(view, "load-changed", G_CALLBACK(bij_laden), w);
  g_signal_connect(view, "load-failed", G_CALLBACK(bij_laden_mislukt), w);
  g_signal_connect(view, "resource-load-started", G_CALLBACK(bij_bron_start), w);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(bij_webproces_weg), w);

  if (gerelateerd == nullptr) webkit_web_view_load_uri(w->view, opties.url.c_str());
  if (opties.zichtbaar) {
    gtk_widget_show(venster);
    if (opties.gefocust) gtk_window_present(w->venster);
  }
  return w;
}

}  // namespace crewdesk::gtk
