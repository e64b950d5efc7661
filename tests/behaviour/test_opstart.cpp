#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/opstart.hpp"
#include "crewdesk/build_settings.hpp"
#include "platform_double.hpp"

using namespace crewdesk;
using crewdesk::test_double::PlatformDouble;

// Work that runs on after opstarten has returned must not find the
// application in a frame that is gone: an address-sanitizer build then
// reports every use of a returned frame, not only of freed memory.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "detect_stack_use_after_return=1"; }

namespace {

// The update feed as seen through a proxy on a loopback port that refuses
// every connection: each check fails at once, and nothing leaves the machine.
class WeigerendeFeed {
 public:
  WeigerendeFeed() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in adres{};
    adres.sin_family = AF_INET;
    adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t lengte = sizeof adres;
    // Bound but not listening: a connection to it is refused.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&adres), sizeof adres) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&adres), &lengte) != 0) {
      ADD_FAILURE() << "no loopback port";
      return;
    }
    const std::string proxy = "http://127.0.0.1:" + std::to_string(ntohs(adres.sin_port));
    for (const char* naam : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::setenv(naam, proxy.c_str(), 1);
    for (const char* naam : {"no_proxy", "NO_PROXY"}) ::unsetenv(naam);
  }
  ~WeigerendeFeed() {
    for (const char* naam : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(naam);
    if (fd_ >= 0) ::close(fd_);
  }
  WeigerendeFeed(const WeigerendeFeed&) = delete;
  WeigerendeFeed& operator=(const WeigerendeFeed&) = delete;

 private:
  int fd_;
};

std::vector<std::string> zonder_vragen(const std::vector<std::string>& log) {
  // Only the calls that change something, in order.
  std::vector<std::string> uit;
  for (const auto& regel : log) {
    if (regel.starts_with("is_") || regel.starts_with("configuratiemap")) continue;
    uit.push_back(regel);
  }
  return uit;
}

}  // namespace

TEST(Opstart, StartWindowFirstThenTheHiddenMainWindow) {
  PlatformDouble p;
  EXPECT_EQ(opstarten(p), 0);
  // Start window first, then the setup step: main window, menu bar and its
  // handler, tray and its handler, and last the background update thread.
  EXPECT_EQ(zonder_vragen(p.log()),
            (std::vector<std::string>{"bouw", "draai", "maak_venster:start", "maak_venster:main", "maak_menubalk",
                                      "zet_menubalk:main", "luister_naar_menu", "maak_systeemvak",
                                      "luister_naar_menu", "luister_naar_netwerk", "start_draad"}));
  EXPECT_EQ(p.draden(), 1U);

  const auto start = p.venster("start");
  EXPECT_TRUE(start.zichtbaar);
  EXPECT_EQ(start.opties.url, "crewdesk://localhost/index.html");

  const auto hoofd = p.venster("main");
  EXPECT_FALSE(hoofd.zichtbaar);
  EXPECT_EQ(hoofd.opties.url, "https://" + std::string(build::host) + "/?source=" + std::string(build::marker));
  EXPECT_EQ(hoofd.opties.titel, "Pelmora Crewdesk");
  EXPECT_EQ(hoofd.opties.binnengrootte, (LogischeGrootte{1400, 900}));
  EXPECT_EQ(hoofd.opties.min_binnengrootte, (LogischeGrootte{1024, 640}));
  EXPECT_FALSE(hoofd.opties.positie);
  EXPECT_EQ(hoofd.opties.initialisatiescripts,
            (std::vector<std::string>{"window.__PELMORA_DESKTOP__ = { version: '1.4.1', platform: '" +
                                      std::string(build::target_os) + "' };"}));
  EXPECT_TRUE(hoofd.opties.handlers.navigatie && hoofd.opties.handlers.nieuw_venster &&
              hoofd.opties.handlers.download_gevraagd && hoofd.opties.handlers.download_klaar &&
              hoofd.opties.handlers.titel);
}

TEST(Opstart, SecondInstanceEndsWithZeroAndShowsNothing) {
  PlatformDouble p;
  p.is_tweede_instantie = true;
  EXPECT_EQ(opstarten(p), 0);
  EXPECT_EQ(p.log(), std::vector<std::string>{"bouw"});
}

TEST(Opstart, FailuresBeforeTheLoopAreFatal) {
  PlatformDouble gebouwd_niet;
  gebouwd_niet.bouwfout = "no display";
  testing::internal::CaptureStderr();
  EXPECT_EQ(opstarten(gebouwd_niet), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "error while running Pelmora Crewdesk: no display\n");

  // Any part of the setup step that cannot be made ends the start.
  for (const char* onderdeel : {"maak_venster:main", "maak_menubalk", "zet_menubalk", "maak_systeemvak"}) {
    PlatformDouble p;
    p.laat_falen(onderdeel);
    testing::internal::CaptureStderr();
    EXPECT_EQ(opstarten(p), 1) << onderdeel;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("setup failed"), std::string::npos) << onderdeel;
    EXPECT_EQ(p.draden(), 0U) << onderdeel;
  }
}

TEST(Opstart, AMenuBarThatCannotBeBuiltEndsTheStartWithTheMenuLayersError) {
  PlatformDouble p;
  p.laat_falen("maak_menubalk");
  p.menulaagfout = "no accelerator group for the window";
  testing::internal::CaptureStderr();
  EXPECT_EQ(opstarten(p), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "error while running Pelmora Crewdesk: setup failed: no accelerator group for the window\n");
  EXPECT_EQ(p.draden(), 0U);
}

TEST(Opstart, SecondStartBringsTheMainWindowForward) {
  PlatformDouble p;
  p.tijdens_lus = [&] {
    p.wijzig("main", [](auto& v) { v.geminimaliseerd = true; });
    const auto voor = p.log().size();
    p.registraties().tweede_start();
    const auto log = p.log();
    EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(voor), log.end()),
              (std::vector<std::string>{"toon:main", "herstel_minimalisatie:main", "focus:main"}));
    EXPECT_TRUE(p.venster("main").zichtbaar);
    EXPECT_FALSE(p.venster("main").geminimaliseerd);
    // The start window waits for its own hand-over.
    EXPECT_TRUE(p.heeft("start"));
  };
  EXPECT_EQ(opstarten(p), 0);
}

TEST(Opstart, ToonVensterFallsBackToTheStartWindowAndDropsFailures) {
  PlatformDouble p;
  p.laat_falen("toon:main");
  p.tijdens_lus = [&] {
    p.registraties().tweede_start();
    auto log = p.log();
    // A failed call does not stop the next.
    EXPECT_NE(std::find(log.begin(), log.end(), "focus:main"), log.end());

    p.sluit("main");
    p.registraties().tweede_start();
    log = p.log();
    EXPECT_EQ(log.back(), "focus:start");

    p.sluit("start");
    const auto voor = p.log().size();
    p.registraties().tweede_start();
    EXPECT_EQ(p.log().size(), voor);
  };
  EXPECT_EQ(opstarten(p), 0);
}

TEST(Opstart, QuittingWhileWorkWaitsLeavesTheApplicationWholeForThatWork) {
  const WeigerendeFeed feed;
  struct Afsluiter {
    const char* naam;
    std::function<void(PlatformDouble&)> kies;
  };
  const std::vector<Afsluiter> afsluiters{
      {"menu", [](PlatformDouble& p) { p.kies("quit"); }},
      {"tray", [](PlatformDouble& p) { p.kies("quit-tray"); }},
      {"page", [](PlatformDouble& p) {
         platform::Opdrachtverzoek verzoek;
         verzoek.naam = "afsluiten";
         verzoek.venster = "start";
         verzoek.oplossen = [](std::string) {};
         verzoek.verwerpen = [](std::string) { ADD_FAILURE(); };
         p.registraties().opdracht(std::move(verzoek));
       }},
  };
  for (const auto& afsluiter : afsluiters) {
    PlatformDouble p;
    p.taken_verzamelen = true;  // the feed holds them until the loop has ended
    std::vector<std::string> antwoorden;
    p.tijdens_lus = [&] {
      // The start page's check and the menu's check both wait on the feed
      // when the user quits.
      platform::Opdrachtverzoek verzoek;
      verzoek.naam = "werkomgeving_bereikbaar";
      verzoek.venster = "start";
      verzoek.oplossen = [&](std::string json) { antwoorden.push_back(std::move(json)); };
      verzoek.verwerpen = [](std::string) { ADD_FAILURE(); };
      p.registraties().opdracht(std::move(verzoek));
      p.kies("check-update");
      afsluiter.kies(p);
    };
    EXPECT_EQ(opstarten(p), 0) << afsluiter.naam;
    EXPECT_EQ(p.exit_code(), 0) << afsluiter.naam;
    ASSERT_EQ(p.open_taken(), 2U) << afsluiter.naam;

    // The loop is over and opstarten has returned; now the feed answers and
    // the work carries on with the application it was given.
    p.voer_taken_uit();
    EXPECT_EQ(antwoorden, std::vector<std::string>{"null"}) << afsluiter.naam;
    EXPECT_EQ(p.meldingen().size(), 1U) << afsluiter.naam;  // the menu check's "not possible now"
  }
}

TEST(Opstart, QuittingIsExitCodeZeroAndNeverVetoed) {
  PlatformDouble p;
  p.tijdens_lus = [&] {
    platform::Opdrachtverzoek verzoek;
    verzoek.naam = "afsluiten";
    verzoek.venster = "start";
    std::string antwoord;
    verzoek.oplossen = [&](std::string json) { antwoord = std::move(json); };
    verzoek.verwerpen = [](std::string) { ADD_FAILURE(); };
    p.registraties().opdracht(std::move(verzoek));
    EXPECT_EQ(antwoord, "null");
  };
  EXPECT_EQ(opstarten(p), 0);
  EXPECT_EQ(p.exit_code(), 0);
  // The exit is asked for before the page hears back.
  const auto log = p.log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "afsluiten:0"), 1);
}
