#include "platform/gtk/gtk_platform.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/gtk/gobject.hpp"
#include "platform/gtk/grafische_omgeving.hpp"
#include "platform/gtk/melding.hpp"
#include "platform/gtk/lokale_instantie.hpp"
#include "platform/gtk/menubalk.hpp"
#include "platform/gtk/netwerkwachter.hpp"
#include "platform/gtk/systeemvak.hpp"
#include "platform/gtk/webproces/koppeling.hpp"
#include "platform/gtk/webvenster.hpp"

extern "C" char** environ;

namespace crewdesk::gtk {

namespace {

// bubblewrap will not start when a folder it binds from the user's
// environment exists but is no folder (a file at XDG_CONFIG_HOME, say), and
// WebKit then ends the whole program. The name of the first such folder, if
// any: a home like that runs its web content unconfined rather than not at
// all, and says so.
std::optional<std::string> zandbak_hindernis() {
  for (const gchar* map : {g_get_user_config_dir(), g_get_user_cache_dir(), g_get_user_data_dir(),
                           g_get_user_runtime_dir()}) {
    struct stat st {};
    if (map != nullptr && ::stat(map, &st) == 0 && !S_ISDIR(st.st_mode)) return std::string(map);
  }
  return std::nullopt;
}

// The nearest whole pixel within what the X protocol can carry (16-bit
// coordinates and sizes); not a number counts as 0.
int afgerond(double waarde) {
  if (std::isnan(waarde)) return 0;
  return static_cast<int>(std::lround(std::clamp(waarde, -32768.0, 32767.0)));
}

GdkPixbuf* pixbuf_van(const Afbeelding& beeld) {
  if (beeld.breedte <= 0 || beeld.hoogte <= 0 ||
      beeld.rgba.size() != static_cast<std::size_t>(beeld.breedte) * static_cast<std::size_t>(beeld.hoogte) * 4) {
    return nullptr;
  }
  GBytes* bytes = g_bytes_new(beeld.rgba.data(), beeld.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, beeld.breedte, beeld.hoogte,
                                                beeld.breedte * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}


}  // namespace

GtkPlatform::GtkPlatform() = default;

// The process ends inside the loop's exit path; nothing is torn down here on
// purpose, since worker threads may still be waiting on the network.
GtkPlatform::~GtkPlatform() = default;

platform::Bouwuitkomst GtkPlatform::bouw(const platform::Appgegevens& gegevens, platform::Registraties registraties) {
  gegevens_ = gegevens;
  registraties_ = std::move(registraties);
  ui_.markeer_huidige_draad();

  // The windows' class (instance and class name alike) is the application
  // identifier, as is the application id: the desktop entry carries the same
  // name, so the desktop ties the windows to the entry and shows its icon.
  g_set_prgname(gegevens_.app_id.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return platform::Bouwfout{"cannot open the display"};
  gdk_set_program_class(gegevens_.app_id.c_str());

  applicatie_ = gtk_application_new(gegevens_.app_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(applicatie_, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                     static_cast<GtkPlatform*>(data)->bij_activatie();
                   }),
                   this);
  GError* fout = nullptr;
  if (!g_application_register(G_APPLICATION(applicatie_), nullptr, &fout)) {
    // No session bus (or a bus error): the name cannot tell the instances
    // apart, the local lock below does.
    GErrorPtr weg(fout);
    g_application_set_flags(G_APPLICATION(applicatie_), G_APPLICATION_NON_UNIQUE);
    fout = nullptr;
    if (!g_application_register(G_APPLICATION(applicatie_), nullptr, &fout)) {
      GErrorPtr f(fout);
      return platform::Bouwfout{als_tekst(f ? f->message : "cannot register the application")};
    }
  }
  if (g_application_get_is_remote(G_APPLICATION(applicatie_))) {
    // Another instance runs: hand it this start (it brings its window
    // forward) and end before anything is shown.
    g_application_run(G_APPLICATION(applicatie_), 0, nullptr);
    return platform::Doorgestuurd{};
  }
  // The lock is taken with and without a bus, so that a start without one
  // still finds an instance that has one.
  if (neem_lokale_instantie()) return platform::Doorgestuurd{};
  if (GPtr<GdkPixbuf> icoon(pixbuf_van(gegevens_.icoon)); icoon) gtk_window_set_default_icon(icoon.get());
  return platform::Gebouwd{};
}

bool GtkPlatform::neem_lokale_instantie() {
  Startbericht start;
  std::error_code fout;
  start.map = std::filesystem::current_path(fout).string();
  auto uitkomst = LokaleInstantie::neem(gegevens_.app_id, start);
  if (std::holds_alternative<LokaleInstantie::Doorgestuurd>(uitkomst)) return true;
  if (const auto* alleen = std::get_if<LokaleInstantie::Alleen>(&uitkomst)) {
    std::fprintf(stderr, "%s: running without the single-instance lock: %s\n",
                 gegevens_.productnaam.c_str(), alleen->reden.c_str());
    return false;
  }
  lokale_instantie_ = std::move(std::get<std::unique_ptr<LokaleInstantie>>(uitkomst));
  // A start forwarded here is another activation of the application, as
  // one forwarded over the bus is.
  lokale_instantie_->luister([this](const Startbericht&) {
    ui_.post([this] { g_application_activate(G_APPLICATION(applicatie_)); });
  });
  return false;
}

void GtkPlatform::bij_activatie() {
  if (!eerste_activatie_) {
    if (registraties_.tweede_start) registraties_.tweede_start();
    return;
  }
  eerste_activatie_ = false;
  for (const auto& opties : gegevens_.vensters) bouw_venster(opties, nullptr);
  if (registraties_.setup) {
    if (auto fout = registraties_.setup()) {
      exit_code_ = 1;
      g_application_quit(G_APPLICATION(applicatie_));
    }
  }
}

int GtkPlatform::draai() {
  g_application_run(G_APPLICATION(applicatie_), 0, nullptr);
  ui_.stop();
  return exit_code_;
}

void GtkPlatform::afsluiten(int code) {
  exit_code_ = code;
  const bool bezorgd = applicatie_ != nullptr && ui_.voer_uit<bool>(
                                                     [this] {
                                                       g_application_quit(G_APPLICATION(applicatie_));
                                                       return true;
                                                     },
                                                     false);
  // When the loop cannot take the request, the program still ends.
  if (!bezorgd) std::_Exit(code);
}

bool GtkPlatform::start_losgekoppeld(const platform::Startopdracht& opdracht) {
  // A session of its own and no terminal: the installer outlives this
  // process, which ends right after.
  std::vector<std::string> argv_tekst{opdracht.programma.string()};
  argv_tekst.insert(argv_tekst.end(), opdracht.argumenten.begin(), opdracht.argumenten.end());
  std::vector<char*> argv;
  for (auto& a : argv_tekst) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t acties;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_init(&acties);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&acties, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  pid_t pid = 0;
  const int fout = posix_spawn(&pid, argv_tekst[0].c_str(), &acties, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acties);
  posix_spawnattr_destroy(&attr);
  return fout == 0;
}

void GtkPlatform::post(std::function<void()> werk) { ui_.post(std::move(werk)); }

void GtkPlatform::post_na(std::chrono::milliseconds wacht, std::function<void()> werk) {
  auto* taak = new std::function<void()>(std::move(werk));
  // The default context is the loop's; adding a source to it is safe from any thread.
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(std::clamp<std::int64_t>(wacht.count(), 0, G_MAXUINT)),
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      taak, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkPlatform::taak(std::function<void()> werk) { taken_.voeg_toe(std::move(werk)); }

void GtkPlatform::start_draad(std::function<void()> werk) { std::thread(std::move(werk)).detach(); }

void GtkPlatform::meld_menukeuze(const std::string& id) {
  // A copy: a listener may register another while it runs.
  const auto luisteraars = menuluisteraars_;
  for (const auto& luisteraar : luisteraars) luisteraar(id);
}

platform::Menubalkuitkomst GtkPlatform::maak_menubalk(const std::vector<Menupunt>& boom) {
  return ui_.voer_uit<platform::Menubalkuitkomst>([&] { return GtkMenubalk::bouw(*this, boom); },
                                                  platform::Menufout{"the event loop has ended"});
}

bool GtkPlatform::zet_menubalk(const std::string& label, std::shared_ptr<platform::Menuhandvat> balk) {
  auto nieuw = std::dynamic_pointer_cast<GtkMenubalk>(balk);
  if (!nieuw) return false;
  return met_venster(label, false, [&](WebVenster& w) {
    const int oude_hoogte = menubalk_hoogte(w);
    if (w.menubalk) {
      gtk_container_remove(GTK_CONTAINER(w.doos), w.menubalk->widget());
      gtk_window_remove_accel_group(w.venster, w.menubalk->sneltoetsen());
    }
    nieuw->venster = w.label;
    gtk_box_pack_start(w.doos, nieuw->widget(), FALSE, FALSE, 0);
    gtk_window_add_accel_group(w.venster, nieuw->sneltoetsen());
    w.menubalk = nieuw;
    // The page keeps its area: the window grows by the bar.
    int breedte = 0;
    int hoogte = 0;
    gtk_window_get_size(w.venster, &breedte, &hoogte);
    zet_webviewgrootte(w, breedte, hoogte - oude_hoogte);
    pas_minimum_toe(w);
    return true;
  });
}

void GtkPlatform::luister_naar_menu(std::function<void(const std::string& id)> luisteraar) {
  ui_.voer_uit<bool>(
      [&] {
        menuluisteraars_.push_back(std::move(luisteraar));
        return true;
      },
      false);
}

bool GtkPlatform::minimaliseer(const std::string& label) {
  return met_venster(label, false, [](WebVenster& w) {
    gtk_window_iconify(w.venster);
    return true;
  });
}

bool GtkPlatform::zet_badge(const std::string& label, const Afbeelding& badge) {
  return met_venster(label, false, [&](WebVenster& w) {
    // The window's icon with the badge in its lower right quarter, where a
    // taskbar would draw an overlay.
    GPtr<GdkPixbuf> icoon(pixbuf_van(gegevens_.icoon));
    GPtr<GdkPixbuf> teken(pixbuf_van(badge));
    if (!icoon || !teken) return false;
    const int zijde = gegevens_.icoon.breedte / 2;
    const double schaal = double(zijde) / double(badge.breedte);
    gdk_pixbuf_composite(teken.get(), icoon.get(), zijde, zijde, zijde, zijde, zijde, zijde, schaal, schaal,
                         GDK_INTERP_BILINEAR, 255);
    gtk_window_set_icon(w.venster, icoon.get());
    return true;
  });
}

std::shared_ptr<platform::Menuhandvat> GtkPlatform::maak_systeemvak(const platform::Systeemvakopties& opties) {
  return ui_.voer_uit<std::shared_ptr<platform::Menuhandvat>>(
      [&]() -> std::shared_ptr<platform::Menuhandvat> {
        if (systeemvakken_.contains(opties.id)) return nullptr;
        auto vak = Systeemvak::maak(
            opties, [this](const std::string& id) { meld_menukeuze(id); }, ui_);
        if (!vak) return nullptr;
        auto menu = vak->menu();
        systeemvakken_[opties.id] = std::move(vak);
        return menu;
      },
      nullptr);
}

bool GtkPlatform::zet_systeemvak_tooltip(const std::string& id, const std::string& tekst) {
  return ui_.voer_uit<bool>(
      [&] {
        const auto it = systeemvakken_.find(id);
        return it != systeemvakken_.end() && it->second->zet_tooltip(tekst);
      },
      false);
}

bool GtkPlatform::systeemvak_getoond() {
  return ui_.voer_uit<bool>(
      [&] {
        for (const auto& [id, vak] : systeemvakken_) {
          if (vak->getoond()) return true;
        }
        return false;
      },
      false);
}

WebKitWebContext* GtkPlatform::webcontext() {
  if (webcontext_ != nullptr) return webcontext_;
  const std::string id = gegevens_.app_id;
  GChars data(g_build_filename(g_get_user_data_dir(), id.c_str(), "webkit", nullptr));
  GChars cache(g_build_filename(g_get_user_cache_dir(), id.c_str(), "webkit", nullptr));
  GPtr<WebKitWebsiteDataManager> gegevens(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
      WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.get(), "base-cache-directory", cache.get(), nullptr)));
  // Certificate errors are never waved through.
  webkit_website_data_manager_set_tls_errors_policy(gegevens.get(), WEBKIT_TLS_ERRORS_POLICY_FAIL);
  webcontext_ = webkit_web_context_new_with_website_data_manager(gegevens.get());
  // Web content runs in bubblewrap's sandbox: a page that breaks out of the
  // engine still sees no home folder, no session bus and no network of its
  // own. It has to be switched on before the first web process starts.
  if (const auto hindernis = zandbak_hindernis()) {
    g_warning("%s is not a folder: the web content runs without its sandbox", hindernis->c_str());
  } else {
    webkit_web_context_set_sandbox_enabled(webcontext_, TRUE);
  }
  // The web application's sign-in survives a restart, as in a browser.
  GChars koekjes(g_build_filename(data.get(), "cookies.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(webcontext_), koekjes.get(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  registreer_lokaal_schema(webcontext_);
  koppel_downloads(webcontext_);
  webproces_gekoppeld_ = webproces::koppel(webcontext_);
  if (!webproces_gekoppeld_) {
    g_warning("the web-process extension is not installed beside the program; pop-ups see the scripts of the "
              "window that opened them");
  }
  return webcontext_;
}

Versnelling GtkPlatform::versnelling() {
  if (versnelling_) return *versnelling_;
  const Grafische_omgeving omgeving = lees_grafische_omgeving();
  if (omgeving.keuze && !gekozen_versnelling(omgeving.keuze) && *omgeving.keuze != "auto") {
    g_warning("CREWDESK_ACCELERATION=%s is not one of on, off, auto: the machine decides", omgeving.keuze->c_str());
  }
  versnelling_ = kies_versnelling(omgeving);
  return *versnelling_;
}

WebVenster* GtkPlatform::zoek(const std::string& label) {
  const auto it = vensters_.find(label);
  return it == vensters_.end() ? nullptr : it->second.get();
}

WebVenster* GtkPlatform::bouw_venster(const platform::Vensteropties& opties, WebKitWebView* gerelateerd) {
  if (vensters_.contains(opties.label)) return nullptr;
  WebVenster* w = maak_webvenster(*this, opties, gerelateerd);
  if (w != nullptr) vensters_[opties.label].reset(w);
  return w;
}

void GtkPlatform::vergeet(const std::string& label) { vensters_.erase(label); }

template <typename R, typename F>
R GtkPlatform::met_venster(const std::string& label, R bij_falen, F&& werk) {
  return ui_.voer_uit<R>(
      [this, &label, &werk, bij_falen]() -> R {
        WebVenster* w = zoek(label);
        return w == nullptr ? bij_falen : werk(*w);
      },
      bij_falen);
}

bool GtkPlatform::maak_venster(const platform::Vensteropties& opties) {
  return ui_.voer_uit<bool>([&] { return bouw_venster(opties, nullptr) != nullptr; }, false);
}

bool GtkPlatform::bestaat(const std::string& label) {
  return ui_.voer_uit<bool>([&] { return zoek(label) != nullptr; }, false);
}

bool GtkPlatform::toon(const std::string& label) {
  return met_venster(label, false, [](WebVenster& w) {
    if (w.toont_foutpagina) {
      webkit_web_view_reload(w.view);
    } else if (w.laadt_kaart && w.kaart_url) {
      webkit_web_view_load_uri(w.view, w.kaart_url->c_str());
    }
    gtk_widget_show(GTK_WIDGET(w.venster));
    return true;
  });
}

bool GtkPlatform::verberg(const std::string& label) {
  return met_venster(label, false, [](WebVenster& w) {
    gtk_widget_hide(GTK_WIDGET(w.venster));
    return true;
  });
}

bool GtkPlatform::focus(const std::string& label) {
  return met_venster(label, false, [](WebVenster& w) {
    gtk_window_present(w.venster);
    gtk_widget_grab_focus(GTK_WIDGET(w.view));
    return true;
  });
}

bool GtkPlatform::herstel_minimalisatie(const std::string& label) {
  return met_venster(label, false, [](WebVenster& w) {
    gtk_window_deiconify(w.venster);
    return true;
  });
}

// The program's own close: the window goes, without asking the
// close-request handler (that one answers the user, who may be told no).
// gtk_window_close would ask it, and does nothing at all for a window that
// was never shown.
bool GtkPlatform::sluit(const std::string& label) {
  return met_venster(label, false, [](WebVenster& w) {
    gtk_widget_destroy(GTK_WIDGET(w.venster));  // deletes w (see "destroy" in webvenster.cpp)
    return true;
  });
}

bool GtkPlatform::maximaliseer(const std::string& label) {
  return met_venster(label, false, [](WebVenster& w) {
    gtk_window_maximize(w.venster);
    return true;
  });
}

bool GtkPlatform::zet_volledig_scherm(const std::string& label, bool aan) {
  return met_venster(label, false, [aan](WebVenster& w) {
    w.gevraagd_volledig_scherm = aan;
    if (aan) {
      gtk_window_fullscreen(w.venster);
    } else {
      gtk_window_unfullscreen(w.venster);
    }
    return true;
  });
}

bool GtkPlatform::zet_titel(const std::string& label, const std::string& titel) {
  return met_venster(label, false, [&titel](WebVenster& w) {
    gtk_window_set_title(w.venster, titel.c_str());
    return true;
  });
}

bool GtkPlatform::voer_script_uit(const std::string& label, const std::string& script) {
  return met_venster(label, false, [&script](WebVenster& w) {
    webkit_web_view_evaluate_javascript(w.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return true;
  });
}

bool GtkPlatform::laad(const std::string& label, const std::string& url) {
  return met_venster(label, false, [&url](WebVenster& w) {
    webkit_web_view_load_uri(w.view, url.c_str());
    return true;
  });
}

bool GtkPlatform::toon_offlinekaart(const std::string& label, const Offlinekaart& kaart) {
  return met_venster(label, false, [&kaart](WebVenster& w) {
    toon_kaart(w, kaart);
    return true;
  });
}

bool GtkPlatform::zet_zoom(const std::string& label, double factor) {
  return met_venster(label, false, [factor](WebVenster& w) {
    webkit_web_view_set_zoom_level(w.view, factor);
    return true;
  });
}

bool GtkPlatform::zet_binnengrootte(const std::string& label, LogischeGrootte grootte) {
  return met_venster(label, false, [grootte](WebVenster& w) {
    zet_webviewgrootte(w, afgerond(grootte.breedte), afgerond(grootte.hoogte));
    return true;
  });
}

bool GtkPlatform::zet_buitenpositie(const std::string& label, LogischePositie positie) {
  return met_venster(label, false, [positie](WebVenster& w) {
    gtk_window_move(w.venster, afgerond(positie.x), afgerond(positie.y));
    return true;
  });
}

std::optional<bool> GtkPlatform::is_zichtbaar(const std::string& label) {
  return met_venster(label, std::optional<bool>{},
                     [](WebVenster& w) -> std::optional<bool> { return gtk_widget_get_visible(GTK_WIDGET(w.venster)) != 0; });
}

std::optional<bool> GtkPlatform::is_gemaximaliseerd(const std::string& label) {
  return met_venster(label, std::optional<bool>{},
                     [](WebVenster& w) -> std::optional<bool> { return gtk_window_is_maximized(w.venster) != 0; });
}

std::optional<bool> GtkPlatform::is_volledig_scherm(const std::string& label) {
  return met_venster(label, std::optional<bool>{}, [](WebVenster& w) -> std::optional<bool> {
    return w.gevraagd_volledig_scherm.value_or(w.volledig_scherm);
  });
}

// GTK works in logical pixels; the interface speaks physical ones.
std::optional<FysiekePositie> GtkPlatform::buitenpositie(const std::string& label) {
  return met_venster(label, std::optional<FysiekePositie>{}, [](WebVenster& w) -> std::optional<FysiekePositie> {
    int x = 0;
    int y = 0;
    gtk_window_get_position(w.venster, &x, &y);
    const int schaal = gtk_widget_get_scale_factor(GTK_WIDGET(w.venster));
    return FysiekePositie{x * schaal, y * schaal};
  });
}

std::optional<FysiekeGrootte> GtkPlatform::binnengrootte(const std::string& label) {
  return met_venster(label, std::optional<FysiekeGrootte>{}, [](WebVenster& w) -> std::optional<FysiekeGrootte> {
    int b = 0;
    int h = 0;
    gtk_window_get_size(w.venster, &b, &h);
    h -= menubalk_hoogte(w);  // the web view's area
    const int schaal = gtk_widget_get_scale_factor(GTK_WIDGET(w.venster));
    if (b < 0 || h < 0) return std::nullopt;
    return FysiekeGrootte{static_cast<std::uint32_t>(b * schaal), static_cast<std::uint32_t>(h * schaal)};
  });
}

std::optional<double> GtkPlatform::schaalfactor(const std::string& label) {
  return met_venster(label, std::optional<double>{}, [](WebVenster& w) -> std::optional<double> {
    return static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(w.venster)));
  });
}

std::optional<std::vector<Monitor>> GtkPlatform::monitoren() {
  return ui_.voer_uit<std::optional<std::vector<Monitor>>>(
      []() -> std::optional<std::vector<Monitor>> {
        GdkDisplay* scherm = gdk_display_get_default();
        if (scherm == nullptr) return std::nullopt;
        std::vector<Monitor> lijst;
        for (int i = 0; i < gdk_display_get_n_monitors(scherm); ++i) {
          GdkMonitor* m = gdk_display_get_monitor(scherm, i);
          GdkRectangle r{0, 0, 0, 0};
          gdk_monitor_get_geometry(m, &r);
          const int schaal = gdk_monitor_get_scale_factor(m);
          lijst.push_back({{r.x * schaal, r.y * schaal},
                           {static_cast<std::uint32_t>(std::max(0, r.width * schaal)),
                            static_cast<std::uint32_t>(std::max(0, r.height * schaal))},
                           static_cast<double>(schaal)});
        }
        return lijst;
      },
      std::nullopt);
}

bool GtkPlatform::toon_melding(const std::string& titel, const std::string& tekst) {
  return ui_.voer_uit<bool>([&] { return stuur_melding(gegevens_.productnaam, titel, tekst); }, false);
}

namespace {

bool heeft_extern_schema(const std::string& url) {
  // Lower case, interned: no need to free.
  const char* schema = g_uri_peek_scheme(url.c_str());
  if (schema == nullptr) return false;
  const std::string_view s(schema);
  return s == "http" || s == "https" || s == "mailto" || s == "tel";
}

bool start_standaardprogramma(const std::string& uri) {
  GError* fout = nullptr;
  const bool gelukt = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &fout) != 0;
  GErrorPtr weg(fout);
  return gelukt;
}

}  // namespace

bool GtkPlatform::open_url(const std::string& url) {
  // Only addresses a browser or the mail and phone handlers take: a file:
  // or a custom scheme's address never starts a program through here.
  if (!heeft_extern_schema(url)) return false;
  return ui_.voer_uit<bool>([&] { return start_standaardprogramma(url); }, false);
}

bool GtkPlatform::open_bestand(const std::filesystem::path& pad) {
  if (!pad.is_absolute()) return false;
  return ui_.voer_uit<bool>(
      [&] {
        GPtr<GFile> bestand(g_file_new_for_path(pad.c_str()));
        GChars uri(g_file_get_uri(bestand.get()));
        return start_standaardprogramma(als_tekst(uri.get()));
      },
      false);
}

// On Linux the language comes from LANG and LANGUAGE alone.
std::optional<std::string> GtkPlatform::landinstelling() { return std::nullopt; }

std::optional<bool> GtkPlatform::is_uitvoerbaar_type(const std::filesystem::path& bestand,
                                                     const std::vector<std::string>& scripttypen) {
  GPtr<GFile> f(g_file_new_for_path(bestand.c_str()));
  GPtr<GFileInfo> info(g_file_query_info(f.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                         G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr));
  if (!info) return std::nullopt;
  const char* type = g_file_info_get_content_type(info.get());
  if (type == nullptr) return std::nullopt;
  if (g_content_type_can_be_executable(type) == 0) return false;
  // GIO counts every text file as something a shell could run; a downloaded
  // spreadsheet or note is still a document. Text counts only as a script.
  if (g_content_type_is_a(type, "text/plain") == 0) return true;
  for (const auto& script : scripttypen) {
    if (g_content_type_is_a(type, script.c_str()) != 0) return true;
  }
  return false;
}

std::optional<std::filesystem::path> GtkPlatform::configuratiemap() {
  const char* map = g_get_user_config_dir();
  if (map == nullptr || *map == '\0') return std::nullopt;
  return std::filesystem::path(map);
}

std::optional<std::filesystem::path> GtkPlatform::downloadmap() {
  if (const char* map = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); map != nullptr && *map != '\0') {
    return std::filesystem::path(map);
  }
  // No XDG download folder configured: the conventional one in the home folder.
  const char* thuis = g_get_home_dir();
  if (thuis == nullptr || *thuis == '\0') return std::nullopt;
  return std::filesystem::path(thuis) / "Downloads";
}

void GtkPlatform::luister_naar_netwerk(std::function<void()> luisteraar) {
  ui_.voer_uit<bool>(
      [&] {
        netwerkluisteraars_.push_back(std::move(luisteraar));
        if (!netwerkwachter_) {
          netwerkwachter_ = std::make_unique<Netwerkwachter>([this] {
            // A copy: a listener may register another while it runs.
            const auto luisteraars = netwerkluisteraars_;
            for (const auto& l : luisteraars) l();
          });
        }
        return true;
      },
      false);
}

}  // namespace crewdesk::gtk
