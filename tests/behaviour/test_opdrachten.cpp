/*
 * Calls the page commands directly through voer_opdracht_uit and werkomgeving_bereikbaar and
 * checks their answers and the hand-over from the start window to the main window.
 * werkomgeving_bereikbaar checks for an update only on the first call, guarded by
 * startcontrole_gedaan; a found update answers its version and starts an installation task while
 * the start window stays, and nothing found or a failed check answers null and hands over at once.
 * An earlier check or a running installation makes the call hand over without checking or
 * installing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "app/opdrachten.hpp"
#include "opstelling.hpp"
#include "ui/taal.hpp"

using namespace crewdesk;
using crewdesk::test_double::PlatformDouble;

namespace {

// Records which of the two callbacks the command used; both empty means it answered neither.
struct Antwoord {
  std::optional<std::string> json;
  std::optional<std::string> fout;
};

// The callbacks hold a reference to antwoord, so it must outlive any answer the command gives.
platform::Opdrachtverzoek verzoek(const std::string& naam, Antwoord& antwoord) {
  platform::Opdrachtverzoek v;
  v.naam = naam;
  v.args_json = "{}";
  v.venster = "start";
  v.oplossen = [&antwoord](std::string json) { antwoord.json = std::move(json); };
  v.verwerpen = [&antwoord](std::string fout) { antwoord.fout = std::move(fout); };
  return v;
}

// An update record for the running version 1.4.1 offering versie.
UpdateRecord record(const std::string& versie) {
  return {.versie = versie, .huidige_versie = "1.4.1", .url = "https://x/i", .handtekening = "s", .notities = {},
          .pub_date = {}};
}

struct Opstelling : test_double::Opgestart {
  // Handed over means the main window is visible and the start window is closed.
  bool overgedragen() { return p.venster("main").zichtbaar && !p.heeft("start"); }
};

}  // namespace

TEST(Opdrachten, LanguageAndUnknownNames) {
  Opstelling o;
  Antwoord taal;
  voer_opdracht_uit(o.app, verzoek("programmataal", taal));
  // The language code comes back as a JSON string, in quotes.
  EXPECT_EQ(taal.json, "\"" + std::string(taalcode()) + "\"");

  Antwoord onbekend;
  voer_opdracht_uit(o.app, verzoek("Programmataal", onbekend));  // names match byte for byte
  EXPECT_FALSE(onbekend.json);
  EXPECT_TRUE(onbekend.fout);
}

TEST(Opdrachten, NothingNewerOrAFailedCheckHandsOver) {
  for (const Zoekuitkomst& uitkomst : {Zoekuitkomst{Geen{}}, Zoekuitkomst{Mislukt{}}}) {
    Opstelling o;
    int vragen = 0;
    o.app.zoek_update = [&] {
      ++vragen;
      return uitkomst;
    };
    Antwoord a;
    voer_opdracht_uit(o.app, verzoek("werkomgeving_bereikbaar", a));
    EXPECT_EQ(a.json, "null");
    EXPECT_EQ(vragen, 1);
    EXPECT_TRUE(o.overgedragen());
    EXPECT_TRUE(o.p.meldingen().empty());
  }
}

TEST(Opdrachten, ANewerVersionStartsTheInstallationInstead) {
  Opstelling o;
  o.p.taken_verzamelen = true;
  o.app.zoek_update = [] { return Zoekuitkomst{Gevonden{record("1.4.2")}}; };
  std::optional<std::string> geinstalleerd;
  o.app.installeer_update = [&](const UpdateRecord& r) {
    geinstalleerd = r.versie;
    return false;  // the hand-over to the installer failed
  };
  Antwoord a;
  voer_opdracht_uit(o.app, verzoek("werkomgeving_bereikbaar", a));
  // Collected tasks let the test see the state between the answer and the installation: the flag
  // set, the main window hidden, the start window open.
  o.p.voer_taken_uit();  // the command itself
  EXPECT_EQ(a.json, "\"1.4.2\"");
  EXPECT_TRUE(o.app.installatie_bezig.load());
  EXPECT_FALSE(o.p.venster("main").zichtbaar);
  EXPECT_TRUE(o.p.heeft("start"));

  o.p.voer_taken_uit();  // the installation
  EXPECT_EQ(geinstalleerd, "1.4.2");
  EXPECT_FALSE(o.app.installatie_bezig.load());  // a later entry can try again
  EXPECT_TRUE(o.overgedragen());
  EXPECT_TRUE(o.p.meldingen().empty());
}

TEST(Opdrachten, OnlyTheFirstCallChecks) {
  Opstelling o;
  int vragen = 0;
  o.app.zoek_update = [&] {
    ++vragen;
    return Zoekuitkomst{Gevonden{record("1.4.2")}};
  };
  o.app.startcontrole_gedaan = true;  // a reloaded start page calls again
  // With the flag already set the call neither checks nor installs, answers nullopt and hands
  // over.
  EXPECT_EQ(werkomgeving_bereikbaar(o.app), std::nullopt);
  EXPECT_EQ(vragen, 0);
  EXPECT_TRUE(o.overgedragen());
}

TEST(Opdrachten, AnInstallationUnderWayWinsOverTheStartCheck) {
  Opstelling o;
  o.app.installatie_bezig = true;
  o.app.zoek_update = [] { return Zoekuitkomst{Gevonden{record("1.4.2")}}; };
  o.app.installeer_update = [](const UpdateRecord&) -> bool { ADD_FAILURE() << "a second installation"; return false; };
  // A running installation makes the call hand over without starting a second one, and the flag
  // stays set.
  EXPECT_EQ(werkomgeving_bereikbaar(o.app), std::nullopt);
  EXPECT_TRUE(o.overgedragen());
  EXPECT_TRUE(o.app.installatie_bezig.load());
}

TEST(Opdrachten, TwoConcurrentFirstCallsCheckOnce) {
  Opstelling o;
  std::atomic<int> vragen{0};
  std::latch tweede_klaar(1);
  // The first call blocks inside the check until the second has returned, so both run together;
  // the second finds the flag set, hands over and returns nullopt, and the first then gets Geen
  // and answers nullopt too.
  o.app.zoek_update = [&] {
    ++vragen;
    tweede_klaar.wait();  // the feed answers only after the other call returned
    return Zoekuitkomst{Geen{}};
  };
  std::optional<std::string> eerste;
  std::optional<std::string> tweede;
  std::thread a([&] { eerste = werkomgeving_bereikbaar(o.app); });
  // Whichever call lost the flag hands over at once and returns nothing.
  while (!o.app.startcontrole_gedaan.load()) std::this_thread::yield();
  std::thread b([&] {
    tweede = werkomgeving_bereikbaar(o.app);
    tweede_klaar.count_down();
  });
  a.join();
  b.join();
  EXPECT_EQ(vragen.load(), 1);
  EXPECT_EQ(eerste, std::nullopt);
  EXPECT_EQ(tweede, std::nullopt);
  EXPECT_TRUE(o.overgedragen());
}

TEST(Opdrachten, VersionTextIsJson) {
  EXPECT_EQ(als_json(std::nullopt), "null");
  EXPECT_EQ(als_json("1.4.2"), "\"1.4.2\"");
  // A quote and a backslash in the version are each escaped with a backslash, so the result stays
  // one valid JSON string.
  EXPECT_EQ(als_json("1.4.2+\"x\\"), "\"1.4.2+\\\"x\\\\\"");
}
