/*
 * Chooses menu bar and tray items on the platform double by id and checks their effects: the bar's
 * texts in the chosen language, zoom kept between 50 and 200 percent in steps of ten, full screen,
 * page scripts, quitting, the about notice, update checks that run as tasks, and how the main
 * window comes back or a close request is handled without a tray host. Each test starts its own
 * application, so zoom, notices and the log start fresh.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "opstelling.hpp"

using namespace crewdesk;
using crewdesk::test_double::Opgestart;
using crewdesk::test_double::PlatformDouble;

namespace {
// Counts whole-line matches, so each quit adds exactly one "afsluiten:0".
long aantal(const std::vector<std::string>& log, const std::string& regel) {
  return std::count(log.begin(), log.end(), regel);
}
}  // namespace

TEST(Menus, TheBarIsTheActiveLanguagesAndHasNoUpdateEntryAtStart) {
  Opgestart nl(TEKSTEN_NL);
  EXPECT_EQ(nl.p.menubalk("main")->bovenlaag(), (std::vector<std::string>{"Bestand", "Bewerken", "Beeld", "Help"}));
  Opgestart tr(TEKSTEN_TR);
  EXPECT_EQ(tr.p.menubalk("main")->item("zoom-in")->tekst(), "Yak\u0131nla\u015ft\u0131r");
  EXPECT_FALSE(tr.p.menubalk("main")->item("install-update"));
}

TEST(Menus, ZoomMovesInExactTensBetweenFiftyAndTwoHundred) {
  Opgestart o;
  // From 100, ten steps of ten reach 200, so the eleventh zoom-in leaves 200 but still sends a
  // factor of 2.0, giving eleven recorded factors.
  for (int i = 0; i < 11; ++i) o.p.kies("zoom-in");
  EXPECT_EQ(o.app.zoomprocent.load(), 200U);
  const auto stappen = o.p.venster("main").zoomstappen;
  ASSERT_EQ(stappen.size(), 11U);
  EXPECT_EQ(stappen[0], 1.1);
  // The factor is compared as an exact double, so a change in how it is computed fails here even
  // while the percentage is 120.
  EXPECT_EQ(stappen[1], 1.2000000000000002);
  EXPECT_EQ(stappen[10], 2.0);

  // From 200 down to 50 takes fifteen steps; the sixteenth stays at 50.
  for (int i = 0; i < 16; ++i) o.p.kies("zoom-out");
  EXPECT_EQ(o.app.zoomprocent.load(), 50U);

  // Reset returns to 100 whatever came before: 100, then 120, reset to 100, one step out gives 90
  // and a factor of 0.9.
  o.p.kies("zoom-reset");
  o.p.kies("zoom-in");
  o.p.kies("zoom-in");
  o.p.kies("zoom-reset");
  o.p.kies("zoom-out");
  EXPECT_EQ(o.app.zoomprocent.load(), 90U);
  EXPECT_EQ(o.p.venster("main").zoom, 0.9);

  // A failed zoom still moves the percentage.
  o.p.laat_falen("zet_zoom");
  o.p.kies("zoom-in");
  EXPECT_EQ(o.app.zoomprocent.load(), 100U);
}

TEST(Menus, FullScreenTogglesAndScriptsReachThePage) {
  Opgestart o;
  o.p.kies("fullscreen");
  EXPECT_TRUE(o.p.venster("main").volledig_scherm);
  o.p.kies("fullscreen");
  EXPECT_FALSE(o.p.venster("main").volledig_scherm);
  o.p.laat_falen("is_volledig_scherm");  // unknown state: switch it on
  o.p.kies("fullscreen");
  EXPECT_TRUE(o.p.venster("main").volledig_scherm);

  // Print and reload are carried out as scripts in the main window, in the order chosen.
  o.p.kies("print");
  o.p.kies("reload");
  EXPECT_EQ(o.p.venster("main").scripts,
            (std::vector<std::string>{"window.print()", "window.location.reload()"}));
}

TEST(Menus, QuitEndsExactlyOnceWhicheverMenuItCameFrom) {
  // Both quit ids end through the same exit call with code 0.
  for (const char* id : {"quit", "quit-tray"}) {
    Opgestart o;
    o.p.kies(id);
    EXPECT_EQ(aantal(o.p.log(), "afsluiten:0"), 1) << id;
    EXPECT_EQ(o.p.exit_code(), 0);
  }
  Opgestart o;
  o.p.kies("open");  // a tray id: the menu bar's handler leaves it alone
  // Ids are matched exactly: a longer id and an upper-case id do nothing.
  o.p.kies("install-update-tray-x");
  o.p.kies("QUIT");
  EXPECT_EQ(aantal(o.p.log(), "afsluiten:0"), 0);
}

TEST(Menus, AboutShowsNameVersionAndOrigin) {
  Opgestart o(TEKSTEN_EN);
  o.p.kies("about");
  // Choosing it twice gives two identical notices.
  o.p.kies("about");
  const auto meldingen = o.p.meldingen();
  ASSERT_EQ(meldingen.size(), 2U);
  EXPECT_EQ(meldingen[0].titel, "Pelmora Crewdesk 1.4.1");
  EXPECT_TRUE(meldingen[0].tekst.starts_with("Desktop program for "));
  EXPECT_EQ(meldingen[0], meldingen[1]);
}

TEST(Menus, CheckForUpdatesReportsOrInstalls) {
  struct Geval {
    Zoekuitkomst uitkomst;
    std::optional<std::string> melding;
    bool installeert;
  };
  // An update record offering 1.4.2 over the running 1.4.1.
  const UpdateRecord r{"1.4.2", "1.4.1", "https://x/i", "s", {}, {}};
  const Geval gevallen[] = {
      {Geen{}, "U gebruikt de nieuwste versie", false},
      {Mislukt{}, "Bijwerken lukt nu niet", false},
      {Gevonden{r}, "Update wordt ge\u00efnstalleerd", true},
  };
  for (const auto& g : gevallen) {
    Opgestart o;
    // With tasks collected, the menu handler returns before the check runs; the loop drains every
    // task, including the installation that a found update starts.
    o.p.taken_verzamelen = true;
    int vragen = 0;
    o.app.zoek_update = [&] {
      ++vragen;
      return g.uitkomst;
    };
    std::vector<std::string> geinstalleerd;
    o.app.installeer_update = [&](const UpdateRecord& rec) {
      geinstalleerd.push_back(rec.versie);
      // Returning false ends the installation without a hand-over, after which installatie_bezig
      // must be cleared.
      return false;
    };
    o.p.kies("check-update");
    EXPECT_EQ(vragen, 0);  // the menu returns at once; the check is a task
    while (o.p.open_taken() > 0) o.p.voer_taken_uit();
    EXPECT_EQ(vragen, 1);  // no second feed request before installing
    EXPECT_EQ(geinstalleerd.size(), g.installeert ? 1U : 0U);
    ASSERT_FALSE(o.p.meldingen().empty());
    EXPECT_EQ(o.p.meldingen().front().titel, *g.melding);
    EXPECT_FALSE(o.app.installatie_bezig.load());
  }
}

TEST(Tray, OpenAndLeftClickBringTheMainWindowBack) {
  Opgestart o;
  const auto vak = o.p.systeemvak();
  ASSERT_TRUE(vak);
  EXPECT_EQ(vak->id, "main-tray");
  EXPECT_EQ(vak->tooltip, "Pelmora Crewdesk");
  EXPECT_EQ(vak->icoon.rgba.size(), 1024U);
  EXPECT_EQ(o.p.systeemvakmenu()->bovenlaag(), (std::vector<std::string>{"open", "quit-tray"}));

  EXPECT_FALSE(o.p.venster("main").zichtbaar);
  o.p.kies("open");
  EXPECT_TRUE(o.p.venster("main").zichtbaar);
  EXPECT_TRUE(o.p.heeft("start"));  // only the hand-over closes it
  o.p.verberg("main");
  vak->linksklik();
  EXPECT_TRUE(o.p.venster("main").zichtbaar);
}

TEST(Tray, WithoutATrayHostClosingMinimisesInstead) {
  Opgestart o;
  o.p.tray_host = false;
  o.p.toon("main");
  // Without a tray host the close request is vetoed and the window is minimised rather than
  // hidden, with no notice.
  EXPECT_FALSE(o.p.stuur_gebeurtenis("main", platform::Gebeurtenis::sluitverzoek));
  EXPECT_TRUE(o.p.venster("main").zichtbaar);
  EXPECT_TRUE(o.p.venster("main").geminimaliseerd);
  EXPECT_TRUE(o.p.meldingen().empty());

  o.p.tray_host = true;  // a tray appears later
  o.p.herstel_minimalisatie("main");
  // Once a tray exists, the same request hides the window and posts one notice.
  EXPECT_FALSE(o.p.stuur_gebeurtenis("main", platform::Gebeurtenis::sluitverzoek));
  EXPECT_FALSE(o.p.venster("main").zichtbaar);
  EXPECT_EQ(o.p.meldingen().size(), 1U);
}
