/*
 * Checks the menu trees built for the menu bar and the tray, and the reader of shortcut text. Each
 * tree comes from a text table (English, Turkish or Dutch) and an optional update label, and the
 * tests compare labels, ids, kinds and shortcuts level by level. The tray test also walks the
 * whole bar recursively, so that both trees can share one click handler keyed on id without
 * clashing.
 */
#include <gtest/gtest.h>

#include "ui/menu_boom.hpp"

using namespace crewdesk;

namespace {

// Flattens one level to its labels, writing a separator as "---" so its place in the list is still
// checked even though its text is empty; children are not included.
std::vector<std::string> teksten_van(const std::vector<Menupunt>& punten) {
  std::vector<std::string> uit;
  for (const auto& p : punten) uit.push_back(p.soort == Menusoort::scheidingslijn ? "---" : p.tekst);
  return uit;
}

}  // namespace

TEST(Menubalk, FourSubmenusInOrder) {
  const auto balk = menubalk_boom(TEKSTEN_EN, std::nullopt);
  EXPECT_EQ(teksten_van(balk), (std::vector<std::string>{"File", "Edit", "View", "Help"}));
  for (const auto& p : balk) EXPECT_EQ(p.soort, Menusoort::submenu);

  // Index 0 is File: it holds only print and quit, each with its shortcut.
  const auto& bestand = balk[0].kinderen;
  ASSERT_EQ(bestand.size(), 2U);
  EXPECT_EQ(bestand[0].id, "print");
  EXPECT_EQ(bestand[0].sneltoets, "CmdOrCtrl+P");
  EXPECT_EQ(bestand[1].id, "quit");
  EXPECT_EQ(bestand[1].sneltoets, "CmdOrCtrl+Q");

  // The Edit menu is checked by kind alone, since its entries carry no text of their own.
  const std::vector<Menusoort> bewerken{Menusoort::ongedaan_maken, Menusoort::opnieuw_doen, Menusoort::scheidingslijn,
                                        Menusoort::knippen, Menusoort::kopieren, Menusoort::plakken,
                                        Menusoort::alles_selecteren};
  ASSERT_EQ(balk[1].kinderen.size(), bewerken.size());
  for (std::size_t i = 0; i < bewerken.size(); ++i) {
    EXPECT_EQ(balk[1].kinderen[i].soort, bewerken[i]);
    EXPECT_TRUE(balk[1].kinderen[i].tekst.empty());  // the toolkit labels its own editing entries
  }

  const auto& help = balk[3].kinderen;
  ASSERT_EQ(help.size(), 3U);
  EXPECT_EQ(help[0].id, "check-update");
  EXPECT_EQ(help[1].soort, Menusoort::scheidingslijn);
  EXPECT_EQ(help[2].id, "about");
  EXPECT_TRUE(help[0].sneltoets.empty());
  EXPECT_TRUE(help[2].sneltoets.empty());
}

TEST(Menubalk, TurkishViewMenu) {
  // Index 2 is the View menu; the vector is copied, which does no harm in a test.
  const auto beeld = menubalk_boom(TEKSTEN_TR, std::nullopt)[2];
  EXPECT_EQ(beeld.tekst, "G\u00f6r\u00fcn\u00fcm");
  EXPECT_EQ(teksten_van(beeld.kinderen),
            (std::vector<std::string>{"Yenile", "---", "Yak\u0131nla\u015ft\u0131r", "Uzakla\u015ft\u0131r",
                                      "Ger\u00e7ek boyut", "---", "Tam ekran"}));
  std::vector<std::string> ids;
  std::vector<std::string> sneltoetsen;
  for (const auto& p : beeld.kinderen) {
    ids.push_back(p.id);
    sneltoetsen.push_back(p.sneltoets);
  }
  // Separators carry an empty id and an empty shortcut, so they line up as "" in both lists.
  EXPECT_EQ(ids, (std::vector<std::string>{"reload", "", "zoom-in", "zoom-out", "zoom-reset", "", "fullscreen"}));
  EXPECT_EQ(sneltoetsen, (std::vector<std::string>{"CmdOrCtrl+R", "", "CmdOrCtrl+Plus", "CmdOrCtrl+-", "CmdOrCtrl+0",
                                                   "", "F11"}));
}

TEST(Menubalk, UpdateEntryIsTheFifthTopLevelItem) {
  // Passing a label appends a fifth top-level item; with nullopt the bar has the four submenus of
  // the first test.
  const auto balk = menubalk_boom(TEKSTEN_NL, "\u25cf Bijwerken naar 1.4.2");
  ASSERT_EQ(balk.size(), 5U);
  EXPECT_EQ(balk[4].soort, Menusoort::item);
  EXPECT_EQ(balk[4].id, "install-update");
  EXPECT_EQ(balk[4].tekst, "\u25cf Bijwerken naar 1.4.2");
  EXPECT_TRUE(balk[4].sneltoets.empty());
  EXPECT_TRUE(balk[4].kinderen.empty());
}

TEST(Systeemvak, TrayIdsNeverCollideWithTheMenuBar) {
  const auto vak = systeemvak_boom(TEKSTEN_NL);
  ASSERT_EQ(vak.size(), 2U);
  EXPECT_EQ(vak[0].id, "open");
  EXPECT_EQ(vak[0].tekst, "Openen");
  EXPECT_EQ(vak[1].id, "quit-tray");
  EXPECT_EQ(vak[1].tekst, "Afsluiten");
  // The tray's update entry has its own id, distinct from the bar's install-update.
  EXPECT_EQ(systeemvak_updatepunt("\u25cf Update to 1.4.2").id, "install-update-tray");

  std::vector<std::string> balk_ids;
  // Collects every non-empty id at any depth. The bar is built with an update label ("x"), so its
  // update entry is included as well.
  std::function<void(const std::vector<Menupunt>&)> verzamel = [&](const std::vector<Menupunt>& punten) {
    for (const auto& p : punten) {
      if (!p.id.empty()) balk_ids.push_back(p.id);
      verzamel(p.kinderen);
    }
  };
  verzamel(menubalk_boom(TEKSTEN_EN, "x"));
  for (const auto& p : vak) EXPECT_EQ(std::count(balk_ids.begin(), balk_ids.end(), p.id), 0) << p.id;
}

TEST(Sneltoets, ReadsTheMenuLayerSyntax) {
  struct Geval { const char* tekst; std::optional<Sneltoets> verwacht; };
  // By these cases, the first flag is set by both CmdOrCtrl and Ctrl, the second by Shift, and a
  // letter key is upper-cased ("z" gives "Z"). An empty text, a trailing plus, an unknown
  // modifier, F0, F25 and two keys all give nullopt.
  const Geval gevallen[] = {
      {"CmdOrCtrl+P", Sneltoets{true, false, false, "P"}},
      {"CmdOrCtrl+Plus", Sneltoets{true, false, false, "Plus"}},
      {"CmdOrCtrl+-", Sneltoets{true, false, false, "-"}},
      {"CmdOrCtrl+0", Sneltoets{true, false, false, "0"}},
      {"F11", Sneltoets{false, false, false, "F11"}},
      {"Ctrl+Shift+z", Sneltoets{true, true, false, "Z"}},
      {"", std::nullopt},
      {"CmdOrCtrl+", std::nullopt},
      {"Hyper+P", std::nullopt},
      {"F0", std::nullopt},
      {"F25", std::nullopt},
      {"CmdOrCtrl+P+Q", std::nullopt},
  };
  // The optionals are compared whole, so a wrong parse fails just as a wrong refusal does.
  for (const auto& g : gevallen) EXPECT_EQ(lees_sneltoets(g.tekst), g.verwacht) << g.tekst;
}
