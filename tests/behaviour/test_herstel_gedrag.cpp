// The web content heals itself: what the program does with a web process that
// ended, a load that failed and the network's return, on the platform double.
#include <gtest/gtest.h>

#include <chrono>

#include "opstelling.hpp"
#include "ui/taal.hpp"

using namespace crewdesk;
using namespace std::chrono_literals;
using crewdesk::test_double::PlatformDouble;

namespace {

const Laadfout kGeweigerd{"g-io-error-quark", 39};      // connection refused
const Laadfout kCertificaat{"g-tls-error-quark", 2};    // bad certificate
const Laadfout kGestopt{"WebKitNetworkError", 302};     // cancelled

struct Opstelling : test_double::Opgestart {
  std::string host = "https://" + app.configuratie.host;
  std::string rooster = host + "/rooster";
  Tijdstip nu = Tijdstip{} + 1h;

  Opstelling() {
    app.herstel.klok = [this] { return nu; };
  }

  // A document window of the main window, as the shell builds it.
  std::string open_document(const std::string& url) {
    const auto antwoord = p.venster("main").opties.handlers.nieuw_venster({url, std::nullopt, std::nullopt, Aanvrager{url, std::nullopt}});
    const auto& opties = std::get<platform::PopupVenster>(antwoord).opties;
    EXPECT_TRUE(p.maak_venster(opties));
    return opties.label;
  }

  Offlinekaart kaart(unsigned poging, const std::string& url) const {
    return Offlinekaart{std::string(taalcode()), poging, url};
  }
};

}  // namespace

TEST(Herstel, AnEndedWebProcessShowsTheLastAddressAgainInEveryWindow) {
  Opstelling o;
  o.p.getoond("main", o.rooster);
  const std::string doc = o.open_document(o.host + "/rapport?id=7");

  // One process behind both windows ends: each shows its own address again.
  o.p.webproces_weg(doc, true);
  o.p.webproces_weg("main", true, Proceseinde::geheugenlimiet);
  EXPECT_EQ(o.p.venster("main").geladen, std::vector<std::string>{o.rooster});
  EXPECT_EQ(o.p.venster(doc).geladen, std::vector<std::string>{o.host + "/rapport?id=7"});

  // A window that never showed a page loads its first address.
  const std::string leeg = o.open_document(o.host + "/bericht");
  o.p.webproces_weg(leeg, false);
  EXPECT_EQ(o.p.venster(leeg).geladen, std::vector<std::string>{o.host + "/bericht"});
  EXPECT_TRUE(o.p.venster("main").kaarten.empty());
  EXPECT_FALSE(o.p.exit_code());
}

TEST(Herstel, TheThirdEndWithinAMinutePutsTheCardUpThenThePageReturns) {
  Opstelling o;
  o.p.getoond("main", o.rooster);
  for (auto stap : {0s, 20s}) {
    o.nu += stap;
    o.p.webproces_weg("main", true);
    o.p.getoond("main", o.rooster);
  }
  EXPECT_EQ(o.p.venster("main").geladen.size(), 2U);
  o.nu += 39s;  // the first end is 59 s ago
  o.p.webproces_weg("main", true);
  EXPECT_EQ(o.p.venster("main").geladen.size(), 2U);
  ASSERT_EQ(o.p.venster("main").kaarten.size(), 1U);
  const Offlinekaart k = o.p.venster("main").kaarten[0];
  EXPECT_EQ(k.terug_url, o.rooster);
  EXPECT_EQ(k.poging, 1U);
  EXPECT_EQ(k.taal, std::string(taalcode()));
  EXPECT_TRUE(o.p.uitgesteld().empty());  // the card itself counts down
  EXPECT_FALSE(o.p.exit_code());

  // The card brought the page back; a minute after the loop, an end reloads again.
  o.p.getoond("main", o.rooster);
  o.nu += 61s;
  o.p.webproces_weg("main", true);
  EXPECT_EQ(o.p.venster("main").geladen.back(), o.rooster);
  EXPECT_EQ(o.p.venster("main").kaarten.size(), 1U);
}

TEST(Herstel, ACardWhoseProcessEndsComesBackLaterNeverAtOnce) {
  Opstelling o;
  for (int i = 0; i < 3; ++i) o.p.webproces_weg("main", true);
  ASSERT_EQ(o.p.venster("main").kaarten.size(), 1U);

  o.p.webproces_weg("main", true);  // the card's own process
  EXPECT_EQ(o.p.venster("main").kaarten.size(), 1U);
  EXPECT_EQ(o.p.uitgesteld(), std::vector<std::chrono::milliseconds>{5s});
  o.p.voer_uitgesteld_uit();
  ASSERT_EQ(o.p.venster("main").kaarten.size(), 2U);
  EXPECT_EQ(o.p.venster("main").kaarten[1].poging, 2U);

  // A page that shows meanwhile wins over the delayed card.
  o.p.webproces_weg("main", true);
  EXPECT_EQ(o.p.uitgesteld(), std::vector<std::chrono::milliseconds>{10s});
  o.p.getoond("main", o.rooster);
  o.p.voer_uitgesteld_uit();
  EXPECT_EQ(o.p.venster("main").kaarten.size(), 2U);
}

TEST(Herstel, ANetworkFailureOfTheHostInTheMainWindowShowsTheCard) {
  Opstelling o;
  o.p.getoond("main", o.host + "/");
  struct Geval {
    const char* wat;
    std::string venster;
    std::string url;
    Laadfout fout;
    bool kaart;
  };
  const std::string doc = o.open_document(o.host + "/rapport");
  const std::vector<Geval> gevallen{
      {"refused, the host", "main", o.rooster, kGeweigerd, true},
      {"not resolved, the host", "main", o.rooster, Laadfout{"g-resolver-error-quark", 0}, true},
      {"a certificate", "main", o.rooster, kCertificaat, false},
      {"stopped", "main", o.rooster, kGestopt, false},
      {"another host", "main", "https://login.crewdesk-idp.test/", kGeweigerd, false},
      {"a document window", doc, o.host + "/rapport", kGeweigerd, false},
  };
  unsigned poging = 0;
  for (const auto& g : gevallen) {
    const auto kaarten = o.p.venster(g.venster).kaarten.size();
    EXPECT_EQ(o.p.laden_mislukt(g.venster, g.url, g.fout), g.kaart) << g.wat;
    ASSERT_EQ(o.p.venster(g.venster).kaarten.size(), kaarten + (g.kaart ? 1 : 0)) << g.wat;
    if (g.kaart) {
      EXPECT_EQ(o.p.venster(g.venster).kaarten.back(), o.kaart(++poging, g.url)) << g.wat;
    }
    EXPECT_TRUE(o.p.venster(g.venster).geladen.empty()) << g.wat;  // never a silent retry
  }
  EXPECT_TRUE(o.p.uitgesteld().empty());
}

TEST(Herstel, TheNetworksReturnRetriesEveryCardAtOnceAndOnlyOnce) {
  Opstelling o;
  const std::string doc = o.open_document(o.host + "/rapport");
  o.p.netwerk_terug();  // no card: nothing happens
  EXPECT_TRUE(o.p.venster("main").geladen.empty());

  ASSERT_TRUE(o.p.laden_mislukt("main", o.rooster, kGeweigerd));
  o.p.netwerk_terug();
  o.p.netwerk_terug();  // the retry is under way
  EXPECT_EQ(o.p.venster("main").geladen, std::vector<std::string>{o.rooster});
  EXPECT_TRUE(o.p.venster(doc).geladen.empty());

  // Still down: the card again, one attempt further, and the next return retries again.
  ASSERT_TRUE(o.p.laden_mislukt("main", o.rooster, kGeweigerd));
  EXPECT_EQ(o.p.venster("main").kaarten.back(), o.kaart(2, o.rooster));
  o.p.netwerk_terug();
  EXPECT_EQ(o.p.venster("main").geladen.size(), 2U);

  // Back: the page shows, and the next card counts from one.
  o.p.getoond("main", o.rooster);
  o.p.netwerk_terug();
  EXPECT_EQ(o.p.venster("main").geladen.size(), 2U);
  ASSERT_TRUE(o.p.laden_mislukt("main", o.rooster, kGeweigerd));
  EXPECT_EQ(o.p.venster("main").kaarten.back(), o.kaart(1, o.rooster));
}

TEST(Herstel, TheStartWindowWhoseProcessEndsBeforeItsPageShowedIsFatal) {
  PlatformDouble p;
  p.tijdens_lus = [&] { p.webproces_weg("start", false); };
  testing::internal::CaptureStderr();
  EXPECT_EQ(opstarten(p), 1);
  const std::string fout = testing::internal::GetCapturedStderr();
  EXPECT_NE(fout.find("error while running Pelmora Crewdesk: the web view cannot run web content"), std::string::npos)
      << fout;
  EXPECT_TRUE(p.venster("start").geladen.empty());
}

TEST(Herstel, TheStartWindowWhosePageShowedReloadsAndAFewMoreDoNotSpin) {
  PlatformDouble p;
  p.tijdens_lus = [&] {
    for (int i = 0; i < 4; ++i) p.webproces_weg("start", true);
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(opstarten(p), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(p.exit_code());
  EXPECT_EQ(p.venster("start").geladen,
            (std::vector<std::string>{"crewdesk://localhost/index.html", "crewdesk://localhost/index.html"}));
  EXPECT_EQ(p.uitgesteld(), (std::vector<std::chrono::milliseconds>{5s, 10s}));
  EXPECT_TRUE(p.venster("start").kaarten.empty());
}
