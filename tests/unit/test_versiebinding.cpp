#include "update/versiebinding.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace crewdesk {
namespace {

TEST(Versiebinding, TheSignedCommentMustNameTheVersionTheFeedOffers) {
  using enum Versiebinding;
  struct Geval {
    std::string_view commentaar;
    std::string_view feedversie;
    Versiebinding verwacht;
  };
  for (const Geval& g : {
           // What the publisher's tool writes.
           Geval{"version:1.4.2 file:crewdesk-1.4.2-linux-x86_64.run", "1.4.2", gelijk},
           Geval{"timestamp:1765972800\tfile:crewdesk.run\tversion:1.4.2\thashed", "1.4.2", gelijk},
           Geval{"version:1.4.2", "v1.4.2", gelijk},            // the feed's leading v
           Geval{"version:v1.4.2", "1.4.2", gelijk},
           Geval{"version:1.5.0-beta.1+7", "1.5.0-beta.1+7", gelijk},
           Geval{"version:1.4.2 version:1.4.2", "1.4.2", gelijk},
           // A genuine old installer offered as something else.
           Geval{"version:1.4.0 file:crewdesk-1.4.0-linux-x86_64.run", "9.9.9", andere_versie},
           Geval{"version:1.4.2", "1.4.3", andere_versie},
           Geval{"version:1.4.2", "1.4.2+7", andere_versie},
           Geval{"version:1.4.2+7", "1.4.2", andere_versie},
           Geval{"version:1.4.2-rc.1", "1.4.2", andere_versie},
           Geval{"version:1.4.2 version:1.4.0", "1.4.2", andere_versie},  // every named version counts
           Geval{"version:1.4.0 version:1.4.2", "1.4.2", andere_versie},
           // Comments that name no version bind nothing.
           Geval{"", "1.4.2", geen_versie},
           Geval{"timestamp:1765972800\tfile:crewdesk.run\thashed", "1.4.2", geen_versie},
           Geval{"crewdesk 1.4.0 installer", "9.9.9", geen_versie},
           Geval{"oldversion:1.4.0 version-1.4.0 Version:1.4.0", "9.9.9", geen_versie},
           // A version that cannot be read binds nothing it could be checked
           // against: refused.
           Geval{"version:", "1.4.2", onleesbaar},
           Geval{"version:1.4", "1.4.2", onleesbaar},
           Geval{"version:1.4.2,", "1.4.2", onleesbaar},
           Geval{"version:1.4.2 version:latest", "1.4.2", onleesbaar},
           Geval{"version:1.4.2", "nine", onleesbaar},
       }) {
    EXPECT_EQ(toets_versiebinding(g.commentaar, g.feedversie), g.verwacht)
        << "comment '" << g.commentaar << "', feed " << g.feedversie;
  }
}

}  // namespace
}  // namespace crewdesk
