#include <gtest/gtest.h>

#include "ui/taal.hpp"

using namespace crewdesk;

namespace {
std::optional<std::string> niet_gezet;
}

TEST(Taal, FirstUsableSourceDecides) {
  struct Geval {
    const char* naam;
    std::optional<std::string> lang;
    std::optional<std::string> language;
    std::optional<std::string> register_uitvoer;
    std::string_view verwacht;
  };
  const std::string register_tr = "\r\nHKEY_CURRENT_USER\\Control Panel\\International\r\n    LocaleName    REG_SZ    tr-TR\r\n\r\n";
  const Geval gevallen[] = {
      {"en_US", "en_US.UTF-8", niet_gezet, niet_gezet, "en"},
      {"tr_TR", "tr_TR", niet_gezet, niet_gezet, "tr"},
      {"upper case", "EN", niet_gezet, niet_gezet, "en"},
      {"other language", "de_DE", "en", register_tr, "nl"},
      {"empty LANG stops the search", "", "en:nl", register_tr, "nl"},
      {"LANGUAGE when LANG unset", niet_gezet, "en:nl", register_tr, "en"},
      {"one character", "e", niet_gezet, niet_gezet, "nl"},
      {"LANG not UTF-8 falls through", std::string("\xFF\xFE"), "tr", niet_gezet, "tr"},
      {"registry when both unset", niet_gezet, niet_gezet, register_tr, "tr"},
      {"registry prints nothing", niet_gezet, niet_gezet, std::string(), "nl"},
      {"registry output not UTF-8", niet_gezet, niet_gezet, std::string("\xFF en-GB"), "en"},
      {"no sources at all", niet_gezet, niet_gezet, niet_gezet, "nl"},
      {"C locale", "C.UTF-8", niet_gezet, niet_gezet, "nl"},
  };
  for (const auto& g : gevallen) {
    int vragen = 0;
    Taalbronnen bronnen{g.lang, g.language, [&]() -> std::optional<std::string> {
                          ++vragen;
                          return g.register_uitvoer;
                        }};
    EXPECT_EQ(bepaal_taalcode(bronnen), g.verwacht) << g.naam;
    // The locale query starts a process: it is only made when neither variable answers.
    const bool variabele_antwoordt = (g.lang && std::string_view(*g.lang) != "\xFF\xFE") || g.language;
    EXPECT_EQ(vragen, variabele_antwoordt ? 0 : 1) << g.naam;
  }
}

TEST(Taal, RegistryQueryIsOneArgument) {
  const Opdracht opdracht = landinstelling_opdracht();
  EXPECT_EQ(opdracht.programma, "cmd");
  ASSERT_EQ(opdracht.argumenten.size(), 2U);
  EXPECT_EQ(opdracht.argumenten[0], "/C");
  EXPECT_EQ(opdracht.argumenten[1], "reg query \"HKCU\\Control Panel\\International\" /v LocaleName");
  EXPECT_EQ(opdracht.argumenten[1].size(), 58U);
}

TEST(Taal, ProcessLanguageIsStable) {
  const std::string_view eerste = taalcode();
  EXPECT_EQ(taalcode(), eerste);
  EXPECT_EQ(&teksten(), &teksten_voor(eerste));
}
