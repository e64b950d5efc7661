/*
 * Tests the recovery rules for web windows: sorting engine load errors into kinds, the back-off
 * wait, the response when a web process ends, network load failures that raise the offline card,
 * and the script prelude for the card page. Each test builds a Herstelstaat and passes it through
 * bij_procesweg, bij_laadfout, bij_getoond and bij_netwerk_terug in turn, comparing each returned
 * Herstelactie. State carries over between calls: laatste_url, pogingen, kaart_voor, generatie and
 * the recent process ends. The order of calls matters, because bij_getoond resets the attempt
 * count and takes the card down, while process ends stay counted.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "window/herstel.hpp"

using namespace crewdesk;
using namespace std::chrono_literals;

namespace {

// The host handed to bij_laadfout; the card cases below show that only this exact host over https
// counts, with or without a port.
constexpr std::string_view kHost = "crewdesk.test";
const std::string kRooster = "https://crewdesk.test/rooster";

// Moments are offsets from one hour past a default Tijdstip, so even a zero offset is later than
// the default value; the tests only ever compare differences between moments.
Tijdstip op(std::chrono::milliseconds na) { return Tijdstip{} + 1h + na; }

// A fresh state whose only set field is the last shown address; everything else keeps its default.
Herstelstaat staat_op(const std::string& url) {
  Herstelstaat s;
  s.laatste_url = url;
  return s;
}

}  // namespace

// The kind depends on the domain string and the code together, and the domain is matched
// case-sensitively. For example, code 39 is netwerk in the io domain, tls in the TLS domain, and
// anders with an empty or upper-case domain.
TEST(Foutsoort, NamesTheEnginesErrors) {
  struct Geval {
    Laadfout fout;
    Foutsoort soort;
  };
  const Geval gevallen[] = {
      // No route, no name, refused, reset, timed out: the host cannot be reached.
      {{"g-io-error-quark", 39}, Foutsoort::netwerk},  // connection refused (measured)
      {{"g-io-error-quark", 38}, Foutsoort::netwerk},  // network unreachable
      {{"g-io-error-quark", 37}, Foutsoort::netwerk},  // host unreachable
      {{"g-io-error-quark", 24}, Foutsoort::netwerk},  // timed out
      {{"g-io-error-quark", 28}, Foutsoort::netwerk},  // host not found
      {{"g-io-error-quark", 44}, Foutsoort::netwerk},  // connection closed (a reset)
      {{"g-io-error-quark", 45}, Foutsoort::netwerk},  // not connected
      {{"g-io-error-quark", 34}, Foutsoort::netwerk},  // the answer broke off
      {{"g-io-error-quark", 40}, Foutsoort::netwerk},  // the proxy could not connect
      {{"g-resolver-error-quark", 0}, Foutsoort::netwerk},  // name not known (measured)
      {{"g-resolver-error-quark", 1}, Foutsoort::netwerk},  // resolver temporarily failing
      {{"WebKitNetworkError", 300}, Foutsoort::netwerk},    // transport
      // A certificate is never a network failure.
      {{"g-tls-error-quark", 2}, Foutsoort::tls},  // bad certificate (measured)
      {{"g-tls-error-quark", 0}, Foutsoort::tls},
      {{"g-tls-error-quark", 39}, Foutsoort::tls},  // a network code in the TLS domain
      // Stopped, replaced or refused by a policy decision.
      {{"WebKitNetworkError", 302}, Foutsoort::gestopt},
      {{"WebKitPolicyError", 102}, Foutsoort::gestopt},
      {{"WebKitPluginError", 204}, Foutsoort::gestopt},
      {{"g-io-error-quark", 19}, Foutsoort::gestopt},
      // Anything else is the engine's to show.
      {{"WebKitPolicyError", 101}, Foutsoort::anders},  // cannot show the address
      {{"WebKitPolicyError", 100}, Foutsoort::anders},
      {{"WebKitNetworkError", 399}, Foutsoort::anders},
      {{"WebKitNetworkError", 301}, Foutsoort::anders},
      {{"g-io-error-quark", 0}, Foutsoort::anders},
      {{"g-io-error-quark", 14}, Foutsoort::anders},  // permission denied
      {{"soup-session-error-quark", 3}, Foutsoort::anders},
      {{"", 39}, Foutsoort::anders},
      {{"G-IO-ERROR-QUARK", 39}, Foutsoort::anders},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(foutsoort(g.fout), g.soort) << g.fout.domein << " " << g.fout.code;
  }
}

// Attempts 0 and 1 both wait 5s; from there it is 5s per attempt, capped at 30s from attempt 6 on
// (7 would be 35s and gives 30s). The largest unsigned value still gives 30s, so the cap holds
// without overflow.
TEST(Wachttijd, RisesByFiveSecondsToHalfAMinute) {
  const std::vector<std::pair<unsigned, std::chrono::seconds>> gevallen{
      {0, 5s}, {1, 5s}, {2, 10s}, {3, 15s}, {5, 25s}, {6, 30s}, {7, 30s}, {1000, 30s}, {4294967295U, 30s}};
  for (const auto& [poging, wacht] : gevallen) EXPECT_EQ(wachttijd(poging), wacht) << poging;
}

// Every end before the last reloads laatste_url at once, so only how many ends fall within a
// minute decides. The third end less than 60s after the first shows the card at attempt 1. The
// window is strict: 0, 30s, 60s gives no card. With four ends, the one at 0 drops out and 50s,
// 65s, 70s lie within 20s of each other.
TEST(Procesweg, ReloadsTheLastAddressUntilThreeEndsWithinAMinute) {
  // (moment of each end, what the rule does)
  struct Geval {
    const char* wat;
    std::vector<std::chrono::milliseconds> momenten;
    bool kaart_op_laatste;
  };
  const Geval gevallen[] = {
      {"one end", {0ms}, false},
      {"two ends", {0ms, 1s}, false},
      {"three in a second", {0ms, 500ms, 1s}, true},
      {"three just within the minute", {0ms, 30s, 59'999ms}, true},
      {"the first one a minute before the third", {0ms, 30s, 60s}, false},
      {"two old ones, one new", {0ms, 1s, 2min}, false},
      {"four, the first fallen out", {0ms, 50s, 65s, 70s}, true},
  };
  for (const auto& g : gevallen) {
    Herstelstaat s = staat_op(kRooster);
    Herstelactie actie;
    for (std::size_t i = 0; i < g.momenten.size(); ++i) {
      // Only the decision for the last end is kept and checked after the loop.
      actie = bij_procesweg(s, Vensterrol::hoofdvenster, op(g.momenten[i]));
      if (i + 1 < g.momenten.size()) {
        EXPECT_EQ(actie, (Herstelactie{Herladen{kRooster, 0ms}})) << g.wat << " #" << i;
        // Reporting the page as shown between ends does not clear the history of ends, or the
        // third end in a second could not show the card.
        bij_getoond(s, kRooster);  // the page came back
      }
    }
    const Herstelactie verwacht = g.kaart_op_laatste ? Herstelactie{KaartTonen{kRooster, 1, 0ms}}
                                                     : Herstelactie{Herladen{kRooster, 0ms}};
    EXPECT_EQ(actie, verwacht) << g.wat;
  }
}

// Each Herstelstaat counts only its own ends. The main window's card names kRooster, the page
// bij_getoond last recorded, not the address it started on. Unlike a load failure, a process end
// in a document window also raises the card, on its third end at 4s.
TEST(Procesweg, CountsEachWindowOnItsOwnAndShowsItsLastPage) {
  Herstelstaat hoofd = staat_op("https://crewdesk.test/?source=desktop");
  Herstelstaat document = staat_op("https://crewdesk.test/rapport");
  bij_getoond(hoofd, kRooster);
  EXPECT_EQ(bij_procesweg(hoofd, Vensterrol::hoofdvenster, op(0ms)), (Herstelactie{Herladen{kRooster, 0ms}}));
  EXPECT_EQ(bij_procesweg(hoofd, Vensterrol::hoofdvenster, op(1s)), (Herstelactie{Herladen{kRooster, 0ms}}));
  // A web process shared by both windows ends: the document window's first.
  EXPECT_EQ(bij_procesweg(document, Vensterrol::document, op(2s)),
            (Herstelactie{Herladen{"https://crewdesk.test/rapport", 0ms}}));
  EXPECT_EQ(bij_procesweg(hoofd, Vensterrol::hoofdvenster, op(2s)), (Herstelactie{KaartTonen{kRooster, 1, 0ms}}));
  EXPECT_EQ(bij_procesweg(document, Vensterrol::document, op(3s)),
            (Herstelactie{Herladen{"https://crewdesk.test/rapport", 0ms}}));
  EXPECT_EQ(bij_procesweg(document, Vensterrol::document, op(4s)),
            (Herstelactie{KaartTonen{"https://crewdesk.test/rapport", 1, 0ms}}));
}

// Three ends within 2ms put the card up. Each further end while it is up raises the attempt by one
// and waits 5s per earlier attempt, capped at 30s: attempt 2 waits 5s, attempt 3 waits 10s, and
// attempt 8 waits 30s.
TEST(Procesweg, ACardThatCannotRunComesBackOnTheScheduleNeverAtOnce) {
  Herstelstaat s = staat_op(kRooster);
  for (auto t : {0ms, 1ms, 2ms}) bij_procesweg(s, Vensterrol::hoofdvenster, op(t));
  ASSERT_EQ(s.kaart_voor, kRooster);
  // The card's own process ends, again and again: never a tight loop.
  const std::vector<std::chrono::milliseconds> wachten{5s, 10s, 15s, 20s, 25s, 30s, 30s};
  unsigned poging = 1;
  for (const auto wacht : wachten) {
    // Every end is at the same moment, so the wait comes from the attempt count alone, not from
    // elapsed time.
    EXPECT_EQ(bij_procesweg(s, Vensterrol::hoofdvenster, op(3ms)), (Herstelactie{KaartTonen{kRooster, ++poging, wacht}}));
  }
  // The card brought the page back: the count starts again, the loop stays
  // until its minute has passed.
  bij_getoond(s, kRooster);
  EXPECT_EQ(s.pogingen, 0U);
  EXPECT_EQ(bij_procesweg(s, Vensterrol::hoofdvenster, op(30s)), (Herstelactie{KaartTonen{kRooster, 1, 0ms}}));
  bij_getoond(s, kRooster);
  EXPECT_EQ(bij_procesweg(s, Vensterrol::hoofdvenster, op(2min)), (Herstelactie{Herladen{kRooster, 0ms}}));
}

// A window whose address is no web address never gets the card. The first two ends reload at once,
// and from the third the reload waits 5s, then 10s, growing like wachttijd.
TEST(Procesweg, AWindowOnNoWebAddressIsOnlySlowedDown) {
  Herstelstaat s = staat_op("about:blank");
  const std::vector<std::chrono::milliseconds> wachten{0ms, 0ms, 5s, 10s};
  for (std::size_t i = 0; i < wachten.size(); ++i) {
    EXPECT_EQ(bij_procesweg(s, Vensterrol::document, op(std::chrono::milliseconds(i))),
              (Herstelactie{Herladen{"about:blank", wachten[i]}}))
        << i;
  }
  // The card stays down throughout.
  EXPECT_FALSE(s.kaart_voor);
}

// The start window's own crewdesk: address follows the same slowed-reload pattern and never raises
// the card.
TEST(Procesweg, TheStartWindowReloadsAndOnlySlowsALoopDown) {
  Herstelstaat s = staat_op("crewdesk://localhost/index.html");
  const std::vector<std::chrono::milliseconds> wachten{0ms, 0ms, 5s, 10s, 15s};
  for (std::size_t i = 0; i < wachten.size(); ++i) {
    EXPECT_EQ(bij_procesweg(s, Vensterrol::start, op(std::chrono::milliseconds(i))),
              (Herstelactie{Herladen{"crewdesk://localhost/index.html", wachten[i]}}))
        << i;
  }
  EXPECT_FALSE(s.kaart_voor);
}

// The card needs all of these together: the main window, a netwerk failure, and an https address
// whose host is exactly kHost. Look-alike, sub-host, http and host-only strings are all refused.
// The card carries the failed address, while laatste_url stays on the last page actually shown.
TEST(Laadfout, OnlyANetworkFailureOfTheHostInTheMainWindowPutsTheCardUp) {
  struct Geval {
    const char* wat;
    Vensterrol rol;
    std::string url;
    Foutsoort soort;
    bool kaart;
  };
  const Geval gevallen[] = {
      {"the host, network", Vensterrol::hoofdvenster, kRooster, Foutsoort::netwerk, true},
      {"the host with a port", Vensterrol::hoofdvenster, "https://crewdesk.test:8443/x", Foutsoort::netwerk, true},
      {"a certificate", Vensterrol::hoofdvenster, kRooster, Foutsoort::tls, false},
      {"stopped", Vensterrol::hoofdvenster, kRooster, Foutsoort::gestopt, false},
      {"other", Vensterrol::hoofdvenster, kRooster, Foutsoort::anders, false},
      {"a sign-on host", Vensterrol::hoofdvenster, "https://login.crewdesk-idp.test/", Foutsoort::netwerk, false},
      {"a host ending like it", Vensterrol::hoofdvenster, "https://evilcrewdesk.test/", Foutsoort::netwerk, false},
      {"a sub-host", Vensterrol::hoofdvenster, "https://sub.crewdesk.test/", Foutsoort::netwerk, false},
      {"plain http", Vensterrol::hoofdvenster, "http://crewdesk.test/", Foutsoort::netwerk, false},
      {"not an address", Vensterrol::hoofdvenster, "crewdesk.test", Foutsoort::netwerk, false},
      {"a document window", Vensterrol::document, kRooster, Foutsoort::netwerk, false},
      {"the start window", Vensterrol::start, kRooster, Foutsoort::netwerk, false},
  };
  for (const auto& g : gevallen) {
    Herstelstaat s = staat_op("https://crewdesk.test/");
    const Herstelactie actie = bij_laadfout(s, g.rol, g.url, g.soort, kHost);
    const Herstelactie verwacht = g.kaart ? Herstelactie{KaartTonen{g.url, 1, 0ms}} : Herstelactie{NietsDoen{}};
    EXPECT_EQ(actie, verwacht) << g.wat;
    EXPECT_EQ(s.kaart_voor.has_value(), g.kaart) << g.wat;
    EXPECT_EQ(s.laatste_url, "https://crewdesk.test/") << g.wat;  // a failure shows nothing new
  }
}

// Each network failure adds one attempt: 1, 2, 3. Network return retries the card's address once,
// then answers NietsDoen until another failure, which continues the count at 4. bij_getoond resets
// the count to 0 and takes the card down, so the next failure starts again at 1.
TEST(Laadfout, AttemptsCountUntilAPageShowsAndTheNetworkRetriesOnce) {
  Herstelstaat s = staat_op("https://crewdesk.test/");
  EXPECT_EQ(bij_netwerk_terug(s), (Herstelactie{NietsDoen{}}));  // no card, nothing to retry
  for (unsigned poging = 1; poging <= 3; ++poging) {
    EXPECT_EQ(bij_laadfout(s, Vensterrol::hoofdvenster, kRooster, Foutsoort::netwerk, kHost),
              (Herstelactie{KaartTonen{kRooster, poging, 0ms}}));
  }
  // The network is back: one retry of the address, and only one.
  EXPECT_EQ(bij_netwerk_terug(s), (Herstelactie{Herladen{kRooster, 0ms}}));
  EXPECT_EQ(bij_netwerk_terug(s), (Herstelactie{NietsDoen{}}));
  // It failed again: the card, one attempt on.
  EXPECT_EQ(bij_laadfout(s, Vensterrol::hoofdvenster, kRooster, Foutsoort::netwerk, kHost),
            (Herstelactie{KaartTonen{kRooster, 4, 0ms}}));
  bij_getoond(s, kRooster);
  EXPECT_EQ(s.pogingen, 0U);
  EXPECT_FALSE(s.kaart_voor);
  EXPECT_EQ(bij_netwerk_terug(s), (Herstelactie{NietsDoen{}}));
  EXPECT_EQ(bij_laadfout(s, Vensterrol::hoofdvenster, kRooster, Foutsoort::netwerk, kHost),
            (Herstelactie{KaartTonen{kRooster, 1, 0ms}}));
}

// The generation rises on each of these calls, including a failure of kind anders that changes
// nothing else.
TEST(Laadfout, EveryDecisionRaisesTheGeneration) {
  Herstelstaat s = staat_op(kRooster);
  auto g = s.generatie;
  bij_getoond(s, kRooster);
  EXPECT_GT(s.generatie, g);
  g = s.generatie;
  bij_laadfout(s, Vensterrol::hoofdvenster, kRooster, Foutsoort::anders, kHost);
  EXPECT_GT(s.generatie, g);
  g = s.generatie;
  bij_procesweg(s, Vensterrol::hoofdvenster, op(0ms));
  EXPECT_GT(s.generatie, g);
}

TEST(Kaartpagina, ThePreludeCarriesAnyAddressSafely) {
  struct Geval {
    const char* wat;
    std::string url;
    std::string verwacht_json;
  };
  const Geval gevallen[] = {
      {"plain", kRooster, R"({"poging":2,"taal":"en","terug":"https://crewdesk.test/rooster"})"},
      {"a script end tag", "https://crewdesk.test/</script><script>alert(1)</script>",
       R"({"poging":2,"taal":"en","terug":"https://crewdesk.test/\u003c/script\u003e\u003cscript\u003ealert(1)\u003c/script\u003e"})"},
      {"a comment opener", "https://crewdesk.test/<!--x",
       R"({"poging":2,"taal":"en","terug":"https://crewdesk.test/\u003c!--x"})"},
      {"quotes, backslash, ampersand", "https://crewdesk.test/?a=\"b\"&c=\\",
       R"({"poging":2,"taal":"en","terug":"https://crewdesk.test/?a=\"b\"\u0026c=\\"})"},
      {"line separators", "https://crewdesk.test/\u2028\u2029",
       R"({"poging":2,"taal":"en","terug":"https://crewdesk.test/\u2028\u2029"})"},
      {"broken UTF-8", "https://crewdesk.test/\xff", R"({"poging":2,"taal":"en","terug":"https://crewdesk.test/\ufffd"})"},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(kaart_voorwerk({"en", 2, g.url}),
              "<script>window.__CREWDESK_KAART__ = Object.freeze(" + g.verwacht_json + ");</script>")
        << g.wat;
  }
}

// The prelude goes straight after the first head tag, before the page's own title and scripts; a
// page without a head gets it prepended to everything.
TEST(Kaartpagina, ThePreludeComesFirstInTheHead) {
  const Offlinekaart kaart{"tr", 1, kRooster};
  EXPECT_EQ(kaart_pagina("<!doctype html><html><head><title>x</title></head><body><script>s()</script></body></html>",
                         kaart),
            "<!doctype html><html><head>" + kaart_voorwerk(kaart) +
                "<title>x</title></head><body><script>s()</script></body></html>");
  // A page without a head still gets it before anything of its own.
  EXPECT_EQ(kaart_pagina("<p>x</p>", kaart), kaart_voorwerk(kaart) + "<p>x</p>");
}
