// Windows by label: making, showing, geometry in physical pixels, states,
// closing, the events the user's actions raise, and what an unknown label
// answers.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "contract.hpp"

namespace crewdesk::contract {

namespace {

using platform::Gebeurtenis;

// The window events the loop delivered: label, kind, and whether on the loop thread.
class Gebeurtenissen {
 public:
  // One delivered event: window label, event kind, and the thread the handler ran on.
  struct Gezien {
    std::string label;
    Gebeurtenis soort;
    std::thread::id draad;
  };
  // Records every event; keeps the windows in `houden` on a close request.
  platform::Registraties registraties(std::vector<std::string> houden = {}) {
    platform::Registraties r;
    // Runs for every window event; for a close request on a label in houden it sets
    // sluiten_annuleren before recording, so that window stays.
    r.venstergebeurtenis = [this, houden](const std::string& label, platform::Venstergebeurtenis& g) {
      if (g.soort == Gebeurtenis::sluitverzoek &&
          std::find(houden.begin(), houden.end(), label) != houden.end()) {
        g.sluiten_annuleren = true;
      }
      std::lock_guard lock(mutex_);
      gezien_.push_back({label, g.soort, std::this_thread::get_id()});
    };
    return r;
  }
  // The first match in delivery order, returned as a copy so the caller holds no lock.
  std::optional<Gezien> eerste(const std::string& label, Gebeurtenis soort) const {
    std::lock_guard lock(mutex_);
    for (const auto& g : gezien_) {
      if (g.label == label && g.soort == soort) return g;
    }
    return std::nullopt;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Gezien> gezien_;
};

// Logical size times the scale, rounded to the nearest pixel: 420 by 300 at scale 1.25 gives 525
// by 375.
FysiekeGrootte fysiek(LogischeGrootte g, double schaal) {
  return {static_cast<std::uint32_t>(std::lround(g.breedte * schaal)),
          static_cast<std::uint32_t>(std::lround(g.hoogte * schaal))};
}

// lround rounds halves away from zero: 110 at scale 1.25 is 137.5 and becomes 138.
FysiekePositie fysiek(LogischePositie p, double schaal) {
  return {static_cast<std::int32_t>(std::lround(p.x * schaal)), static_cast<std::int32_t>(std::lround(p.y * schaal))};
}

}  // namespace

TEST_P(Contract, WindowsAreMadeShownHiddenTitledAndClosedByLabel) {
  draai([&](Regie& r) {
    r.doe([&](platform::Platform& p) {
      EXPECT_TRUE(p.maak_venster(venster("een")));
      EXPECT_TRUE(p.bestaat("een"));
      // A label is unique: a second window with it is refused.
      EXPECT_FALSE(p.maak_venster(venster("een"))) << "a second window with the same label";
      EXPECT_TRUE(p.maak_venster(venster("verborgen", false)));
      // is_zichtbaar gives an optional; equal to true only when the window exists and is shown.
      EXPECT_EQ(p.is_zichtbaar("een"), true);
      EXPECT_EQ(p.is_zichtbaar("verborgen"), false);

      EXPECT_TRUE(p.verberg("een"));
      EXPECT_EQ(p.is_zichtbaar("een"), false);
      EXPECT_TRUE(p.toon("een"));
      EXPECT_EQ(p.is_zichtbaar("een"), true);
      EXPECT_TRUE(p.zet_titel("een", "Crewdesk — één ✓"));
      EXPECT_TRUE(p.focus("een"));
    });
    // The program's own close takes a window away, shown or never shown.
    for (const char* label : {"een", "verborgen"}) {
      // Closing may finish later, so each label is waited on before the checks after it.
      r.doe([&](platform::Platform& p) { EXPECT_TRUE(p.sluit(label)) << label; });
      r.wacht_tot([&] { return !r.p().bestaat(label); }, std::string(label) + " is closed");
      r.doe([&](platform::Platform& p) {
        // Once gone, a label answers false to sluit and nothing to is_zichtbaar.
        EXPECT_FALSE(p.sluit(label)) << label << " closed twice";
        EXPECT_EQ(p.is_zichtbaar(label), std::nullopt) << label;
        // The label is free again.
        EXPECT_TRUE(p.maak_venster(venster(label, false))) << label;
      });
    }
  });
}

TEST_P(Contract, InnerSizeAndPositionAreSetLogicalAndReadPhysical) {
  draai([&](Regie& r) {
    // Starts at 0 so a window without a scale factor, read through value_or(0), fails the
    // ASSERT_GT below.
    double schaal = 0;
    r.doe([&](platform::Platform& p) {
      ASSERT_TRUE(p.maak_venster(venster("maat")));
      schaal = p.schaalfactor("maat").value_or(0);
    });
    ASSERT_GT(schaal, 0);
    // Geometry may settle after the window is made, so it is polled; 420 by 300 is the inner size
    // venster() gives every window.
    r.wacht_tot([&] { return r.p().binnengrootte("maat") == fysiek(LogischeGrootte{420, 300}, schaal); },
                "the window has the inner size it was made with");

    const LogischeGrootte grootte{530, 370};
    const LogischePositie positie{130, 110};
    r.doe([&](platform::Platform& p) {
      // Size and position go in as logical units, and the waits below expect them back as physical
      // pixels.
      EXPECT_TRUE(p.zet_binnengrootte("maat", grootte));
      EXPECT_TRUE(p.zet_buitenpositie("maat", positie));
    });
    r.wacht_tot([&] { return r.p().binnengrootte("maat") == fysiek(grootte, schaal); },
                "the inner size is the logical size times the scale");
    r.wacht_tot([&] { return r.p().buitenpositie("maat") == fysiek(positie, schaal); },
                "the position is the logical position times the scale");
  });
}

TEST_P(Contract, MaximiseAndFullScreenAreReportedBack) {
  draai([&](Regie& r) {
    r.doe([&](platform::Platform& p) {
      ASSERT_TRUE(p.maak_venster(venster("staat")));
      EXPECT_EQ(p.is_gemaximaliseerd("staat"), false);
      EXPECT_EQ(p.is_volledig_scherm("staat"), false);
      EXPECT_TRUE(p.maximaliseer("staat"));
    });
    // Comparing with true also keeps waiting while the answer is nullopt.
    r.wacht_tot([&] { return r.p().is_gemaximaliseerd("staat") == true; }, "the window is maximised");
    // Full screen is entered and then left, and each change is waited on, since either may land
    // after the call returns.
    r.doe([&](platform::Platform& p) { EXPECT_TRUE(p.zet_volledig_scherm("staat", true)); });
    r.wacht_tot([&] { return r.p().is_volledig_scherm("staat") == true; }, "the window is full screen");
    r.doe([&](platform::Platform& p) { EXPECT_TRUE(p.zet_volledig_scherm("staat", false)); });
    r.wacht_tot([&] { return r.p().is_volledig_scherm("staat") == false; }, "the window left full screen");
  });
}

TEST_P(Contract, TheUsersMovesAndResizesReachTheHandlerOnTheLoop) {
  Gebeurtenissen gebeurtenissen;
  draai(
      [&](Regie& r) {
        r.doe([&](platform::Platform& p) { ASSERT_TRUE(p.maak_venster(venster("bewogen"))); });
        // The user acts only once the window has an inner size, that is, once it is up.
        r.wacht_tot([&] { return r.p().binnengrootte("bewogen").has_value(); }, "the window is up");
        for (const auto soort : {Gebeurtenis::verplaatst, Gebeurtenis::vergroot}) {
          // Called from the test's own thread, as the Backend contract requires, not inside doe.
          EXPECT_TRUE(backend().gebruiker(r.p(), "bewogen", soort));
          r.wacht_tot([&] { return gebeurtenissen.eerste("bewogen", soort).has_value(); },
                      soort == Gebeurtenis::verplaatst ? "the move reached the handler"
                                                       : "the resize reached the handler");
          // The handler must have run on the loop thread whichever thread the test calls from.
          if (const auto g = gebeurtenissen.eerste("bewogen", soort)) {
            EXPECT_EQ(g->draad, r.lusdraad());
          }
        }
      },
      gebeurtenissen.registraties());
}

// Both windows get a user close request; the handler vetoes only blijft, through the registrations
// passed to draai.
TEST_P(Contract, ACloseRequestTheHandlerCancelsKeepsTheWindowButTheProgramsCloseDoesNot) {
  Gebeurtenissen gebeurtenissen;
  draai(
      [&](Regie& r) {
        r.doe([&](platform::Platform& p) {
          ASSERT_TRUE(p.maak_venster(venster("blijft")));
          ASSERT_TRUE(p.maak_venster(venster("gaat")));
        });
        EXPECT_TRUE(backend().gebruiker(r.p(), "blijft", Gebeurtenis::sluitverzoek));
        EXPECT_TRUE(backend().gebruiker(r.p(), "gaat", Gebeurtenis::sluitverzoek));
        // The uncancelled request must really close gaat.
        r.wacht_tot([&] { return !r.p().bestaat("gaat"); }, "a close request nobody cancels closes the window");
        r.wacht_tot([&] { return gebeurtenissen.eerste("blijft", Gebeurtenis::sluitverzoek).has_value(); },
                    "the close request reached the handler");
        // Runs anything still queued, so a close of blijft the veto failed to stop would have
        // happened before the check.
        r.rondgang();
        r.doe([&](platform::Platform& p) {
          EXPECT_TRUE(p.bestaat("blijft"));
          EXPECT_EQ(p.is_zichtbaar("blijft"), true);
          // The program's own sluit must close a window whose close requests the handler cancels.
          EXPECT_TRUE(p.sluit("blijft"));
        });
        r.wacht_tot([&] { return !r.p().bestaat("blijft"); }, "the program's close is not vetoed by the handler");
      },
      gebeurtenissen.registraties({"blijft"}));
}

TEST_P(Contract, AnUnknownLabelAnswersFalseOrNothing) {
  struct Vraag {
    const char* naam;
    // Each entry calls one method with a label; true when it answered no, whether false for a bool
    // or nullopt for an optional, since ! on an optional tests for no value.
    std::function<bool(platform::Platform&, const std::string&)> nee;  // true: the answer was no
  };
  const Vraag vragen[] = {
      {"toon", [](auto& p, auto& l) { return !p.toon(l); }},
      {"verberg", [](auto& p, auto& l) { return !p.verberg(l); }},
      {"focus", [](auto& p, auto& l) { return !p.focus(l); }},
      {"herstel_minimalisatie", [](auto& p, auto& l) { return !p.herstel_minimalisatie(l); }},
      {"minimaliseer", [](auto& p, auto& l) { return !p.minimaliseer(l); }},
      {"sluit", [](auto& p, auto& l) { return !p.sluit(l); }},
      {"maximaliseer", [](auto& p, auto& l) { return !p.maximaliseer(l); }},
      {"zet_volledig_scherm", [](auto& p, auto& l) { return !p.zet_volledig_scherm(l, true); }},
      {"zet_titel", [](auto& p, auto& l) { return !p.zet_titel(l, "x"); }},
      {"zet_binnengrootte", [](auto& p, auto& l) { return !p.zet_binnengrootte(l, {300, 200}); }},
      {"zet_buitenpositie", [](auto& p, auto& l) { return !p.zet_buitenpositie(l, {10, 10}); }},
      {"zet_badge", [](auto& p, auto& l) { return !p.zet_badge(l, beeld(16)); }},
      {"voer_script_uit", [](auto& p, auto& l) { return !p.voer_script_uit(l, "1"); }},
      {"laad", [](auto& p, auto& l) { return !p.laad(l, "about:blank"); }},
      {"toon_offlinekaart", [](auto& p, auto& l) { return !p.toon_offlinekaart(l, {"en", 1, "about:blank"}); }},
      {"zet_zoom", [](auto& p, auto& l) { return !p.zet_zoom(l, 1.5); }},
      {"zet_menubalk",
       [](auto& p, auto& l) {
         // A bar is made first; if it cannot be made the entry answers false, so a failed bar
         // never passes as a no.
         const auto balk = p.maak_menubalk({{Menusoort::item, "x", "X", "", {}}});
         const auto* handvat = std::get_if<std::shared_ptr<platform::Menuhandvat>>(&balk);
         return handvat != nullptr && !p.zet_menubalk(l, *handvat);
       }},
      {"is_zichtbaar", [](auto& p, auto& l) { return !p.is_zichtbaar(l); }},
      {"is_gemaximaliseerd", [](auto& p, auto& l) { return !p.is_gemaximaliseerd(l); }},
      {"is_volledig_scherm", [](auto& p, auto& l) { return !p.is_volledig_scherm(l); }},
      {"buitenpositie", [](auto& p, auto& l) { return !p.buitenpositie(l); }},
      {"binnengrootte", [](auto& p, auto& l) { return !p.binnengrootte(l); }},
      {"schaalfactor", [](auto& p, auto& l) { return !p.schaalfactor(l); }},
  };
  draai([&](Regie& r) {
    r.doe([&](platform::Platform& p) {
      // A window exists, so that "unknown" is about the label, not about having none.
      ASSERT_TRUE(p.maak_venster(venster("bekend", false)));
      EXPECT_FALSE(p.bestaat("onbekend"));
      // The table runs in one step on the thread under test, and each call must answer no for
      // "onbekend"; the entry's name shows which did not.
      for (const auto& v : vragen) EXPECT_TRUE(v.nee(p, "onbekend")) << v.naam;
      // The calls include sluit and verberg, so a window that vanished here would show a call
      // reaching another label.
      EXPECT_TRUE(p.bestaat("bekend")) << "a call for another label touched this window";
    });
  });
}

}  // namespace crewdesk::contract
