#include <gtest/gtest.h>

#include <string_view>

#include "common/vensterkenmerken.hpp"

using namespace crewdesk;

TEST(KenmerkenGevenPositie, ReadsTheFeaturesAsTheEngineDoes) {
  struct Geval {
    std::string_view kenmerken;
    bool positie;
  };
  const Geval gevallen[] = {
      {"", false},
      {"width=400,height=300", false},
      {"left=0,top=0,width=400,height=300", true},
      {"left=0", true},
      {"top=0", true},
      {"screenX=0,screenY=0", true},
      {"SCREENY=5", true},
      {"  Left = 0 , width=400", true},  // white space around names and '='
      {"left", true},                    // a name without a value still names it
      {"width=400 top=0", true},         // white space also separates features
      {"width=left,height=top", false},  // values, not names
      {"width = top", false},
      {"lefty=0,topmost=1,x=0,y=0", false},
      {"popup,noopener", false},
      {",,==left==5", true},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(kenmerken_geven_positie(g.kenmerken), g.positie) << g.kenmerken;
  }
}
