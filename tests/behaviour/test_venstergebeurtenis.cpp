#include <gtest/gtest.h>

#include <algorithm>

#include "app/opstart.hpp"
#include "platform_double.hpp"
#include "tijdelijke_map.hpp"
#include "window/venstergebeurtenis.hpp"

using namespace crewdesk;
using crewdesk::test_double::PlatformDouble;
using crewdesk::test_double::TijdelijkeMap;

namespace {

const Configuratie& configuratie() {
  static const Configuratie c = std::get<Configuratie>(maak_configuratie());
  return c;
}

struct Opstelling {
  TijdelijkeMap map;
  PlatformDouble p;
  Applicatie app{p, configuratie(), TEKSTEN_EN};
  Opstelling() {
    p.configmap = map.pad();
    p.registraties().venstergebeurtenis = [this](const std::string& label, platform::Venstergebeurtenis& g) {
      venstergebeurtenis(app, label, g);
    };
    EXPECT_FALSE(setup_stap(app));
  }
  std::filesystem::path bestand() const { return map.pad() / configuratie().app_id / "vensterstand.json"; }
  long schrijfbeurten() const {
    const auto log = p.log();
    return std::count(log.begin(), log.end(), "schaalfactor:main");
  }
};

}  // namespace

TEST(Venstergebeurtenis, ClosingTheMainWindowHidesItAndNotifiesOnce) {
  Opstelling o;
  o.p.toon("main");
  for (int keer = 0; keer < 2; ++keer) {
    std::filesystem::remove(o.bestand());
    EXPECT_FALSE(o.p.stuur_gebeurtenis("main", platform::Gebeurtenis::sluitverzoek));
    EXPECT_TRUE(o.p.heeft("main"));
    EXPECT_FALSE(o.p.venster("main").zichtbaar);
    EXPECT_TRUE(std::filesystem::exists(o.bestand())) << "close " << keer;
    o.p.toon("main");
  }
  const auto meldingen = o.p.meldingen();
  ASSERT_EQ(meldingen.size(), 1U);
  EXPECT_EQ(meldingen[0].titel, "Pelmora Crewdesk is still running");
  EXPECT_EQ(meldingen[0].tekst, "The program sits in the system tray. Click the icon to carry on, or choose Quit.");
}

TEST(Venstergebeurtenis, AFailedHideStillKeepsTheWindow) {
  Opstelling o;
  o.p.laat_falen("verberg");
  EXPECT_FALSE(o.p.stuur_gebeurtenis("main", platform::Gebeurtenis::sluitverzoek));
  EXPECT_TRUE(o.p.heeft("main"));
}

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

  o.p.laat_falen("is_zichtbaar");
  o.p.stuur_gebeurtenis("main", platform::Gebeurtenis::verplaatst);
  EXPECT_EQ(o.schrijfbeurten(), 2);

  platform::Vensteropties doc;
  doc.label = "document-0";
  o.p.maak_venster(doc);
  o.p.stuur_gebeurtenis("document-0", platform::Gebeurtenis::verplaatst);
  EXPECT_EQ(o.schrijfbeurten(), 2);
}
