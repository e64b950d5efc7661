/*
 * Connects each window's web-view handlers to the recovery rules and carries out what those rules
 * decide. A window gets a record in app.herstel under its label. Each handler runs one rule on
 * that record while holding the register mutex (beslis), reads the record's generation, releases
 * the lock, and then calls voer_uit. voer_uit either loads the page or shows the card at once, or
 * posts the action to run after its wait. When a posted action fires it checks the generation
 * again and is dropped if the record changed or is gone. Start windows from the configuration get
 * their record only when their web process first ends.
 */
#include "window/herstel_gedrag.hpp"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "kern/configuratie.hpp"
#include "kern/identiteit.hpp"
#include "kern/fatale_fout.hpp"
#include "ui/taal.hpp"

namespace crewdesk {

namespace {

// A value outside the three listed reasons falls through to the plain "ended".
const char* als_tekst(Proceseinde reden) {
  switch (reden) {
    case Proceseinde::gecrasht:
      return "crashed";
    case Proceseinde::geheugenlimiet:
      return "exceeded its memory limit";
    case Proceseinde::beeindigd:
      return "was ended";
  }
  return "ended";
}

// Carries out one decision for the window, now or after its wait. A delayed
// action is dropped when anything happened to the window in between.
bool voer_uit(Applicatie& app, const std::string& label, const Herstelactie& actie, std::uint64_t generatie) {
  // Returns what the platform call reports, and false for NietsDoen; label is captured by value so
  // the delayed task keeps its own copy.
  auto nu = [&app, label](const Herstelactie& a) {
    if (const auto* herladen = std::get_if<Herladen>(&a)) return app.platform.laad(label, herladen->url);
    if (const auto* kaart = std::get_if<KaartTonen>(&a)) {
      return app.platform.toon_offlinekaart(label, Offlinekaart{std::string(taalcode()), kaart->poging, kaart->url});
    }
    return false;
  };
  std::chrono::milliseconds wacht{0};
  if (const auto* herladen = std::get_if<Herladen>(&actie)) wacht = herladen->wacht;
  if (const auto* kaart = std::get_if<KaartTonen>(&actie)) wacht = kaart->wacht;
  // Only a positive wait is posted; zero or negative runs at once.
  if (std::holds_alternative<NietsDoen>(actie)) return false;
  if (wacht.count() <= 0) return nu(actie);
  // The posted task reaches the register through houvast and compares the generation read when the
  // decision was made; any later decision on the window raises it, so a stale reload or card is
  // dropped. The lock is released before nu runs, because the platform may call back into these
  // handlers.
  app.platform.post_na(wacht, [houvast = app.houvast(), label, actie, generatie, nu] {
    {
      std::lock_guard lock(houvast->herstel.mutex);
      const auto it = houvast->herstel.vensters.find(label);
      if (it == houvast->herstel.vensters.end() || it->second.staat.generatie != generatie) return;
    }
    nu(actie);
  });
  // True means scheduled, not that the action will still run.
  return true;
}

// Runs a rule on the window's record under the lock, then carries out its
// decision outside it (the platform may call back).
template <typename Regel>
bool beslis(Applicatie& app, const std::string& label, Regel&& regel) {
  // Default-constructs to NietsDoen, the variant's first alternative.
  Herstelactie actie;
  std::uint64_t generatie = 0;
  {
    std::lock_guard lock(app.herstel.mutex);
    const auto it = app.herstel.vensters.find(label);
    if (it == app.herstel.vensters.end()) return false;
    actie = regel(it->second);
    // Read after the rule raised it, so a delayed action matches only while no later decision
    // came.
    generatie = it->second.staat.generatie;
  }
  return voer_uit(app, label, actie, generatie);
}

// A fresh record: no attempts, no card, generation 0, and the opening address as the last one
// shown.
Herstelstaat begin_staat(std::string url) {
  Herstelstaat staat;
  staat.laatste_url = std::move(url);
  return staat;
}

// %.* takes the length explicitly because productnaam is printed from a string_view.
void meld_einde(const platform::Webprocesweg& weg) {
  std::fprintf(stderr, "%.*s: the web content process of window %s %s\n", static_cast<int>(productnaam.size()),
               productnaam.data(), weg.label.c_str(), als_tekst(weg.reden));
}

}  // namespace

void koppel_herstel(Applicatie& app, platform::Vensteropties& opties, Vensterrol rol) {
  {
    std::lock_guard lock(app.herstel.mutex);
    // Windows that were closed leave their records behind; they go here,
    // when another window comes (the labels of a run are never reused).
    std::erase_if(app.herstel.vensters, [&app](const auto& paar) {
      // Only document records are pruned; main and start windows keep theirs.
      return paar.second.rol == Vensterrol::document && !app.platform.bestaat(paar.first);
    });
    // Assigning replaces any earlier record under the same label.
    app.herstel.vensters[opties.label] = {rol, begin_staat(opties.url)};
  }
  auto& h = opties.handlers;
  // The failure is classified before beslis takes the lock.
  h.laden_mislukt = [&app, rol](const std::string& label, const std::string& url, const Laadfout& fout) {
    const Foutsoort soort = foutsoort(fout);
    return beslis(app, label, [&](Herstelregister::Venster& v) {
      return bij_laadfout(v.staat, rol, url, soort, app.configuratie.host_naam);
    });
  };
  // Decides nothing, so it skips beslis and only resets the record under the lock.
  h.getoond = [&app](const std::string& label, const std::string& url) {
    std::lock_guard lock(app.herstel.mutex);
    const auto it = app.herstel.vensters.find(label);
    if (it != app.herstel.vensters.end()) bij_getoond(it->second.staat, url);
  };
  h.webproces_weg = [&app, rol](const platform::Webprocesweg& weg) {
    meld_einde(weg);
    // The time is read before the lock; klok is replaceable, so a test can set the clock.
    const Tijdstip nu = app.herstel.klok();
    beslis(app, weg.label, [&](Herstelregister::Venster& v) { return bij_procesweg(v.staat, rol, nu); });
  };
}

void ingebouwd_webproces_weg(Applicatie& app, const platform::Webprocesweg& weg) {
  meld_einde(weg);
  if (!weg.pagina_getoond) {
    meld_fatale_fout("the web view cannot run web content: the web process of window " + weg.label +
                     " ended before its page showed");
    app.platform.afsluiten(1);
    return;
  }
  {
    std::lock_guard lock(app.herstel.mutex);
    // If no configured window has this label, the address stays empty; if several do, the last one
    // wins.
    if (!app.herstel.vensters.contains(weg.label)) {
      std::string url;
      for (const auto& v : app.configuratie.vensters) {
        if (v.label == weg.label) url = lokaal_adres(v.inhoud);
      }
      app.herstel.vensters[weg.label] = {Vensterrol::start, begin_staat(url)};
    }
  }
  const Tijdstip nu = app.herstel.klok();
  beslis(app, weg.label, [&](Herstelregister::Venster& v) { return bij_procesweg(v.staat, Vensterrol::start, nu); });
}

// Labels are copied under the lock and each is decided separately, since beslis takes the lock
// itself; a window removed in between makes beslis return false.
void netwerk_terug(Applicatie& app) {
  std::vector<std::string> labels;
  {
    std::lock_guard lock(app.herstel.mutex);
    for (const auto& [label, v] : app.herstel.vensters) labels.push_back(label);
  }
  for (const auto& label : labels) {
    beslis(app, label, [](Herstelregister::Venster& v) { return bij_netwerk_terug(v.staat); });
  }
}

}  // namespace crewdesk
