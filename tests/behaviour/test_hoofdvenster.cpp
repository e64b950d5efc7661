/*
 * Drives the main window's web-view handlers directly, as the platform double hands them out after
 * start, and checks what each decision leaves on the double: which navigations go on, which
 * addresses reach the desktop, which pop-ups become numbered document windows, where downloads are
 * saved and which of them are opened, and how titles are set. Each test builds its own started
 * application, so the document counter, the notices and the desktop hand-overs begin empty. The
 * last test shows that pop-ups, mail hand-overs and opened downloads from another site share one
 * start per gesture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "opstelling.hpp"

using namespace crewdesk;
using crewdesk::test_double::PlatformDouble;

namespace {

// h is a value copy of the main window's handlers taken at construction, so each call goes
// straight to the application's handler without the double's window in between.
struct Opstelling : test_double::Opgestart {
  platform::Webviewhandlers h = p.venster("main").opties.handlers;
  std::string host = "https://" + app.configuratie.host;
  // The application's own top-level document asked, without a gesture.
  Aanvrager zelf{host + "/rooster", std::nullopt};
};

}  // namespace

TEST(Hoofdvenster, NavigationKeepsTheAppAndSignOnInside) {
  Opstelling o;
  // Each step states whether the handler lets the web view go on and whether exactly one address
  // went to the desktop instead.
  struct Stap { std::string url; bool toegestaan; bool naar_buiten; };
  // The order matters: the second stap2 address is refused only because the application's host was
  // loaded in between, which ends the sign-on; the mailto address is allowed and nothing is handed
  // over.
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
    // The count taken before each call lets a step see only its own hand-over.
    const auto voor = o.p.extern_geopend().size();
    EXPECT_EQ(o.h.navigatie(s.url), s.toegestaan) << s.url;
    EXPECT_EQ(o.p.extern_geopend().size() - voor, s.naar_buiten ? 1U : 0U) << s.url;
  }
  EXPECT_EQ(o.p.extern_geopend().front(), "https://elders.example.test/");
}

TEST(Hoofdvenster, PopUpsBecomeDocumentWindowsDownloadsOrTheBrowser) {
  Opstelling o;
  // The pop-up asks for 400 by 300, yet the window gets 720 by 560, so the requested size never
  // reaches a document window; the label takes counter number 0.
  auto antwoord = o.h.nieuw_venster({o.host + "/rapport?id=1", std::nullopt, LogischeGrootte{400, 300}, o.zelf});
  ASSERT_TRUE(std::holds_alternative<platform::PopupVenster>(antwoord));
  const auto& doc = std::get<platform::PopupVenster>(antwoord).opties;
  EXPECT_EQ(doc.label, "document-0");
  EXPECT_EQ(doc.titel, "Document \u2014 Pelmora Crewdesk");
  EXPECT_EQ(doc.binnengrootte, (LogischeGrootte{720, 560}));
  EXPECT_EQ(doc.min_binnengrootte, (LogischeGrootte{480, 360}));
  EXPECT_TRUE(doc.initialisatiescripts.empty());  // no marker in document windows
  // Nothing flashes white before a page paints, in the main window or a document window.
  EXPECT_EQ(doc.achtergrond, achtergrondkleur);
  EXPECT_EQ(o.p.venster("main").opties.achtergrond, achtergrondkleur);
  // A document window gets no navigation or pop-up handler, only the download and title handlers.
  EXPECT_FALSE(doc.handlers.navigatie);
  EXPECT_FALSE(doc.handlers.nieuw_venster);
  EXPECT_TRUE(doc.handlers.download_gevraagd && doc.handlers.download_klaar && doc.handlers.titel);

  // The counter never goes back, whatever happened to earlier windows.
  antwoord = o.h.nieuw_venster({"about:blank", LogischePositie{10, 20}, std::nullopt, o.zelf});
  // about:blank still takes a number, and a requested position is passed on, unlike a requested
  // size.
  EXPECT_EQ(std::get<platform::PopupVenster>(antwoord).opties.label, "document-1");
  EXPECT_EQ(std::get<platform::PopupVenster>(antwoord).opties.positie, (LogischePositie{10, 20}));

  // A pop-up to a download address is refused; the main window is sent there by script instead, so
  // the download runs in the main window.
  antwoord = o.h.nieuw_venster({o.host + "/download/rapport.pdf", std::nullopt, std::nullopt, o.zelf});
  EXPECT_TRUE(std::holds_alternative<platform::PopupWeigeren>(antwoord));
  EXPECT_EQ(o.p.venster("main").scripts.back(), "window.location.assign(\"" + o.host + "/download/rapport.pdf\")");

  // A pop-up to another site is refused and its address goes to the desktop.
  antwoord = o.h.nieuw_venster({"https://elders.example.test/x", std::nullopt, std::nullopt, o.zelf});
  EXPECT_TRUE(std::holds_alternative<platform::PopupWeigeren>(antwoord));
  EXPECT_EQ(o.p.extern_geopend().back(), "https://elders.example.test/x");
}

TEST(Hoofdvenster, TitlesFollowThePage) {
  Opstelling o;
  // The page title is trimmed of surrounding spaces and followed by an em dash and the program
  // name.
  o.h.titel("main", "  Rooster ");
  EXPECT_EQ(o.p.venster("main").titel, "Rooster \u2014 Pelmora Crewdesk");
  // When setting the title fails, the window keeps the previous title and the handler does not
  // throw.
  o.p.laat_falen("zet_titel");
  o.h.titel("main", "Planning");
  EXPECT_EQ(o.p.venster("main").titel, "Rooster \u2014 Pelmora Crewdesk");
}

TEST(Hoofdvenster, DownloadsLandInDownloadsAndOnlyDocumentsAreOpened) {
  Opstelling o;
  const auto downloads = *o.p.downloads;
  // Only the file name of the web view's proposal is kept; its directory is dropped and the file
  // goes to the Downloads folder.
  auto bestemming = o.h.download_gevraagd({o.host + "/download/x", "/tmp/webkit/rapport.pdf"});
  ASSERT_TRUE(bestemming);
  EXPECT_EQ(*bestemming, (downloads / "rapport.pdf").string());
  // Writing the file makes the next proposal with the same name collide, which gives "rapport
  // (2).pdf".
  std::ofstream(*bestemming) << "%PDF";
  EXPECT_EQ(*o.h.download_gevraagd({o.host + "/download/x", "rapport.pdf"}), (downloads / "rapport (2).pdf").string());
  // A blank proposal falls back to the last segment of the URL, kept percent-encoded as it stands.
  EXPECT_EQ(*o.h.download_gevraagd({o.host + "/download/week%2012.csv", "   "}),
            (downloads / "week%2012.csv").string());
  // The directory part is dropped, and the colon and the asterisk in the name each become an
  // underscore.
  EXPECT_EQ(*o.h.download_gevraagd({o.host + "/download/x", "/tmp/rooster: week 12*.xlsx"}),
            (downloads / "rooster_ week 12_.xlsx").string());

  // Only the finished PDF is opened; the failed download gets a notice with empty text, and
  // setup.sh and a file whose type the double lists as executable are saved and announced but not
  // opened.
  o.h.download_klaar({o.host + "/download/x", *bestemming, true, o.zelf});
  o.h.download_klaar({o.host + "/download/x", std::nullopt, false, o.zelf});
  std::ofstream(downloads / "setup.sh") << "#!/bin/sh\n";
  o.h.download_klaar({o.host + "/download/setup.sh", (downloads / "setup.sh").string(), true, o.zelf});
  std::ofstream(downloads / "odd.dat") << "data";
  o.p.uitvoerbare_types.insert("odd.dat");
  o.h.download_klaar({o.host + "/download/odd.dat", (downloads / "odd.dat").string(), true, o.zelf});

  using M = PlatformDouble::Melding;
  EXPECT_EQ(o.p.meldingen(), (std::vector<M>{{"Bestand opgeslagen in Downloads", "rapport.pdf"},
                                               {"Downloaden mislukt", ""},
                                               {"Bestand opgeslagen in Downloads", "setup.sh"},
                                               {"Bestand opgeslagen in Downloads", "odd.dat"}}));
  EXPECT_EQ(o.p.extern_geopend(), std::vector<std::string>{*bestemming});

  o.p.downloads = std::nullopt;  // no Downloads folder: the web view's proposal stands
  EXPECT_FALSE(o.h.download_gevraagd({o.host + "/download/x", "/tmp/x.pdf"}));
}

TEST(Hoofdvenster, OthersStartSomethingOnlyUnderAFreshGestureOneStartEach) {
  // A frame of another site (no top-level document of its own reported):
  // pop-ups, hand-overs to the desktop and opened downloads all need a
  // gesture, and they share it: one click starts one thing.
  Opstelling o;
  const auto downloads = *o.p.downloads;
  std::filesystem::create_directories(downloads);
  std::ofstream(downloads / "a.pdf") << "%PDF";
  std::ofstream(downloads / "b.pdf") << "%PDF";
  // An Aanvrager holds the reported top-level document and a gesture number; klik2 reports a
  // top-level document of another site, which does not count as the application's own.
  const Aanvrager geen_gebaar{std::nullopt, std::nullopt};
  const Aanvrager klik1{std::nullopt, 1};
  const Aanvrager klik2{"https://elders.example.test/", 2};
  const std::string elders = "https://elders.example.test/x";

  struct Stap {
    const char* wat;
    std::function<bool()> doe;  // true: something was started
  };
  // Each helper returns a closure that is true when the call opened a document window or added a
  // desktop hand-over, counted against the size before the call.
  auto popup = [&o](std::string url, Aanvrager a) {
    return [&o, url, a] {
      const auto voor = o.p.extern_geopend().size();
      const auto antwoord = o.h.nieuw_venster({url, std::nullopt, std::nullopt, a});
      return std::holds_alternative<platform::PopupVenster>(antwoord) || o.p.extern_geopend().size() > voor;
    };
  };
  auto download = [&o, &downloads](const char* naam, Aanvrager a) {
    return [&o, &downloads, naam, a] {
      const auto voor = o.p.extern_geopend().size();
      o.h.download_klaar({o.host + "/download/x", (downloads / naam).string(), true, a});
      return o.p.extern_geopend().size() > voor;
    };
  };
  auto mail = [&o](Aanvrager a) {
    return [&o, a] {
      const auto voor = o.p.extern_geopend().size();
      o.h.extern_adres("mailto:rooster@example.test", a);
      return o.p.extern_geopend().size() > voor;
    };
  };
  // klik1 is spent by the browser hand-over, so the window, mail and download with the same number
  // are refused; klik2 is spent by the opened download, so its pop-up is refused; the
  // application's own page needs no gesture.
  const std::vector<std::pair<Stap, bool>> stappen{
      {{"window.open to the browser, no gesture", popup(elders, geen_gebaar)}, false},
      {{"window.open of a window, no gesture", popup(o.host + "/rooster", geen_gebaar)}, false},
      {{"download pop-up, no gesture", popup(o.host + "/download/a.pdf", geen_gebaar)}, false},
      {{"mail, no gesture", mail(geen_gebaar)}, false},
      {{"download, no gesture", download("a.pdf", geen_gebaar)}, false},
      {{"first click: the browser", popup(elders, klik1)}, true},
      {{"same click: a window", popup(o.host + "/rooster", klik1)}, false},
      {{"same click: mail", mail(klik1)}, false},
      {{"same click: a download opened", download("a.pdf", klik1)}, false},
      {{"second click: a download opened", download("b.pdf", klik2)}, true},
      {{"second click again: the browser", popup(elders, klik2)}, false},
      {{"the application's own page, no gesture", popup(elders, o.zelf)}, true},
  };
  for (const auto& [stap, gestart] : stappen) EXPECT_EQ(stap.doe(), gestart) << stap.wat;
  // Nothing refused left a trace: no window numbered, no script run in the
  // main window, only the two allowed hand-overs reached the desktop.
  EXPECT_EQ(o.p.extern_geopend(), (std::vector<std::string>{elders, (downloads / "b.pdf").string(), elders}));
  // The refused window pop-up took no label, so the next one is still document-0.
  EXPECT_EQ(o.app.documentteller.volgend_label(), "document-0");
  EXPECT_TRUE(o.p.venster("main").scripts.empty());
}
