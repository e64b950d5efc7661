/*
 * Tests how window events reaching the platform double are handled. A close request on the main
 * window is refused, hides the window, saves its state and notifies once however often it happens;
 * other windows close normally. Move and resize events on the main window save its state only
 * while it is visible.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "opstelling.hpp"

using namespace crewdesk;

namespace {

// Uses the English texts. Each save asks the scale factor of main, so counting those log entries
// counts save attempts.
struct Opstelling : test_double::Opgestart {
  Opstelling() : Opgestart(TEKSTEN_EN) {}
  std::filesystem::path bestand() const { return *p.configmap / app.configuratie.app_id / "vensterstand.json"; }
  long schrijfbeurten() const {
    const auto log = p.log();
    return std::count(log.begin(), log.end(), "schaalfactor:main");
  }
};

}  // namespace

TEST(Venstergebeurtenis, ClosingTheMainWindowHidesItAndNotifiesOnce) {
  Opstelling o;
  o.p.toon("main");
  // The file is removed before each close, so its existence afterwards proves every close saves
  // again; false from stuur_gebeurtenis means the close was refused.
  for (int keer = 0; keer < 2; ++keer) {
    std::filesystem::remove(o.bestand());
    EXPECT_FALSE(o.p.stuur_gebeurtenis("main", platform::Gebeurtenis::sluitverzoek));
    EXPECT_TRUE(o.p.heeft("main"));
    EXPECT_FALSE(o.p.venster("main").zichtbaar);
    EXPECT_TRUE(std::filesystem::exists(o.bestand())) << "close " << keer;
    o.p.toon("main");
  }
  // Two closes, one notification.
  const auto meldingen = o.p.meldingen();
  ASSERT_EQ(meldingen.size(), 1U);
  EXPECT_EQ(meldingen[0].titel, "Pelmora Crewdesk is still running");
  EXPECT_EQ(meldingen[0].tekst, "The program sits in the system tray. Click the icon to carry on, or choose Quit.");
}

// Even when hiding fails, the main window is not closed.
TEST(Venstergebeurtenis, AFailedHideStillKeepsTheWindow) {
  Opstelling o;
  o.p.laat_falen("verberg");
  EXPECT_FALSE(o.p.stuur_gebeurtenis("main", platform::Gebeurtenis::sluitverzoek));
  EXPECT_TRUE(o.p.heeft("main"));
}

// Start and document windows close (true) and are gone, without any notification.
TEST(Venstergebeurtenis, OtherWindowsCloseAsUsual) {
  Opstelling o;
  platform::Vensteropties opties;
  for (const char* label : {"start", "document-0"}) {
    opties.label = label;
    o.p.maak_venster(opties);
    EXPECT_TRUE(o.p.stuur_gebeurtenis(label, platform::Gebeurtenis::sluitverzoek)) << label;
    EXPECT_FALSE(o.p.heeft(label));
  }
  EXPECT_TRUE(o.p.meldingen().empty());
  EXPECT_TRUE(o.p.heeft("main"));
}

TEST(Venstergebeurtenis, MovesAreWrittenOnlyWhileVisible) {
  Opstelling o;
  o.p.stuur_gebeurtenis("main", platform::Gebeurtenis::verplaatst);  // hidden: placed by the hand-over
  EXPECT_EQ(o.schrijfbeurten(), 0);
  EXPECT_FALSE(std::filesystem::exists(o.bestand()));

  o.p.toon("main");
  o.p.stuur_gebeurtenis("main", platform::Gebeurtenis::verplaatst);
  o.p.stuur_gebeurtenis("main", platform::Gebeurtenis::vergroot);
  EXPECT_EQ(o.schrijfbeurten(), 2);  // one write per event, no coalescing
  EXPECT_TRUE(std::filesystem::exists(o.bestand()));

  // When asking visibility fails, the window counts as not visible and nothing is written.
  o.p.laat_falen("is_zichtbaar");
  o.p.stuur_gebeurtenis("main", platform::Gebeurtenis::verplaatst);
  EXPECT_EQ(o.schrijfbeurten(), 2);

  platform::Vensteropties doc;
  doc.label = "document-0";
  o.p.maak_venster(doc);
  // Document windows never trigger a save.
  o.p.stuur_gebeurtenis("document-0", platform::Gebeurtenis::verplaatst);
  EXPECT_EQ(o.schrijfbeurten(), 2);
}
