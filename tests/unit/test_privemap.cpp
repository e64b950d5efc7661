// Where a downloaded installer may be written: only into a base folder of the
// user's own that nobody else can write into.
#include "update/privemap.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tijdelijke_map.hpp"

namespace fs = std::filesystem;
using crewdesk::geschikte_basis;
using crewdesk::maak_privemap;

namespace {

class Privemap : public testing::Test {
 protected:
  fs::path map(const std::string& naam, mode_t modus) {
    const fs::path pad = map_ / naam;
    EXPECT_EQ(::mkdir(pad.c_str(), 0700), 0);
    EXPECT_EQ(::chmod(pad.c_str(), modus), 0);
    return pad;
  }

  crewdesk::test_double::TijdelijkeMap tijdelijk_;
  const fs::path& map_ = tijdelijk_.pad();
};

TEST_F(Privemap, OnlyAFolderNobodyElseCanWriteIsABase) {
  struct Geval {
    const char* naam;
    mode_t modus;
    bool geschikt;
  };
  for (const Geval& g : {Geval{"eigen", 0700, true}, Geval{"leesbaar", 0755, true},
                         Geval{"groep-schrijft", 0770, false}, Geval{"iedereen-schrijft", 0777, false},
                         Geval{"zoals-tmp", 01777, false}}) {
    EXPECT_EQ(geschikte_basis(map(g.naam, g.modus)), g.geschikt) << g.naam;
  }
  EXPECT_FALSE(geschikte_basis(map_ / "ontbreekt"));
  const fs::path bestand = map_ / "bestand";
  ::close(::creat(bestand.c_str(), 0600));
  EXPECT_FALSE(geschikte_basis(bestand));
}

TEST_F(Privemap, AFolderOfAnotherUserIsNoBase) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
  const fs::path van_ander = map("van-ander", 0700);
  ASSERT_EQ(::chown(van_ander.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(geschikte_basis(van_ander));
}

TEST_F(Privemap, TheFirstSuitableBaseTakesTheFolder) {
  const fs::path open = map("open", 0777);
  const fs::path eigen = map("eigen", 0700);
  const auto gemaakt = maak_privemap({map_ / "cache" / "updates", open, eigen});
  // The first candidate is made (as a cache folder would be), and used.
  ASSERT_TRUE(gemaakt);
  EXPECT_EQ(gemaakt->parent_path(), map_ / "cache" / "updates");
  struct stat st {};
  ASSERT_EQ(::stat(gemaakt->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  const auto zonder_eerste = maak_privemap({open, eigen});
  ASSERT_TRUE(zonder_eerste);
  EXPECT_EQ(zonder_eerste->parent_path(), eigen);
  EXPECT_FALSE(maak_privemap({open}));
  EXPECT_FALSE(maak_privemap({}));
}

}  // namespace
