#include <gtest/gtest.h>

#include <fstream>

#include "opstelling.hpp"

using namespace crewdesk;
using crewdesk::test_double::PlatformDouble;

namespace {

struct Opstelling : test_double::Opgestart {
  platform::Webviewhandlers h = p.venster("main").opties.handlers;
  std::string host = "https://" + app.configuratie.host;
};

}  // namespace

TEST(Hoofdvenster, NavigationKeepsTheAppAndSignOnInside) {
  Opstelling o;
  struct Stap { std::string url; bool toegestaan; bool naar_buiten; };
  const std::vector<Stap> stappen{
      {o.host + "/rooster", true, false},
      {"https://elders.example.test/", false, true},
      {"https://login.crewdesk-idp.test/authorize?Client_ID=crewdesk", true, false},
      {"https://stap2.crewdesk-idp.test/confirm", true, false},  // sign-on still under way
      {o.host + "/", true, false},
      {"https://stap2.crewdesk-idp.test/confirm", false, true},  // and over again
      {"mailto:someone@example.test", true, false},
  };
  for (const auto& s : stappen) {
    const auto voor = o.p.extern_geopend().size();
    EXPECT_EQ(o.h.navigatie(s.url), s.toegestaan) << s.url;
    EXPECT_EQ(o.p.extern_geopend().size() - voor, s.naar_buiten ? 1U : 0U) << s.url;
  }
  EXPECT_EQ(o.p.extern_geopend().front(), "https://elders.example.test/");
}

TEST(Hoofdvenster, PopUpsBecomeDocumentWindowsDownloadsOrTheBrowser) {
  Opstelling o;
  auto antwoord = o.h.nieuw_venster({o.host + "/rapport?id=1", std::nullopt, LogischeGrootte{400, 300}});
  ASSERT_TRUE(std::holds_alternative<platform::PopupVenster>(antwoord));
  const auto& doc = std::get<platform::PopupVenster>(antwoord).opties;
  EXPECT_EQ(doc.label, "document-0");
  EXPECT_EQ(doc.titel, "Document \u2014 Pelmora Crewdesk");
  EXPECT_EQ(doc.binnengrootte, (LogischeGrootte{720, 560}));
  EXPECT_EQ(doc.min_binnengrootte, (LogischeGrootte{480, 360}));
  EXPECT_TRUE(doc.initialisatiescripts.empty());  // no marker in document windows
  EXPECT_FALSE(doc.handlers.navigatie);
  EXPECT_FALSE(doc.handlers.nieuw_venster);
  EXPECT_TRUE(doc.handlers.download_gevraagd && doc.handlers.download_klaar && doc.handlers.titel);

  // The counter never goes back, whatever happened to earlier windows.
  antwoord = o.h.nieuw_venster({"about:blank", LogischePositie{10, 20}, std::nullopt});
  EXPECT_EQ(std::get<platform::PopupVenster>(antwoord).opties.label, "document-1");
  EXPECT_EQ(std::get<platform::PopupVenster>(antwoord).opties.positie, (LogischePositie{10, 20}));

  antwoord = o.h.nieuw_venster({o.host + "/download/rapport.pdf", std::nullopt, std::nullopt});
  EXPECT_TRUE(std::holds_alternative<platform::PopupWeigeren>(antwoord));
  EXPECT_EQ(o.p.venster("main").scripts.back(), "window.location.assign(\"" + o.host + "/download/rapport.pdf\")");

  antwoord = o.h.nieuw_venster({"https://elders.example.test/x", std::nullopt, std::nullopt});
  EXPECT_TRUE(std::holds_alternative<platform::PopupWeigeren>(antwoord));
  EXPECT_EQ(o.p.extern_geopend().back(), "https://elders.example.test/x");
}

TEST(Hoofdvenster, TitlesFollowThePage) {
  Opstelling o;
  o.h.titel("main", "  Rooster ");
  EXPECT_EQ(o.p.venster("main").titel, "Rooster \u2014 Pelmora Crewdesk");
  o.p.laat_falen("zet_titel");
  o.h.titel("main", "Planning");
  EXPECT_EQ(o.p.venster("main").titel, "Rooster \u2014 Pelmora Crewdesk");
}

TEST(Hoofdvenster, DownloadsLandInDownloadsAndOnlyDocumentsAreOpened) {
  Opstelling o;
  const auto downloads = *o.p.downloads;
  auto bestemming = o.h.download_gevraagd({o.host + "/download/x", "/tmp/webkit/rapport.pdf"});
  ASSERT_TRUE(bestemming);
  EXPECT_EQ(*bestemming, (downloads / "rapport.pdf").string());
  std::ofstream(*bestemming) << "%PDF";
  EXPECT_EQ(*o.h.download_gevraagd({o.host + "/download/x", "rapport.pdf"}), (downloads / "rapport (2).pdf").string());
  EXPECT_EQ(*o.h.download_gevraagd({o.host + "/download/week%2012.csv", "   "}),
            (downloads / "week%2012.csv").string());
  EXPECT_EQ(*o.h.download_gevraagd({o.host + "/download/x", "/tmp/rooster: week 12*.xlsx"}),
            (downloads / "rooster_ week 12_.xlsx").string());

  o.h.download_klaar({o.host + "/download/x", *bestemming, true});
  o.h.download_klaar({o.host + "/download/x", std::nullopt, false});
  std::ofstream(downloads / "setup.sh") << "#!/bin/sh\n";
  o.h.download_klaar({o.host + "/download/setup.sh", (downloads / "setup.sh").string(), true});
  std::ofstream(downloads / "odd.dat") << "data";
  o.p.uitvoerbare_types.insert("odd.dat");
  o.h.download_klaar({o.host + "/download/odd.dat", (downloads / "odd.dat").string(), true});

  using M = PlatformDouble::Melding;
  EXPECT_EQ(o.p.meldingen(), (std::vector<M>{{"Bestand opgeslagen in Downloads", "rapport.pdf"},
                                               {"Downloaden mislukt", ""},
                                               {"Bestand opgeslagen in Downloads", "setup.sh"},
                                               {"Bestand opgeslagen in Downloads", "odd.dat"}}));
  EXPECT_EQ(o.p.extern_geopend(), std::vector<std::string>{*bestemming});

  o.p.downloads = std::nullopt;  // no Downloads folder: the web view's proposal stands
  EXPECT_FALSE(o.h.download_gevraagd({o.host + "/download/x", "/tmp/x.pdf"}));
}
