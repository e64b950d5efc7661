/*
 * Tests restoring and saving the main window's geometry in vensterstand.json under the config
 * folder. herstel_vensterstand reads the file, applies size and position only where they are valid
 * and fit, shows the main window and then closes the start window. bewaar_vensterstand writes
 * logical pixels, keeps the normal geometry while maximised, and writes nothing when a platform
 * question fails. Neither breaks when the folder is missing or blocked.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "opstelling.hpp"
#include "window/vensterstand.hpp"
#include "window/vensterstand_gedrag.hpp"

using namespace crewdesk;

namespace {

// schrijf creates the folder and writes raw bytes; lees returns the whole file, so tests compare
// exact contents.
struct Opstelling : test_double::Opgestart {
  std::filesystem::path bestand() const { return *p.configmap / app.configuratie.app_id / "vensterstand.json"; }
  void schrijf(const std::string& inhoud) const {
    std::filesystem::create_directories(bestand().parent_path());
    std::ofstream(bestand(), std::ios::binary) << inhoud;
  }
  std::string lees() const {
    std::ifstream in(bestand(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Serialises through schrijf_vensterstand itself, so expected contents match the writer's exact
// format.
std::string stand(int x, int y, unsigned b, unsigned h, bool max) {
  return schrijf_vensterstand({x, y, b, h, max});
}

}  // namespace

// Each case gives optional file contents and monitors, and the expected physical size and
// position; nullopt means the default applies.
TEST(HerstelVensterstand, AppliesWhatFitsThenShowsAndClosesTheStartWindow) {
  struct Geval {
    const char* naam;
    std::optional<std::string> bestand;
    std::optional<std::vector<Monitor>> monitoren;
    std::optional<FysiekeGrootte> grootte;    // physical, at scale 1
    std::optional<FysiekePositie> positie;    // physical, at scale 1
    bool gemaximaliseerd;
  };
  // One 1920 by 1080 monitor at scale 1; the second layout has two monitors at scale 1.5 side by
  // side, the second starting at physical 2880, which is logical 1920.
  const std::vector<Monitor> een{{{0, 0}, {1920, 1080}, 1.0}};
  const std::vector<Monitor> twee{{{0, 0}, {2880, 1620}, 1.5}, {{2880, 0}, {2880, 1620}, 1.5}};
  // 640 by 480 is accepted and a height of 479 is not; a maximised state keeps its flag even when
  // its size is rejected; an unplaceable or unknown-monitor position drops only the position; -32
  // lies within the edge tolerance; malformed and overflowing files fall back entirely.
  const Geval gevallen[] = {
      {"first run", std::nullopt, een, std::nullopt, std::nullopt, false},
      {"plain", stand(200, 100, 1400, 900, false), een, FysiekeGrootte{1400, 900}, FysiekePositie{200, 100}, false},
      {"smallest size", stand(0, 0, 640, 480, false), een, FysiekeGrootte{640, 480}, FysiekePositie{0, 0}, false},
      {"too small", stand(0, 0, 640, 479, false), een, std::nullopt, std::nullopt, false},
      {"maximised, small", stand(10, 10, 500, 300, true), een, std::nullopt, std::nullopt, true},
      {"second monitor at logical 1920", stand(2000, 50, 800, 600, false), twee, FysiekeGrootte{800, 600},
       FysiekePositie{2000, 50}, false},
      {"no monitor holds it", stand(5000, 50, 800, 600, false), een, FysiekeGrootte{800, 600}, std::nullopt, false},
      {"monitors unknown", stand(5, 5, 800, 600, false), std::nullopt, FysiekeGrootte{800, 600}, std::nullopt, false},
      {"edge tolerance", stand(-32, -32, 800, 600, false), een, FysiekeGrootte{800, 600}, FysiekePositie{-32, -32},
       false},
      {"invalid file", std::string("{\"x\": 1}"), een, std::nullopt, std::nullopt, false},
      {"hostile numbers", std::string("[99999999999999999999, 1, 2, 3, true]"), een, std::nullopt, std::nullopt, false},
  };
  for (const auto& g : gevallen) {
    Opstelling o;
    o.p.monitorlijst = g.monitoren;
    if (g.bestand) o.schrijf(*g.bestand);
    herstel_vensterstand(o.app);
    const auto hoofd = o.p.venster("main");
    EXPECT_TRUE(hoofd.zichtbaar) << g.naam;
    EXPECT_FALSE(o.p.heeft("start")) << g.naam;
    // Without an expectation the window keeps 1400 by 900 at 0,0.
    EXPECT_EQ(hoofd.grootte, g.grootte.value_or(FysiekeGrootte{1400, 900})) << g.naam;
    EXPECT_EQ(hoofd.positie, g.positie.value_or(FysiekePositie{0, 0})) << g.naam;
    EXPECT_EQ(hoofd.gemaximaliseerd, g.gemaximaliseerd) << g.naam;
    // Placing the hidden window is not a move the user made: the file is untouched.
    if (g.bestand) {
      EXPECT_EQ(o.lees(), *g.bestand) << g.naam;
    }
    const auto log = o.p.log();
    // Closing the start window is the last platform call, after the main window is placed and
    // shown.
    EXPECT_EQ(log.back(), "sluit:start") << g.naam;
  }
}

// Neither a missing config folder nor a file standing where the app's folder belongs keeps the
// main window from showing or the start window from closing.
TEST(HerstelVensterstand, NoConfigFolderStillShowsTheWindow) {
  Opstelling o;
  o.p.configmap = std::nullopt;
  herstel_vensterstand(o.app);
  EXPECT_TRUE(o.p.venster("main").zichtbaar);
  EXPECT_FALSE(o.p.heeft("start"));

  Opstelling geblokkeerd;  // a file where the folder should be
  std::filesystem::create_directories(*geblokkeerd.p.configmap);
  std::ofstream(*geblokkeerd.p.configmap / geblokkeerd.app.configuratie.app_id) << "x";
  herstel_vensterstand(geblokkeerd.app);
  EXPECT_TRUE(geblokkeerd.p.venster("main").zichtbaar);
  bewaar_vensterstand(geblokkeerd.app, "main");  // nothing to write to, nothing lost
}

// At scale 1.5 the physical values are divided: 300 and 150 become 200 and 100, 2100 by 1350
// becomes 1400 by 900.
TEST(BewaarVensterstand, StoresLogicalPixels) {
  Opstelling o;
  o.p.wijzig("main", [](auto& v) {
    v.schaal = 1.5;
    v.positie = {300, 150};
    v.grootte = {2100, 1350};
  });
  bewaar_vensterstand(o.app, "main");
  EXPECT_EQ(o.lees(), stand(200, 100, 1400, 900, false));
}

// While maximised, the stored normal geometry stays and only the flag flips; the maximised 0,0 and
// 1920 by 1050 are not written.
TEST(BewaarVensterstand, MaximisedKeepsTheNormalGeometry) {
  Opstelling o;
  o.schrijf(stand(200, 100, 1400, 900, false));
  o.p.wijzig("main", [](auto& v) {
    v.gemaximaliseerd = true;
    v.positie = {0, 0};
    v.grootte = {1920, 1050};
  });
  bewaar_vensterstand(o.app, "main");
  EXPECT_EQ(o.lees(), stand(200, 100, 1400, 900, true));

  // Once restored, the current geometry is written again.
  o.p.wijzig("main", [](auto& v) {
    v.gemaximaliseerd = false;
    v.positie = {210, 110};
    v.grootte = {1300, 800};
  });
  bewaar_vensterstand(o.app, "main");
  EXPECT_EQ(o.lees(), stand(210, 110, 1300, 800, false));
}

// With the scale factor failing, the earlier file stays byte for byte.
TEST(BewaarVensterstand, AFailedQuestionWritesNothing) {
  Opstelling o;
  o.schrijf(stand(1, 2, 800, 600, false));
  o.p.laat_falen("schaalfactor");
  bewaar_vensterstand(o.app, "main");
  EXPECT_EQ(o.lees(), stand(1, 2, 800, 600, false));
}
