/*
 * Checks how build settings become the app's configuration. maak_configuratie turns a
 * Bouwinstellingen into either a Configuratie or a Configuratiefout carrying a message, and with
 * no argument it uses the build's own settings. The tests cover the fixed start window, the
 * addresses derived from the host, the settings that must stop the start, and the one-line marker
 * script. They also cover the two URL gates: heeft_paginarechten decides which page gets rights,
 * and venster_mag_laden decides which window may load what.
 */
#include <gtest/gtest.h>

#include "kern/configuratie.hpp"
#include "crewdesk/build_settings.hpp"

using namespace crewdesk;

namespace {

// A set of settings that all pass. Each failure case below changes one field of it, so a failure
// can only come from that field.
Bouwinstellingen goede_instellingen() {
  return {.host = "werk.pelmora.example",
          .app_id = "com.pelmora.crewdesk",
          .marker = "desktop",
          .pubkey = build::update_pubkey,
          .versie = "1.4.1",
          .doel_os = "linux"};
}

}  // namespace

TEST(Configuratie, TheBuildsOwnConfigurationDecodes) {
  const auto uitkomst = maak_configuratie();
  // The message after << is only evaluated when the assertion fails, so std::get on the error
  // alternative runs only when the variant really holds an error.
  ASSERT_TRUE(std::holds_alternative<Configuratie>(uitkomst)) << std::get<Configuratiefout>(uitkomst).melding;
  const auto& c = std::get<Configuratie>(uitkomst);
  EXPECT_EQ(c.productnaam, "Pelmora Crewdesk");
  EXPECT_EQ(c.versie, "1.4.1");
  EXPECT_EQ(c.pakketbeschrijving, "Pelmora Crewdesk \u2014 desktop client");
  EXPECT_EQ(c.start_adres, "https://" + std::string(build::host) + "/?source=" + std::string(build::marker));
  EXPECT_EQ(c.app_id, build::app_id);
  ASSERT_EQ(c.updater.endpoints.size(), 1U);
  EXPECT_TRUE(c.updater.actief);
  EXPECT_EQ(c.updater.pubkey.size(), 152U);
  EXPECT_EQ(c.iconen.front(), "icons/32x32.png");
  EXPECT_EQ(c.iconen.back(), "icons/icon.ico");
}

TEST(Configuratie, StartWindowIsFixedSizeCentredAndVisible) {
  // std::get would throw if these good settings were refused, so the test would fail there rather
  // than read a default window.
  const auto c = std::get<Configuratie>(maak_configuratie(goede_instellingen()));
  ASSERT_EQ(c.vensters.size(), 1U);
  const Vensterinstelling& v = c.vensters[0];
  EXPECT_EQ(v.label, "start");
  EXPECT_EQ(v.inhoud, "index.html");
  EXPECT_EQ(v.titel, "Pelmora Crewdesk");
  EXPECT_EQ(v.breedte, 460);
  EXPECT_EQ(v.hoogte, 520);
  EXPECT_TRUE(v.gecentreerd && v.zichtbaar && v.minimaliseerbaar && v.sluitbaar && v.decoraties);
  EXPECT_FALSE(v.vergrootbaar || v.maximaliseerbaar || v.zoom_sneltoetsen);
  // Rgba compares all four channels, so the alpha of 255 is part of the expected value.
  EXPECT_EQ(v.achtergrond, (Rgba{245, 248, 252, 255}));
}

TEST(Configuratie, AddressesFollowTheHost) {
  auto b = goede_instellingen();
  // The port stays in the start, update and development addresses but is dropped from host_naam,
  // which holds the bare name only.
  b.host = "werk.pelmora.example:8443";
  const auto c = std::get<Configuratie>(maak_configuratie(b));
  EXPECT_EQ(c.start_adres, "https://werk.pelmora.example:8443/?source=desktop");
  EXPECT_EQ(c.host_naam, "werk.pelmora.example");
  EXPECT_EQ(c.updater.endpoints[0], "https://werk.pelmora.example:8443/updater/linux-x86_64/latest.json");
  EXPECT_EQ(c.ontwikkel_adres, "https://werk.pelmora.example:8443/");

  // Only doel_os picks the feed path segment: "linux" gives linux-x86_64 and "windows" gives
  // windows-x86_64, with the host and port unchanged.
  b.doel_os = "windows";
  EXPECT_EQ(std::get<Configuratie>(maak_configuratie(b)).updater.endpoints[0],
            "https://werk.pelmora.example:8443/updater/windows-x86_64/latest.json");
}

// The six host errors all yield the same message, "vaste start-URL", so the table tells them apart
// only by their case name. The version, key and system errors each have a message of their own.
TEST(Configuratie, BadSettingsStopTheStart) {
  struct Geval {
    const char* naam;
    // Captureless lambdas convert to this plain function pointer, which lets the table be a const
    // array.
    void (*wijzig)(Bouwinstellingen&);
    const char* melding;
  };
  const Geval gevallen[] = {
      {"upper-case host", [](Bouwinstellingen& b) { b.host = "Werk.Pelmora.Example"; }, "vaste start-URL"},
      {"trailing dot", [](Bouwinstellingen& b) { b.host = "werk.pelmora.example."; }, "vaste start-URL"},
      {"empty host", [](Bouwinstellingen& b) { b.host = ""; }, "vaste start-URL"},
      {"host with a path", [](Bouwinstellingen& b) { b.host = "evil.example/x"; }, "vaste start-URL"},
      {"user information", [](Bouwinstellingen& b) { b.host = "werk@evil.example"; }, "vaste start-URL"},
      {"port out of range", [](Bouwinstellingen& b) { b.host = "werk.example:70000"; }, "vaste start-URL"},
      {"version", [](Bouwinstellingen& b) { b.versie = "1.4"; }, "the version is not a semantic version"},
      {"key", [](Bouwinstellingen& b) { b.pubkey = "bm90IGEga2V5"; }, "the update key is not a minisign public key"},
      {"system", [](Bouwinstellingen& b) { b.doel_os = "plan9"; }, "no update feed is known for this operating system"},
  };
  // Every case starts again from the good settings, so no change leaks into the next case.
  for (const auto& g : gevallen) {
    auto b = goede_instellingen();
    g.wijzig(b);
    const auto uitkomst = maak_configuratie(b);
    ASSERT_TRUE(std::holds_alternative<Configuratiefout>(uitkomst)) << g.naam;
    EXPECT_EQ(std::get<Configuratiefout>(uitkomst).melding, g.melding) << g.naam;
  }
}

// The version and platform are placed between single quotes in one assignment statement ending in
// a semicolon.
TEST(Configuratie, MarkerScriptIsOneStatement) {
  EXPECT_EQ(marker_script("1.4.1", "linux"), "window.__PELMORA_DESKTOP__ = { version: '1.4.1', platform: 'linux' };");
  EXPECT_EQ(marker_script("1.4.1", "windows"),
            "window.__PELMORA_DESKTOP__ = { version: '1.4.1', platform: 'windows' };");
}

// Rights need both a label of "start" or "main" and a URL on the app's own scheme with host
// exactly localhost, no port and no user part. The scheme's case is ignored, and a query or
// fragment is allowed. Any other label, such as document-0, is refused even with the right URL,
// and web, blank, data, empty and unparsable URLs are refused under every label.
TEST(Configuratie, OnlyLocalPagesOfTheTwoWindowsHaveRights) {
  struct Geval { const char* label; const char* url; bool rechten; };
  const Geval gevallen[] = {
      {"start", "crewdesk://localhost/index.html", true},
      {"main", "crewdesk://localhost/index.html", true},
      {"start", "CREWDESK://localhost/index.html?x#y", true},
      {"document-0", "crewdesk://localhost/index.html", false},
      {"start", "https://crewdesk.test/", false},
      {"main", "https://werk.pelmora.example/?source=desktop", false},
      {"start", "crewdesk://evil.example/index.html", false},
      {"start", "crewdesk://localhost:1/index.html", false},
      {"start", "crewdesk://user@localhost/index.html", false},
      {"start", "about:blank", false},
      {"start", "data:text/html,<script>", false},
      {"start", "", false},
      {"start", "not a url", false},
  };
  for (const auto& g : gevallen) EXPECT_EQ(heeft_paginarechten(g.label, g.url), g.rechten) << g.label << " " << g.url;
  // lokaal_adres puts a page path under that same local origin, so its result passes the rights
  // check above.
  EXPECT_EQ(lokaal_adres("index.html"), "crewdesk://localhost/index.html");
}

// The start window may load only local pages (with or without a path) and about:blank. Every other
// window may load anything except the own scheme, plus about:blank. A URL on the own scheme that
// is not a proper local page, such as another host, a port, a user part or the form without "//",
// is refused by both kinds of window.
TEST(Configuratie, TheStartWindowLoadsOnlyItsOwnPagesAndNoOtherWindowLoadsThem) {
  struct Geval { const char* url; bool start; bool ander; };
  const Geval gevallen[] = {
      {"crewdesk://localhost/index.html", true, false},
      {"crewdesk://localhost/", true, false},
      {"CREWDESK://localhost/index.html?x#y", true, false},
      {"about:blank", true, true},
      // Served by the same scheme, so never in another window either.
      {"crewdesk://evil.example/index.html", false, false},
      {"crewdesk://localhost:1/index.html", false, false},
      {"crewdesk://user@localhost/index.html", false, false},
      {"crewdesk:index.html", false, false},
      {"https://crewdesk.test/", false, true},
      {"https://elders.example.test/?naar=crewdesk://localhost/", false, true},
      {"file:///etc/passwd", false, true},
      {"data:text/html,<script>", false, true},
      {"javascript:alert(1)", false, true},
      {"", false, true},
  };
  // Each URL is checked once as the start window and once as any other window.
  for (const auto& g : gevallen) {
    EXPECT_EQ(venster_mag_laden(true, g.url), g.start) << g.url;
    EXPECT_EQ(venster_mag_laden(false, g.url), g.ander) << g.url;
  }
}
