/*
 * Tests the navigation rules from window/navigatie.hpp. They check which host counts as the web
 * application's, and whether a top-level navigation stays in the window or goes to the browser
 * while a sign-on flag is tracked. They also cover what a pop-up request becomes, the document
 * window size rule, the escaping of the navigation script, the window label counter and which URLs
 * may be handed to the desktop. Most tests run table rows through one function and compare the
 * whole result. SignOnRoundTrip instead chains calls, feeding each result's flag into the next.
 * Documentteller is the only stateful piece, and one test shares it between two threads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "window/navigatie.hpp"

using namespace crewdesk;

namespace {

// Passed as the web application host to every call that takes one. The rows below show that only
// an exact match with the parsed, lowercased host counts.
constexpr std::string_view kHost = "crewdesk.test";

}  // namespace

TEST(OpWebappHost, ComparesTheParsedHostOnly) {
  struct Geval {
    const char* url;
    bool op_host;
  };
  const Geval gevallen[] = {
      {"https://crewdesk.test/", true},
      {"http://crewdesk.test/x", true},
      {"https://crewdesk.test:8443/", true},
      {"https://CREWDESK.TEST/", true},
      {"https://user:pw@crewdesk.test/", true},
      {"wss://crewdesk.test/", true},
      {"https://app.crewdesk.test/", false},
      {"https://crewdesk.test./", false},
      {"https://crewdesk.test.evil.example/", false},
      {"https://crewdesk.test@evil.example/", false},
      {"foo://CREWDESK.TEST/", false},  // opaque hosts keep their case
      {"mailto:someone@crewdesk.test", false},
      {"file:///crewdesk.test", false},
  };
  for (const auto& g : gevallen) {
    const auto url = parse_url(g.url);
    // ASSERT rather than EXPECT because the next line dereferences the parse result, which must
    // not happen for a row that failed to parse.
    ASSERT_TRUE(url) << g.url;
    EXPECT_EQ(op_webapp_host(*url, kHost), g.op_host) << g.url;
  }
}

// NavigatieUitkomst holds, in order, toestaan, sso_actief and extern_openen. The second field is
// the sign-on flag to carry into the next call.
TEST(NavigatieToegestaan, DecidesEachNavigation) {
  struct Geval {
    std::string url;
    bool sso_voor;
    NavigatieUitkomst uitkomst;
  };
  // binnen keeps the navigation, reports the flag as given and opens nothing. buiten cancels,
  // clears the flag and names the href to open outside, always in its parsed, normalised form.
  const auto binnen = [](bool sso) { return NavigatieUitkomst{true, sso, std::nullopt}; };
  const auto buiten = [](const char* href) { return NavigatieUitkomst{false, false, href}; };
  // This is the result for unparseable rows that start with the flag off. The "not a url" row
  // starts with the flag on, and the flag comes back unchanged.
  const NavigatieUitkomst niets_openen{false, false, std::nullopt};
  const Geval gevallen[] = {
      // The web application host, on any port, stays inside and ends a sign-on.
      {"https://crewdesk.test/rooster", false, binnen(false)},
      {"https://crewdesk.test/rooster", true, binnen(false)},
      {"https://crewdesk.test:8443/rooster", true, binnen(false)},
      {"http://crewdesk.test/", false, binnen(false)},
      {"https://%63REWDESK.test/", false, binnen(false)},
      // Other schemes are not looked at.
      {"mailto:someone@example.com", false, binnen(false)},
      {"mailto:someone@example.com", true, binnen(true)},
      {"about:blank", false, binnen(false)},
      {"data:text/html,hi", true, binnen(true)},
      {"ftp://evil.example/", false, binnen(false)},
      // Anything else goes to the browser, with the URL as parsed.
      {"https://unrelated.example/page", false, buiten("https://unrelated.example/page")},
      {"HTTPS://Unrelated.Example", false, buiten("https://unrelated.example/")},
      {"https://app.crewdesk.test/", false, buiten("https://app.crewdesk.test/")},
      {"https://crewdesk.test./", false, buiten("https://crewdesk.test./")},
      {"https://crewdesk.test@evil.example/", false, buiten("https://crewdesk.test@evil.example/")},
      {"https://evil.example\\@crewdesk.test", false, buiten("https://evil.example/@crewdesk.test")},
      {"https://cr\u0435wdesk.test/", false, buiten("https://xn--crwdesk-8gg.test/")},
      // A host name only the URL Standard's own mapping accepts is still another host.
      {"https://\u2603.example/", false, buiten("https://xn--n3h.example/")},
      {"https://\u2603.example/", true, binnen(true)},
      // Sign-on markers: any case in the query, or in the path.
      {"https://idp.example/authorize?Client_ID=abc", false, binnen(true)},
      {"https://idp.example/a?SAMLRequest=x", false, binnen(true)},
      {"https://idp.example/a?redirect_uri=x", false, binnen(true)},
      {"https://idp.example/a?response_type=code", false, binnen(true)},
      {"https://idp.example/a?xsso=1", false, binnen(true)},
      {"https://idp.example/a?SAML=1", false, binnen(true)},
      {"https://idp.example/SAML2/SSO", false, binnen(true)},
      {"https://idp.example/OAuth2/authorize", false, binnen(true)},
      {"https://idp.example/.well-known/OpenID-configuration", false, binnen(true)},
      // Near misses: a marker outside its part, or hidden by an escape.
      {"https://idp.example/login#client_id=x", false, buiten("https://idp.example/login#client_id=x")},
      {"https://idp.example/client_id=x", false, buiten("https://idp.example/client_id=x")},
      {"https://idp.example/?q=saml", false, buiten("https://idp.example/?q=saml")},
      {"https://idp.example/?client%5Fid=x", false, buiten("https://idp.example/?client%5Fid=x")},
      {"https://saml.example/", false, buiten("https://saml.example/")},
      // While a sign-on runs every web address stays inside.
      {"https://third.example/next", true, binnen(true)},
      // Not a URL: cancelled, nothing opened, the flag untouched.
      {"not a url", true, {false, true, std::nullopt}},
      {"https://exa mple.example/", false, niets_openen},
      {"https://crewdesk.test:99999/", false, niets_openen},
      {"https://\xff/", false, niets_openen},
  };
  for (const auto& g : gevallen) {
    // PrintToString is used because some rows hold raw bytes that would garble plain output.
    EXPECT_EQ(navigatie_toegestaan(g.url, kHost, g.sso_voor), g.uitkomst)
        << testing::PrintToString(g.url) << " sso=" << g.sso_voor;
  }
}

// The flag carries from step to step. A marker in the query turns it on (step 2). While it is on,
// a host without a marker stays inside (step 3). Reaching the app host turns it off (step 4), so
// the same host as step 3 is then sent outside (step 5).
TEST(NavigatieToegestaan, SignOnRoundTrip) {
  struct Stap {
    const char* url;
    bool toestaan;
    bool sso_na;
  };
  const Stap stappen[] = {
      {"https://crewdesk.test/", true, false},
      {"https://idp.example/authorize?Client_ID=crewdesk", true, true},
      {"https://mfa.example/challenge", true, true},  // the provider's second host, no marker
      {"https://crewdesk.test/auth/callback?code=1", true, false},
      {"https://mfa.example/challenge", false, false},  // over: now it goes outside
      {"https://idp.example/SAML2/Redirect", true, true},
      {"https://crewdesk.test:8443/", true, false},
  };
  // sso starts off and takes each result's sso_actief, as a window would between navigations. Each
  // step's expectation therefore depends on the steps before it, and the rows cannot be reordered.
  bool sso = false;
  for (const auto& stap : stappen) {
    const auto uitkomst = navigatie_toegestaan(stap.url, kHost, sso);
    EXPECT_EQ(uitkomst.toestaan, stap.toestaan) << stap.url;
    EXPECT_EQ(uitkomst.sso_actief, stap.sso_na) << stap.url;
    // In every step an external URL is present exactly when the navigation is refused.
    EXPECT_EQ(uitkomst.extern_openen.has_value(), !stap.toestaan) << stap.url;
    sso = uitkomst.sso_actief;
  }
}

// The four outcomes are tested here. ExternOpenen covers web URLs on another host.
// HoofdvensterNavigeren covers app-host URLs with a lowercase "/download" in the path.
// DocumentvensterMaken covers everything else that parses. Weigeren covers unparseable URLs and
// the program's own scheme.
TEST(NieuwVensterVerzoek, ChoosesBrowserDownloadOrDocumentWindow) {
  const VensterKenmerken geen{};
  const auto besluit = [&geen](const std::string& url) { return nieuw_venster_verzoek(url, geen, kHost, "Document"); };
  // The expected script is built by plain concatenation. This is only valid for hrefs that contain
  // nothing navigeer_script would escape.
  const auto assign = [](const char* href) {
    return PopupBesluit{HoofdvensterNavigeren{std::string("window.location.assign(\"") + href + "\")"}};
  };

  EXPECT_EQ(besluit("https://evil.example/x"), PopupBesluit{ExternOpenen{"https://evil.example/x"}});
  EXPECT_EQ(besluit("http://app.crewdesk.test/download/1"),
            PopupBesluit{ExternOpenen{"http://app.crewdesk.test/download/1"}});
  EXPECT_EQ(besluit("https://crewdesk.test@evil.example/download"),
            PopupBesluit{ExternOpenen{"https://crewdesk.test@evil.example/download"}});

  EXPECT_EQ(besluit("https://crewdesk.test/download/42"), assign("https://crewdesk.test/download/42"));
  EXPECT_EQ(besluit("https://crewdesk.test:8443/files/downloads"),
            assign("https://crewdesk.test:8443/files/downloads"));
  // A non-special scheme also counts when its opaque host is written in lower case, as it is here.
  EXPECT_EQ(besluit("foo://crewdesk.test/download"), assign("foo://crewdesk.test/download"));

  // "/download" counts only in the path, and only in lower case.
  for (const char* url : {"https://crewdesk.test/Download/42", "https://crewdesk.test/x?next=/download",
                          "https://crewdesk.test/x#/download", "https://crewdesk.test/%64ownload",
                          "about:blank", "blob:https://crewdesk.test/0b1c"}) {
    const auto b = besluit(url);
    ASSERT_TRUE(std::holds_alternative<DocumentvensterMaken>(b)) << url;
    // The window URL is the parser's href, so any normalisation comes from parse_url and not from
    // the decision.
    EXPECT_EQ(std::get<DocumentvensterMaken>(b).url, parse_url(url)->href);
  }

  // Mail and phone addresses go to the desktop's handler: a window could not show them.
  EXPECT_EQ(besluit("mailto:a@crewdesk.test"), PopupBesluit{ExternOpenen{"mailto:a@crewdesk.test"}});
  EXPECT_EQ(besluit("MAILTO:a@example.test?subject=x"), PopupBesluit{ExternOpenen{"mailto:a@example.test?subject=x"}});
  EXPECT_EQ(besluit("tel:+31201234567"), PopupBesluit{ExternOpenen{"tel:+31201234567"}});

  // Pages of the program's own origin never open from a page.
  for (const char* url : {"crewdesk://localhost/", "crewdesk://localhost/index.html", "CREWDESK://localhost/x",
                          "crewdesk://other/", "crewdesk:x"}) {
    EXPECT_EQ(besluit(url), PopupBesluit{Weigeren{}}) << url;
  }

  // A URL that fails to parse is refused and is never passed to the browser.
  EXPECT_EQ(besluit("not a url"), PopupBesluit{Weigeren{}});
  EXPECT_EQ(besluit("https://exa mple.example/"), PopupBesluit{Weigeren{}});
}

TEST(NieuwVensterVerzoek, DocumentWindowAttributes) {
  // The requested 400x300 is below the size floor, so the window comes out at 720x560. The minimum
  // size of 480x360 is a separate field and does not change. The position passes through
  // unchanged.
  const VensterKenmerken kenmerken{LogischePositie{40, 60}, LogischeGrootte{400, 300}};
  const auto b = nieuw_venster_verzoek("https://crewdesk.test/rapport?id=7", kenmerken, kHost, "Belge");
  ASSERT_TRUE(std::holds_alternative<DocumentvensterMaken>(b));
  const auto& venster = std::get<DocumentvensterMaken>(b);
  EXPECT_EQ(venster.url, "https://crewdesk.test/rapport?id=7");
  // The title is the given name, an em dash and a fixed suffix.
  EXPECT_EQ(venster.titel, "Belge \u2014 Pelmora Crewdesk");
  EXPECT_EQ(venster.grootte, (LogischeGrootte{720, 560}));
  EXPECT_EQ(venster.min_grootte, (LogischeGrootte{480, 360}));
  EXPECT_EQ(venster.positie, (LogischePositie{40, 60}));

  const auto zonder = nieuw_venster_verzoek("about:blank", {}, kHost, "Document");
  EXPECT_EQ(std::get<DocumentvensterMaken>(zonder).titel, "Document \u2014 Pelmora Crewdesk");
  EXPECT_FALSE(std::get<DocumentvensterMaken>(zonder).positie.has_value());

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A single non-finite coordinate drops the whole position rather than passing half of it.
  const auto onzin = nieuw_venster_verzoek("about:blank", {LogischePositie{nan, 0}, std::nullopt}, kHost, "Document");
  EXPECT_FALSE(std::get<DocumentvensterMaken>(onzin).positie.has_value());
}

TEST(DocumentvensterGrootte, FollowsTheSizeRule) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Geval {
    std::optional<LogischeGrootte> gevraagd;
    LogischeGrootte grootte;
  };
  // No request gives 1100x820. Each dimension is raised on its own, so 2000x100 becomes 2000x560.
  // There is no rounding: 719.5 becomes 720 while 560.5 is kept. Zero and negative sizes fall to
  // the floor. Any non-finite dimension discards the request and gives the default for both.
  const Geval gevallen[] = {
      {std::nullopt, {1100, 820}},
      {LogischeGrootte{400, 300}, {720, 560}},
      {LogischeGrootte{1000, 700}, {1000, 700}},
      {LogischeGrootte{2000, 100}, {2000, 560}},
      {LogischeGrootte{719.5, 560.5}, {720, 560.5}},
      {LogischeGrootte{0, 0}, {720, 560}},
      {LogischeGrootte{-5000, -1}, {720, 560}},
      {LogischeGrootte{nan, 700}, {1100, 820}},  // not a size at all
      {LogischeGrootte{1000, inf}, {1100, 820}},
  };
  for (const auto& g : gevallen) {
    const auto grootte = documentvenster_grootte(g.gevraagd);
    // -1 is printed when there is no requested size.
    EXPECT_EQ(grootte, g.grootte) << (g.gevraagd ? g.gevraagd->breedte : -1) << "x"
                                  << (g.gevraagd ? g.gevraagd->hoogte : -1);
  }
}

TEST(NavigeerScript, WritesTheUrlAsAJsonStringLiteral) {
  EXPECT_EQ(navigeer_script("https://crewdesk.test/download/1"),
            "window.location.assign(\"https://crewdesk.test/download/1\")");
  EXPECT_EQ(navigeer_script("a\"b\\c\n\x01</script>"),
            "window.location.assign(\"a\\\"b\\\\c\\n\\u0001</script>\")");
  // Invalid UTF-8 cannot break out of the literal either.
  EXPECT_EQ(navigeer_script("a\xff\""), "window.location.assign(\"a\xef\xbf\xbd\\\"\")");

  // Through the pop-up rule: a quote is percent-encoded by the parser, a
  // backslash in the query survives and is escaped.
  const auto b = nieuw_venster_verzoek("https://crewdesk.test/download?naam=\"x\"&map=a\\b", {}, kHost, "Document");
  EXPECT_EQ(b, PopupBesluit{HoofdvensterNavigeren{
                   "window.location.assign(\"https://crewdesk.test/download?naam=%22x%22&map=a\\\\b\")"}});
}

TEST(Documentteller, NumbersWindowsFromZero) {
  EXPECT_EQ(document_label(0), "document-0");
  // The largest 32-bit unsigned value is printed in full decimal, with no wrap or sign.
  EXPECT_EQ(document_label(4294967295U), "document-4294967295");

  // A new counter starts at 0 and each call hands out the next number.
  Documentteller teller;
  EXPECT_EQ(teller.volgend_label(), "document-0");
  EXPECT_EQ(teller.volgend_label(), "document-1");
  EXPECT_EQ(teller.volgend_label(), "document-2");
}

TEST(Documentteller, NeverHandsOutALabelTwice) {
  // Each vector is touched by only one thread, so only the shared counter is contended. 2000
  // distinct labels plus a next label of 2000 show that no number was skipped or repeated.
  Documentteller teller;
  std::vector<std::string> a;
  std::vector<std::string> b;
  std::thread t1([&] {
    for (int i = 0; i < 1000; ++i) a.push_back(teller.volgend_label());
  });
  std::thread t2([&] {
    for (int i = 0; i < 1000; ++i) b.push_back(teller.volgend_label());
  });
  t1.join();
  t2.join();
  std::set<std::string> alle(a.begin(), a.end());
  alle.insert(b.begin(), b.end());
  EXPECT_EQ(alle.size(), 2000U);
  EXPECT_EQ(teller.volgend_label(), "document-2000");
}

TEST(MagExternOpenen, OnlyMailTelephoneAndWebAddresses) {
  struct Geval {
    const char* url;
    bool mag;
  };
  const Geval gevallen[] = {
      {"mailto:someone@example.com", true},
      {"tel:+31201234567", true},
      {"http://example.com/", true},
      {"https://example.com/a?b#c", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"ftp://example.com/", false},
      {"file:///etc/passwd", false},
      {"/home/user/Downloads/a.pdf", false},
      {"javascript:alert(1)", false},
      {"mailto", false},
      {"telnet://example.com", false},
      {"https://", false},
      {"", false},
  };
  for (const auto& g : gevallen) EXPECT_EQ(mag_extern_openen(g.url), g.mag) << g.url;
}
