// An in-memory platform for behaviour tests: it records every call, keeps a
// little state per window, can be told to fail any operation, and lets a
// test raise the events a real shell would deliver.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace crewdesk::test_double {

class PlatformDouble : public platform::Platform {
 public:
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
    std::string titel;
    std::vector<std::string> scripts;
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
  // Operations (by name, e.g. "toon", "maak_venster:main") that fail.
  void laat_falen(const std::string& operatie);
  // Tasks run inline unless the test collects them.
  bool taken_verzamelen = false;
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

  // --- events -------------------------------------------------------------------
  platform::Registraties& registraties() { return registraties_; }
  // Delivers a window event as the shell does; true when the close goes ahead.
  bool stuur_gebeurtenis(const std::string& label, platform::Gebeurtenis soort);

  // --- the interface ----------------------------------------------------------
  platform::Bouwuitkomst bouw(const Configuratie& configuratie, platform::Registraties registraties) override;
  int draai() override;
  void afsluiten(int code) override;
  void post(std::function<void()> werk) override;
  void taak(std::function<void()> werk) override;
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
  bool open_extern(const std::string& url_of_pad) override;
  std::optional<bool> is_uitvoerbaar_type(const std::filesystem::path& bestand) override;
  std::optional<std::filesystem::path> configuratiemap() override;
  std::optional<std::filesystem::path> downloadmap() override;

 private:
  // Records the call and says whether it may go ahead (the window exists and
  // the operation was not told to fail). Caller holds the lock.
  bool registreer(const std::string& operatie, const std::string& label, bool venster_nodig = true);
  Venster* zoek(const std::string& label);

  mutable std::recursive_mutex mutex_;
  std::vector<std::string> log_;
  std::set<std::string> falen_;
  std::map<std::string, Venster> vensters_;
  std::vector<Melding> meldingen_;
  std::vector<std::string> extern_;
  std::vector<std::function<void()>> taken_;
  std::optional<int> exit_code_;
  platform::Registraties registraties_;
  const Configuratie* configuratie_ = nullptr;
};

}  // namespace crewdesk::test_double
