// An in-memory platform for behaviour tests: it records every call, keeps a
// little state per window, can be told to fail any operation, and lets a
// test raise the events a real shell would deliver.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.hpp"

namespace crewdesk::test_double {

// A menu item of the double: its text and state as the program left them.
class PuntDouble : public platform::Menupunthandvat {
 public:
  explicit PuntDouble(Menupunt p) : punt(std::move(p)) {}
  bool zet_tekst(const std::string& tekst) override;
  bool zet_ingeschakeld(bool aan) override;
  std::string tekst() const;
  bool ingeschakeld() const;
  bool falen = false;

 private:
  mutable std::mutex mutex_;
  Menupunt punt;
  bool ingeschakeld_ = true;
};

// A menu of the double: its top level in order, items by id.
class MenuDouble : public platform::Menuhandvat {
 public:
  explicit MenuDouble(const std::vector<Menupunt>& boom);
  std::shared_ptr<platform::Menupunthandvat> punt(const std::string& id) override;
  std::shared_ptr<platform::Menupunthandvat> voeg_punt_in(std::size_t positie, const Menupunt& punt) override;
  bool voeg_scheiding_in(std::size_t positie) override;
  // The top level as "id" per item ("---" for a separator, the text for a submenu).
  std::vector<std::string> bovenlaag() const;
  std::shared_ptr<PuntDouble> item(const std::string& id) const;
  bool falen = false;

 private:
  void verzamel(const Menupunt& p);
  mutable std::mutex mutex_;
  std::vector<std::string> bovenlaag_;
  std::map<std::string, std::shared_ptr<PuntDouble>> punten_;
};

class PlatformDouble : public platform::Platform {
 public:
  PlatformDouble() = default;
  // Joins the threads of `als_lus` (the work given to them must have ended).
  ~PlatformDouble() override;
  PlatformDouble(const PlatformDouble&) = delete;
  PlatformDouble& operator=(const PlatformDouble&) = delete;

  struct Venster {
    platform::Vensteropties opties;
    bool zichtbaar = false;
    bool gemaximaliseerd = false;
    bool geminimaliseerd = false;
    bool volledig_scherm = false;
    FysiekePositie positie{0, 0};
    FysiekeGrootte grootte{0, 0};
    double schaal = 1.0;
    double zoom = 1.0;
    std::vector<double> zoomstappen;
    std::string titel;
    std::vector<std::string> scripts;
    // What the program had the window load, and the offline cards it put up, in order.
    std::vector<std::string> geladen;
    std::vector<Offlinekaart> kaarten;
  };

  struct Melding {
    std::string titel;
    std::string tekst;
    friend bool operator==(const Melding&, const Melding&) = default;
  };

  // --- what the test sets up --------------------------------------------------
  bool is_tweede_instantie = false;
  std::optional<std::string> bouwfout;
  std::optional<std::vector<Monitor>> monitorlijst = std::vector<Monitor>{{{0, 0}, {1920, 1080}, 1.0}};
  std::optional<std::filesystem::path> configmap;
  std::optional<std::filesystem::path> downloads;
  std::set<std::string> uitvoerbare_types;  // file names the desktop would run
  std::optional<std::string> landinstelling_uitvoer;  // what the desktop's locale query prints
  // Operations (by name, e.g. "toon", "maak_venster:main") that fail.
  void laat_falen(const std::string& operatie);
  // What the menu layer says when "maak_menubalk" is told to fail.
  std::string menulaagfout = "the menu layer of the double was told to fail";
  // Tasks run inline unless the test collects them.
  bool taken_verzamelen = false;
  // Behave as a real event loop, as the interface describes it (the contract
  // suite runs the double this way): `draai` runs posted work in order and
  // delayed work when its wait has passed until `afsluiten`; `post` never runs
  // inline; `taak` and `start_draad` run on threads of their own. Off (the
  // default), everything runs at once on the caller's thread, which keeps
  // behaviour tests step by step.
  bool als_lus = false;
  // What happens while the loop runs (after the setup step): the test's
  // stand-in for the user.
  std::function<void()> tijdens_lus;

  // --- what the test reads ------------------------------------------------------
  std::vector<std::string> log() const;
  std::vector<Melding> meldingen() const;
  std::vector<std::string> extern_geopend() const;
  std::optional<int> exit_code() const;
  bool heeft(const std::string& label) const;
  Venster venster(const std::string& label) const;
  // Change a window as the user or the window manager would.
  void wijzig(const std::string& label, const std::function<void(Venster&)>& wijziging);
  std::size_t open_taken() const;
  void voer_taken_uit();

  bool tray_host = true;
  std::shared_ptr<MenuDouble> menubalk(const std::string& label) const;
  std::shared_ptr<MenuDouble> systeemvakmenu() const;
  std::optional<platform::Systeemvakopties> systeemvak() const;
  std::string systeemvak_tooltip() const;
  std::vector<std::string> badges() const;  // labels, one per badge set
  std::size_t draden() const;
  // Chooses a menu entry as the user would: every listener hears it.
  void kies(const std::string& id);

  // --- events -------------------------------------------------------------------
  platform::Registraties& registraties() { return registraties_; }
  // Delivers a window event as the shell does; true when the close goes ahead.
  bool stuur_gebeurtenis(const std::string& label, platform::Gebeurtenis soort);
  // The web view's events, as the shell delivers them to the window's handlers.
  // A failed load: true when the program showed something of its own.
  bool laden_mislukt(const std::string& label, const std::string& url, const Laadfout& fout);
  void getoond(const std::string& label, const std::string& url);
  // Through the window's handler, or the application's for windows without one.
  void webproces_weg(const std::string& label, bool pagina_getoond, Proceseinde reden = Proceseinde::gecrasht);
  // The network came back (or the machine woke up): every listener hears it.
  void netwerk_terug();
  // Work posted for later: the waits in order, and running it all (and what it posts) now.
  std::vector<std::chrono::milliseconds> uitgesteld() const;
  void voer_uitgesteld_uit();

  // --- the interface ----------------------------------------------------------
  platform::Bouwuitkomst bouw(const platform::Appgegevens& gegevens, platform::Registraties registraties) override;
  int draai() override;
  void afsluiten(int code) override;
  bool start_losgekoppeld(const platform::Startopdracht& opdracht) override;
  // Every detached start: the program, then its arguments.
  std::vector<std::vector<std::string>> gestart() const;
  // The Windows command line of every detached start.
  std::vector<std::string> gestart_windows() const;
  void post(std::function<void()> werk) override;
  void post_na(std::chrono::milliseconds wacht, std::function<void()> werk) override;
  void taak(std::function<void()> werk) override;
  void start_draad(std::function<void()> werk) override;
  platform::Menubalkuitkomst maak_menubalk(const std::vector<Menupunt>& boom) override;
  bool zet_menubalk(const std::string& label, std::shared_ptr<platform::Menuhandvat> balk) override;
  void luister_naar_menu(std::function<void(const std::string& id)> luisteraar) override;
  bool minimaliseer(const std::string& label) override;
  bool zet_badge(const std::string& label, const Afbeelding& badge) override;
  std::shared_ptr<platform::Menuhandvat> maak_systeemvak(const platform::Systeemvakopties& opties) override;
  bool zet_systeemvak_tooltip(const std::string& id, const std::string& tekst) override;
  bool systeemvak_getoond() override;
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
  bool toon_melding(const std::string& titel, const std::string& tekst) override;
  bool open_url(const std::string& url) override;
  bool open_bestand(const std::filesystem::path& pad) override;
  std::optional<std::string> landinstelling() override;
  std::optional<bool> is_uitvoerbaar_type(const std::filesystem::path& bestand,
                                          const std::vector<std::string>& scripttypen) override;
  std::optional<std::filesystem::path> configuratiemap() override;
  std::optional<std::filesystem::path> downloadmap() override;
  void luister_naar_netwerk(std::function<void()> luisteraar) override;

 private:
  // Records the call and says whether it may go ahead (the window exists and
  // the operation was not told to fail). Caller holds the lock.
  bool registreer(const std::string& operatie, const std::string& label, bool venster_nodig = true);
  Venster* zoek(const std::string& label);
  // The loop of `als_lus`.
  int draai_lus();
  void op_lus(std::chrono::steady_clock::time_point wanneer, std::function<void()> werk);

  mutable std::recursive_mutex mutex_;
  std::vector<std::string> log_;
  std::set<std::string> falen_;
  std::map<std::string, Venster> vensters_;
  std::vector<Melding> meldingen_;
  std::vector<std::string> extern_;
  std::vector<std::function<void()>> taken_;
  std::optional<int> exit_code_;
  platform::Registraties registraties_;
  platform::Appgegevens gegevens_;
  std::map<std::string, std::shared_ptr<MenuDouble>> menubalken_;
  std::vector<std::function<void(const std::string&)>> luisteraars_;
  std::shared_ptr<MenuDouble> systeemvakmenu_;
  std::optional<platform::Systeemvakopties> systeemvak_;
  std::string tooltip_;
  std::vector<std::string> badges_;
  std::vector<std::function<void()>> draden_;
  std::vector<std::vector<std::string>> gestart_;
  std::vector<std::string> gestart_windows_;
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> uitgesteld_;
  std::vector<std::function<void()>> netwerkluisteraars_;

  struct Lusopdracht {
    std::chrono::steady_clock::time_point wanneer;
    std::uint64_t volgnummer;
    std::function<void()> werk;
  };
  std::mutex lus_mutex_;
  std::condition_variable lus_wakker_;
  std::vector<Lusopdracht> lus_;
  std::uint64_t volgnummer_ = 0;
  bool lus_klaar_ = false;
  std::vector<std::thread> eigen_draden_;
};

}  // namespace crewdesk::test_double
