/*
 * Tests how a found update is announced and installed, using the platform test double started
 * through Opgestart. meld_update spreads one announcement over a notification, a tray menu entry,
 * a main menu bar entry, the tray tooltip and a window badge, and records the buttons it made in
 * the app's updatestand. Choosing either install entry disables both, shows progress and queues
 * one task, after which the entries come back. updatewachter_ronde only asks for an update while
 * no installation is busy.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "opstelling.hpp"
#include "update/updates.hpp"

using namespace crewdesk;
using crewdesk::test_double::Opgestart;

namespace {

// Builds an update record that differs only in its first field, the version; every other field is
// the same in each case.
UpdateRecord record(const std::string& versie) { return {versie, "1.4.1", "https://x/i", "s", {}, {}}; }

// Notification titles in the order they were shown, so a test can compare what was announced and
// how often.
std::vector<std::string> titels(const test_double::PlatformDouble& p) {
  std::vector<std::string> uit;
  for (const auto& m : p.meldingen()) uit.push_back(m.titel);
  return uit;
}

}  // namespace

// The repeated call adds nothing: one notification, one tray entry above a separator, a main bar
// grown to five top-level entries, one badge, and two buttons in updatestand, one for the tray and
// one for the bar.
TEST(MeldUpdate, EachVersionIsAnnouncedOnceInEveryPlace) {
  Opgestart o;
  meld_update(o.app, record("1.4.2"));
  meld_update(o.app, record("1.4.2"));

  EXPECT_EQ(titels(o.p), std::vector<std::string>{"Nieuwe versie 1.4.2 beschikbaar"});
  EXPECT_EQ(o.p.systeemvakmenu()->bovenlaag(),
            (std::vector<std::string>{"install-update-tray", "---", "open", "quit-tray"}));
  EXPECT_EQ(o.p.systeemvakmenu()->item("install-update-tray")->tekst(), "\u25cf Bijwerken naar 1.4.2");
  const auto balk = o.p.menubalk("main");
  EXPECT_EQ(balk->bovenlaag().size(), 5U);
  EXPECT_EQ(balk->item("install-update")->tekst(), "\u25cf Bijwerken naar 1.4.2");
  EXPECT_EQ(o.p.systeemvak_tooltip(), "Pelmora Crewdesk \u2014 nieuwe versie 1.4.2 beschikbaar");
  EXPECT_EQ(o.p.badges(), std::vector<std::string>{"main"});
  EXPECT_EQ(o.app.updatestand.met([](Updatestand& s) { return s.knoppen.size(); }), 2U);

  // A newer version relabels the tray entry but replaces the whole menu bar, which is why the bar
  // pointer differs afterwards, and it adds a second notification.
  meld_update(o.app, record("1.4.3"));
  EXPECT_EQ(o.p.systeemvakmenu()->bovenlaag(),
            (std::vector<std::string>{"install-update-tray", "---", "open", "quit-tray"}));
  EXPECT_EQ(o.p.systeemvakmenu()->item("install-update-tray")->tekst(), "\u25cf Bijwerken naar 1.4.3");
  EXPECT_NE(o.p.menubalk("main"), balk);  // rebuilt whole
  EXPECT_EQ(o.p.menubalk("main")->item("install-update")->tekst(), "\u25cf Bijwerken naar 1.4.3");
  EXPECT_EQ(o.p.systeemvak_tooltip(), "Pelmora Crewdesk \u2014 nieuwe versie 1.4.3 beschikbaar");
  EXPECT_EQ(titels(o.p).size(), 2U);

  meld_update(o.app, record("1.4.2"));  // only equality with the last one suppresses
  // Three titles, because 1.4.2 differs from the last announced 1.4.3.
  EXPECT_EQ(titels(o.p).size(), 3U);
}

// With the bar, tooltip and badge calls failing, the old four-entry bar stays, updatestand holds
// only the tray button, and the notification still goes out in the English texts.
TEST(MeldUpdate, EveryStepRunsWhenAnEarlierOneFails) {
  Opgestart o(TEKSTEN_EN);
  o.p.laat_falen("maak_menubalk");
  o.p.laat_falen("zet_systeemvak_tooltip");
  o.p.laat_falen("zet_badge");
  meld_update(o.app, record("1.4.2"));
  EXPECT_EQ(o.p.menubalk("main")->bovenlaag().size(), 4U);  // the old bar stays
  EXPECT_EQ(o.app.updatestand.met([](Updatestand& s) { return s.knoppen.size(); }), 1U);  // only the tray's
  EXPECT_EQ(titels(o.p), std::vector<std::string>{"New version 1.4.2 available"});
  // The version counts as announced even so.
  meld_update(o.app, record("1.4.2"));
  // Still one title: the failed steps did not stop the version being remembered.
  EXPECT_EQ(titels(o.p).size(), 1U);
}

// Every case runs a whole install attempt against the same two entries, so each must leave them as
// it found them for the next.
TEST(Installatie, EntriesShowProgressAndComeBackWhenItFails) {
  Opgestart o;
  meld_update(o.app, record("1.4.2"));
  const auto vakknop = o.p.systeemvakmenu()->item("install-update-tray");
  const auto balkknop = o.p.menubalk("main")->item("install-update");

  struct Geval {
    Zoekuitkomst uitkomst;
    std::vector<std::string> meldingen;
  };
  // Three outcomes: a failed lookup, no newer version, and a found version whose install returns
  // false, which shows only the installing notification.
  const Geval gevallen[] = {
      {Mislukt{}, {"Bijwerken lukt nu niet"}},
      {Geen{}, {"U gebruikt de nieuwste versie"}},
      {Gevonden{record("1.4.2")}, {"Update wordt ge\u00efnstalleerd"}},  // the download failed: nothing more
  };
  for (const auto& g : gevallen) {
    const auto voor = titels(o.p).size();
    // Tasks are collected instead of run, so open_taken can count what the choices queued before
    // voer_taken_uit runs them.
    o.p.taken_verzamelen = true;
    bool tijdens_uitgeschakeld = false;
    // The lookup runs inside the queued task, so it captures whether both entries were disabled
    // and the tray entry showed progress at that moment.
    o.app.zoek_update = [&] {
      tijdens_uitgeschakeld = !vakknop->ingeschakeld() && !balkknop->ingeschakeld() &&
                              vakknop->tekst() == "Bezig met bijwerken\u2026";
      return g.uitkomst;
    };
    o.app.installeer_update = [](const UpdateRecord&) { return false; };
    o.p.kies("install-update-tray");
    o.p.kies("install-update-tray");  // a second choice does not queue
    o.p.kies("install-update");
    // Three choices across both entries yield one task: while an installation is pending, further
    // choices queue nothing.
    EXPECT_EQ(o.p.open_taken(), 1U);
    o.p.voer_taken_uit();
    EXPECT_TRUE(tijdens_uitgeschakeld);
    const auto t = titels(o.p);
    // Only the notifications added in this round are compared, by skipping the first voor titles.
    EXPECT_EQ(std::vector<std::string>(t.begin() + static_cast<std::ptrdiff_t>(voor), t.end()), g.meldingen);
    for (const auto& knop : {vakknop, balkknop}) {
      EXPECT_TRUE(knop->ingeschakeld());
      EXPECT_EQ(knop->tekst(), "\u25cf Bijwerken naar 1.4.2");
    }
    EXPECT_FALSE(o.app.installatie_bezig.load());
  }
}

// A round while installatie_bezig is set never calls zoek_update; two rounds that find the same
// version ask twice but notify once, since meld_update suppresses a repeat of the last version.
TEST(Updatewachter, ChecksOnlyWhenNoInstallationRuns) {
  Opgestart o;
  int vragen = 0;
  o.app.zoek_update = [&] {
    ++vragen;
    return Zoekuitkomst{Gevonden{record("1.4.2")}};
  };
  o.app.installatie_bezig = true;
  updatewachter_ronde(o.app);
  EXPECT_EQ(vragen, 0);
  o.app.installatie_bezig = false;
  updatewachter_ronde(o.app);
  updatewachter_ronde(o.app);
  EXPECT_EQ(vragen, 2);
  EXPECT_EQ(titels(o.p).size(), 1U);

  // A failed lookup during a background round shows no notification.
  o.app.zoek_update = [] { return Zoekuitkomst{Mislukt{}}; };
  updatewachter_ronde(o.app);  // silent
  EXPECT_EQ(titels(o.p).size(), 1U);
}

// Eight threads racing start_installatie still queue exactly one task; collecting tasks keeps them
// from running and clearing the busy state.
TEST(Installatie, ConcurrentTriggersStartOneInstallation) {
  Opgestart o;
  o.p.taken_verzamelen = true;
  std::vector<std::thread> draden;
  for (int i = 0; i < 8; ++i) draden.emplace_back([&] { start_installatie(o.app, std::nullopt); });
  for (auto& d : draden) d.join();
  EXPECT_EQ(o.p.open_taken(), 1U);
}
