#include <gtest/gtest.h>

#include <array>

#include "common/unicode.hpp"
#include "crewdesk/build_settings.hpp"
#include "ui/teksten.hpp"

using namespace crewdesk;

namespace {

// Every field of a table, in the order of the record, for checks over all texts.
constexpr std::string_view Teksten::*VELDEN[] = {
    &Teksten::menu_openen, &Teksten::menu_afsluiten, &Teksten::menu_bestand, &Teksten::menu_afdrukken,
    &Teksten::menu_beeld, &Teksten::menu_vernieuwen, &Teksten::menu_inzoomen, &Teksten::menu_uitzoomen,
    &Teksten::menu_werkelijke_grootte, &Teksten::menu_volledig_scherm, &Teksten::menu_bewerken, &Teksten::menu_help,
    &Teksten::menu_controleren, &Teksten::menu_over, &Teksten::nieuwste_titel, &Teksten::nieuwste_uitleg,
    &Teksten::installeren_titel, &Teksten::installeren_uitleg, &Teksten::over_uitleg, &Teksten::download_opgeslagen,
    &Teksten::download_mislukt, &Teksten::document_naam, &Teksten::systeemvak_titel, &Teksten::systeemvak_uitleg,
    &Teksten::bijwerken_knop, &Teksten::bijwerken_bezig, &Teksten::nieuwe_versie_titel,
    &Teksten::nieuwe_versie_uitleg, &Teksten::nieuwe_versie_tooltip, &Teksten::bijwerken_mislukt_titel,
    &Teksten::bijwerken_mislukt_uitleg,
};
static_assert(std::size(VELDEN) == 31 && sizeof(Teksten) == 31 * sizeof(std::string_view),
              "a text was added or removed: list it here");

std::array<std::string_view, 31> alle(const Teksten& t) {
  std::array<std::string_view, 31> velden{};
  for (std::size_t i = 0; i < velden.size(); ++i) velden[i] = t.*VELDEN[i];
  return velden;
}

const Teksten* const TABELLEN[] = {&TEKSTEN_NL, &TEKSTEN_EN, &TEKSTEN_TR};

}  // namespace

TEST(Teksten, EveryTextIsPresentAndWellFormed) {
  for (const Teksten* t : TABELLEN) {
    for (const std::string_view tekst : alle(*t)) {
      EXPECT_FALSE(tekst.empty());
      EXPECT_TRUE(unicode::is_valid_utf8(tekst)) << tekst;
      EXPECT_EQ(unicode::trim(tekst), tekst) << tekst;
    }
  }
}

TEST(Teksten, OnlyTheThreeUpdateTextsTakeAVersion) {
  for (const Teksten* t : TABELLEN) {
    for (const std::string_view tekst : alle(*t)) {
      const bool verwacht = tekst == t->bijwerken_knop || tekst == t->nieuwe_versie_titel ||
                            tekst == t->nieuwe_versie_tooltip;
      EXPECT_EQ(tekst.find("{versie}") != std::string_view::npos, verwacht) << tekst;
    }
  }
}

TEST(Teksten, SpecialCharactersAreTheRightCodePoints) {
  EXPECT_EQ(TEKSTEN_NL.bijwerken_knop, "\u25cf Bijwerken naar {versie}");
  EXPECT_EQ(TEKSTEN_EN.bijwerken_bezig, "Updating\u2026");
  EXPECT_EQ(TEKSTEN_NL.nieuwe_versie_tooltip, "Pelmora Crewdesk \u2014 nieuwe versie {versie} beschikbaar");
  EXPECT_NE(TEKSTEN_EN.nieuwe_versie_uitleg.find("\u2018Update\u2019"), std::string_view::npos);
  EXPECT_EQ(TEKSTEN_TR.menu_afsluiten, "\u00c7\u0131k\u0131\u015f");  // Çıkış: dotless i
  EXPECT_EQ(TEKSTEN_TR.download_opgeslagen, "Dosya \u0130ndirilenler'e kaydedildi");  // dotted capital İ
  EXPECT_EQ(TEKSTEN_NL.installeren_titel, "Update wordt ge\u00efnstalleerd");
  EXPECT_EQ(TEKSTEN_TR.systeemvak_uitleg,
            "Program sistem tepsisinde. Devam etmek i\u00e7in simgeye t\u0131klay\u0131n veya \u00c7\u0131k\u0131\u015f'\u0131 se\u00e7in.");
}

TEST(Teksten, AboutTextNamesHostAndNotice) {
  const std::string host(build::host);
  const std::string notice(build::copyright);
  EXPECT_EQ(TEKSTEN_NL.over_uitleg, "Desktopprogramma voor " + host + " \u00b7 " + notice);
  EXPECT_EQ(TEKSTEN_EN.over_uitleg, "Desktop program for " + host + " \u00b7 " + notice);
  EXPECT_EQ(TEKSTEN_TR.over_uitleg, host + " masa\u00fcst\u00fc program\u0131 \u00b7 " + notice);
}

TEST(Teksten, LanguageCodeChoosesTable) {
  EXPECT_EQ(&teksten_voor("nl"), &TEKSTEN_NL);
  EXPECT_EQ(&teksten_voor("en"), &TEKSTEN_EN);
  EXPECT_EQ(&teksten_voor("tr"), &TEKSTEN_TR);
  EXPECT_EQ(&teksten_voor("de"), &TEKSTEN_NL);
  EXPECT_EQ(&teksten_voor(""), &TEKSTEN_NL);
}

TEST(Teksten, VersionIsFilledAsPlainText) {
  struct Geval { std::string_view sjabloon, versie, verwacht; };
  const Geval gevallen[] = {
      {TEKSTEN_NL.bijwerken_knop, "1.4.2", "\u25cf Bijwerken naar 1.4.2"},
      {TEKSTEN_EN.nieuwe_versie_titel, "1.5.0-beta.1", "New version 1.5.0-beta.1 available"},
      {TEKSTEN_TR.bijwerken_knop, "1.4.2", "\u25cf 1.4.2 s\u00fcr\u00fcm\u00fcne g\u00fcncelle"},
      {"{versie}{versie}", "x", "xx"},
      {"a {versie} b", "{versie}", "a {versie} b"},  // never filled twice
      {"{versi", "1", "{versi"},
      {"no placeholder", "1.4.2", "no placeholder"},
      {"{versie}", "", ""},
  };
  for (const auto& g : gevallen) EXPECT_EQ(vul_versie(g.sjabloon, g.versie), g.verwacht);
}
