/*
 * Handles update checks, announcements and installation. The menu command and the background
 * watcher both ask through `app.zoek_update`. A finding either goes straight to installation
 * (`start_installatie` queues `installatietaak` as a platform task) or is announced by
 * `meld_update`. `installatie_bezig` lets one installation run at a time and makes watcher passes
 * skip while it is set. `updatestand` fields are copied or replaced under its lock, and platform
 * calls run outside it.
 */
#include "update/updates.hpp"

#include <chrono>
#include <thread>

#include "crewdesk/build_settings.hpp"
#include "ui/melding.hpp"
#include "ui/menu_boom.hpp"
#include "ui/menubalk.hpp"
#include "update/updatebadge.hpp"

namespace crewdesk {

void controleer_op_updates(Applicatie& app) {
  Zoekuitkomst uitkomst = app.zoek_update();
  if (auto* gevonden = std::get_if<Gevonden>(&uitkomst)) {
    start_installatie(app, std::move(gevonden->record));
  } else if (std::holds_alternative<Geen>(uitkomst)) {
    toon_melding(app, app.teksten.nieuwste_titel, app.teksten.nieuwste_uitleg);
  } else {
    toon_melding(app, app.teksten.bijwerken_mislukt_titel, app.teksten.bijwerken_mislukt_uitleg);
  }
}

void start_installatie(Applicatie& app, std::optional<UpdateRecord> record) {
  // `exchange` returns the previous value, so a second caller sees true and returns. The flag is
  // cleared only at the end of a failed installation.
  if (app.installatie_bezig.exchange(true)) return;
  app.platform.taak([houder = app.houvast(), record = std::move(record)]() mutable {
    installatietaak(*houder, std::move(record));
  });
}

void installatietaak(Applicatie& app, std::optional<UpdateRecord> record) {
  const Teksten& t = app.teksten;
  // The entry list is copied under the lock and then changed outside it.
  const auto knoppen = app.updatestand.met([](Updatestand& s) { return s.knoppen; });
  for (const auto& knop : knoppen) {
    knop->zet_ingeschakeld(false);
    knop->zet_tekst(std::string(t.bijwerken_bezig));
  }

  // Without a record the feed is asked again. "None" or a failure shows a notice and falls through
  // to restoring the entries.
  if (!record) {
    Zoekuitkomst uitkomst = app.zoek_update();
    if (auto* gevonden = std::get_if<Gevonden>(&uitkomst)) {
      record = std::move(gevonden->record);
    } else if (std::holds_alternative<Geen>(uitkomst)) {
      toon_melding(app, t.nieuwste_titel, t.nieuwste_uitleg);
    } else {
      toon_melding(app, t.bijwerken_mislukt_titel, t.bijwerken_mislukt_uitleg);
    }
  }
  if (record) {
    toon_melding(app, t.installeren_titel, t.installeren_uitleg);
    // Only a false result reaches the restoring code below.
    if (app.installeer_update(*record)) return;  // the program has ended for the installer
  }

  // Put the entries back as they were, so the user can try again.
  const std::string versie = app.updatestand.met([](Updatestand& s) { return s.versie.value_or(""); });
  // Before any version has been announced, the label is filled with an empty version.
  for (const auto& knop : knoppen) {
    knop->zet_tekst(vul_versie(t.bijwerken_knop, versie));
    knop->zet_ingeschakeld(true);
  }
  // Cleared last, after the entries are usable again, so a new installation cannot start while
  // they are still disabled.
  app.installatie_bezig.store(false);
}

void meld_update(Applicatie& app, const UpdateRecord& record) {
  struct Kopie {
    bool al_gemeld;
    std::shared_ptr<platform::Menupunthandvat> systeemvak_knop;
    std::shared_ptr<platform::Menuhandvat> systeemvak_menu;
  };
  const Kopie kopie = app.updatestand.met([&](Updatestand& s) {
    // The same version text announced twice does nothing the second time.
    if (s.versie == record.versie) return Kopie{true, nullptr, nullptr};
    // The version is recorded before the screen is changed, so a concurrent call for the same
    // version already returns early.
    s.versie = record.versie;
    return Kopie{false, s.systeemvak_knop, s.systeemvak_menu};
  });
  if (kopie.al_gemeld) return;

  const Teksten& t = app.teksten;
  const std::string tekst = vul_versie(t.bijwerken_knop, record.versie);
  const std::string hoofd(label_hoofdvenster);

  std::shared_ptr<platform::Menupunthandvat> balkknop;
  if (app.platform.bestaat(hoofd)) {
    const auto gebouwd = bouw_menubalk(app, tekst);
    const auto* balk = std::get_if<Gebouwdemenubalk>(&gebouwd);
    // The menu bar entry is kept only when the bar was both built and attached.
    if (balk != nullptr && hang_menubalk_op(app, *balk)) balkknop = balk->updatepunt;
  }

  std::shared_ptr<platform::Menupunthandvat> vakknop;
  // An existing tray entry is relabelled. Otherwise a new one goes in at the top, with a separator
  // below it only if the insert succeeded.
  if (kopie.systeemvak_knop) {
    kopie.systeemvak_knop->zet_tekst(tekst);
    vakknop = kopie.systeemvak_knop;
  } else if (kopie.systeemvak_menu) {
    vakknop = kopie.systeemvak_menu->voeg_punt_in(0, systeemvak_updatepunt(tekst));
    if (vakknop) kopie.systeemvak_menu->voeg_scheiding_in(1);
  }

  // Replaces the entry list as a whole; `met` returns what the work returns, hence the 0.
  app.updatestand.met([&](Updatestand& s) {
    s.knoppen.clear();
    if (balkknop) s.knoppen.push_back(balkknop);
    if (vakknop) s.knoppen.push_back(vakknop);
    s.systeemvak_knop = vakknop;
    return 0;
  });

  app.platform.zet_systeemvak_tooltip(std::string(systeemvak_id), vul_versie(t.nieuwe_versie_tooltip, record.versie));
  if (app.platform.bestaat(hoofd)) {
    const auto badge = updatebadge();
    app.platform.zet_badge(hoofd, {updatebadge_zijde, updatebadge_zijde, {badge.begin(), badge.end()}});
  }
  toon_melding(app, vul_versie(t.nieuwe_versie_titel, record.versie), t.nieuwe_versie_uitleg);
}

void updatewachter_ronde(Applicatie& app) {
  // Skipped while an installation runs, so the feed is not asked in the meantime.
  if (app.installatie_bezig.load()) return;
  const Zoekuitkomst uitkomst = app.zoek_update();
  if (const auto* gevonden = std::get_if<Gevonden>(&uitkomst)) meld_update(app, gevonden->record);
}

void start_updatewachter(Applicatie& app) {
  app.platform.start_draad([houder = app.houvast()] {
    const auto interval = std::chrono::seconds(build::update_interval_s);
    while (true) {
      // Measured from the end of one pass: the first check comes one
      // interval after start, never at start.
      std::this_thread::sleep_for(interval);
      updatewachter_ronde(*houder);
    }
  });
}

}  // namespace crewdesk
