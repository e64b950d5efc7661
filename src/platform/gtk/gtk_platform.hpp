// The Linux backend: GTK 3 for windows, WebKitGTK 4.1 for the web views,
// GDBus for notifications, GIO for the desktop's default handlers, and
// for the single instance GtkApplication (a name on the session bus) together
// with a lock and a local socket (lokale_instantie.hpp) for starts without a bus.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/versnelling.hpp"
#include "platform/gtk/ui_draad.hpp"
#include "platform/platform.hpp"
#include "platform/taakpool.hpp"

namespace crewdesk::gtk {

struct WebVenster;
class Systeemvak;
class LokaleInstantie;
class Netwerkwachter;

class GtkPlatform final : public platform::Platform {
 public:
  GtkPlatform();
  ~GtkPlatform() override;

  platform::Bouwuitkomst bouw(const platform::Appgegevens& gegevens, platform::Registraties registraties) override;
  int draai() override;
  void afsluiten(int code) override;
  bool start_losgekoppeld(const platform::Startopdracht& opdracht) override;
  void post(std::function<void()> werk) override;
  void post_na(std::chrono::milliseconds wacht, std::function<void()> werk) override;
  void taak(std::function<void()> werk) override;
  void start_draad(std::function<void()> werk) override;

  bool maak_venster(const platform::Vensteropties& opties) override;
  bool bestaat(const std::string& label) override;
  bool toon(const std::string& label) override;
  bool verberg(const std::string& label) override;
  bool focus(const std::string& label) override;
  bool herstel_minimalisatie(const std::string& label) override;
  bool sluit(const std::string& label) override;
  bool maximaliseer(const std::string& label) override;
  bool zet_volledig_scherm(const std::string& label, bool aan) override;
  bool zet_titel(const std::string& label, const std::string& titel) override;
  bool voer_script_uit(const std::string& label, const std::string& script) override;
  bool laad(const std::string& label, const std::string& url) override;
  bool toon_offlinekaart(const std::string& label, const Offlinekaart& kaart) override;
  bool zet_zoom(const std::string& label, double factor) override;
  bool zet_binnengrootte(const std::string& label, LogischeGrootte grootte) override;
  bool zet_buitenpositie(const std::string& label, LogischePositie positie) override;
  std::optional<bool> is_zichtbaar(const std::string& label) override;
  std::optional<bool> is_gemaximaliseerd(const std::string& label) override;
  std::optional<bool> is_volledig_scherm(const std::string& label) override;
  std::optional<FysiekePositie> buitenpositie(const std::string& label) override;
  std::optional<FysiekeGrootte> binnengrootte(const std::string& label) override;
  std::optional<double> schaalfactor(const std::string& label) override;
  std::optional<std::vector<Monitor>> monitoren() override;
  platform::Menubalkuitkomst maak_menubalk(const std::vector<Menupunt>& boom) override;
  bool zet_menubalk(const std::string& label, std::shared_ptr<platform::Menuhandvat> balk) override;
  void luister_naar_menu(std::function<void(const std::string& id)> luisteraar) override;
  bool minimaliseer(const std::string& label) override;
  bool zet_badge(const std::string& label, const Afbeelding& badge) override;
  std::shared_ptr<platform::Menuhandvat> maak_systeemvak(const platform::Systeemvakopties& opties) override;
  bool zet_systeemvak_tooltip(const std::string& id, const std::string& tekst) override;
  bool systeemvak_getoond() override;
  bool toon_melding(const std::string& titel, const std::string& tekst) override;
  bool open_url(const std::string& url) override;
  bool open_bestand(const std::filesystem::path& pad) override;
  std::optional<std::string> landinstelling() override;
  std::optional<bool> is_uitvoerbaar_type(const std::filesystem::path& bestand,
                                          const std::vector<std::string>& scripttypen) override;
  std::optional<std::filesystem::path> configuratiemap() override;
  std::optional<std::filesystem::path> downloadmap() override;
  void luister_naar_netwerk(std::function<void()> luisteraar) override;

  // For the windows of this backend.
  const UiDraad& ui() const { return ui_; }
  platform::Registraties& registraties() { return registraties_; }
  const platform::Appgegevens& gegevens() const { return gegevens_; }
  WebKitWebContext* webcontext();
  // Whether the web processes run the program's extension (see webproces/).
  bool webproces_gekoppeld() { return webcontext() != nullptr && webproces_gekoppeld_; }
  // Whether the web views composite with GL, decided once for the program's life.
  Versnelling versnelling();
  WebVenster* zoek(const std::string& label);
  // Builds a window; `gerelateerd` is the opener's view for a pop-up.
  WebVenster* bouw_venster(const platform::Vensteropties& opties, WebKitWebView* gerelateerd);
  void vergeet(const std::string& label);
  // A menu entry was chosen: every listener hears its id. Loop thread.
  void meld_menukeuze(const std::string& id);

 private:
  void bij_activatie();
  // The lock and socket of the single instance; true when this start was
  // handed to the instance that holds them.
  bool neem_lokale_instantie();
  // Runs `werk` on the loop thread with the window, or answers `bij_falen`.
  template <typename R, typename F>
  R met_venster(const std::string& label, R bij_falen, F&& werk);

  UiDraad ui_;
  platform::Taakpool taken_{4};
  platform::Registraties registraties_;
  platform::Appgegevens gegevens_;
  GtkApplication* applicatie_ = nullptr;
  std::unique_ptr<LokaleInstantie> lokale_instantie_;
  WebKitWebContext* webcontext_ = nullptr;
  bool webproces_gekoppeld_ = false;
  std::optional<Versnelling> versnelling_;
  std::map<std::string, std::unique_ptr<WebVenster>> vensters_;
  std::vector<std::function<void(const std::string&)>> menuluisteraars_;
  std::map<std::string, std::unique_ptr<Systeemvak>> systeemvakken_;
  std::vector<std::function<void()>> netwerkluisteraars_;
  std::unique_ptr<Netwerkwachter> netwerkwachter_;
  bool eerste_activatie_ = true;
  int exit_code_ = 0;
};

}  // namespace crewdesk::gtk
