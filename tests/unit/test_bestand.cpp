// Whole-file reading and the atomic replacement the window state is kept with.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/bestandstoegang.hpp"
#include "window/vensterstand.hpp"

namespace crewdesk {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- files

class BestandTest : public testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place and creates a folder no other test shares; on failure the
  // assertion stops the test before map_ is set.
  void SetUp() override {
    std::string sjabloon = (fs::temp_directory_path() / "vensterstand-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(sjabloon.data()), nullptr);
    map_ = sjabloon;
  }
  // The error_code form keeps teardown from throwing when removal fails.
  void TearDown() override {
    std::error_code fout;
    fs::remove_all(map_, fout);
  }

  static void schrijf(const fs::path& pad, const std::string& inhoud) {
    std::ofstream uit(pad, std::ios::binary);
    uit << inhoud;
  }

  // Sorted names of everything in the folder, so a test can assert that no temporary was left
  // beside the target.
  std::vector<std::string> namen() const {
    std::vector<std::string> gevonden;
    for (const auto& item : fs::directory_iterator(map_)) gevonden.push_back(item.path().filename().string());
    std::sort(gevonden.begin(), gevonden.end());
    return gevonden;
  }

  fs::path map_;
};

TEST_F(BestandTest, ReadsWholeFilesUpToTheCap) {
  const fs::path pad = map_ / "vensterstand.json";
  EXPECT_FALSE(lees_bestand(pad, 100).has_value());  // missing

  // Exactly 100 bytes including a NUL and 0xFF: a cap of 100 returns it unchanged, a cap of 99
  // refuses it rather than truncating, so the cap is inclusive.
  const std::string inhoud = std::string("a\0b\xFF", 4) + std::string(96, 'x');
  schrijf(pad, inhoud);
  EXPECT_EQ(lees_bestand(pad, 100), inhoud);
  EXPECT_FALSE(lees_bestand(pad, 99).has_value());

  schrijf(pad, "");
  // An empty file yields an empty string, not nullopt.
  EXPECT_EQ(lees_bestand(pad, 100), std::string());

  const std::string groot(100'000, 'y');  // larger than one read
  schrijf(pad, groot);
  EXPECT_EQ(lees_bestand(pad, groot.size()), groot);
  // One byte over the cap is refused even when the content spans several reads, so the total is
  // counted, not one read's size.
  EXPECT_FALSE(lees_bestand(pad, groot.size() - 1).has_value());
}

TEST_F(BestandTest, RefusesWhatIsNotARegularFileWithoutBlocking) {
  // A folder is refused; a FIFO with no writer would block a plain blocking open, so this test
  // hangs if the file kind is not checked before reading.
  EXPECT_FALSE(lees_bestand(map_, vensterstand_max_bytes).has_value());
  const fs::path pijp = map_ / "pijp";
  ASSERT_EQ(::mkfifo(pijp.c_str(), 0600), 0);
  EXPECT_FALSE(lees_bestand(pijp, vensterstand_max_bytes).has_value());
}

TEST_F(BestandTest, ReplaceCreatesAndReplacesWithAPrivateFileAndLeavesNoTemporary) {
  const fs::path pad = map_ / "vensterstand.json";
  ASSERT_TRUE(vervang_bestand_atomair(pad, "eerste"));
  EXPECT_EQ(lees_bestand(pad, 100), "eerste");

  ASSERT_TRUE(vervang_bestand_atomair(pad, "tweede, langer dan de eerste"));
  EXPECT_EQ(lees_bestand(pad, 100), "tweede, langer dan de eerste");
  // A shorter text after a longer one shows the old tail is not left behind.
  ASSERT_TRUE(vervang_bestand_atomair(pad, "kort"));
  EXPECT_EQ(lees_bestand(pad, 100), "kort");

  struct stat info {};
  ASSERT_EQ(::stat(pad.c_str(), &info), 0);
  // The replacement ends up owner-only (0600) whatever the umask, and only the target name remains
  // in the folder.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(namen(), std::vector<std::string>{"vensterstand.json"});
}

TEST_F(BestandTest, ReplaceFailsCleanlyWhenTheFolderIsMissing) {
  // With the parent folder missing, the call reports failure and creates nothing in map_.
  EXPECT_FALSE(vervang_bestand_atomair(map_ / "ontbreekt" / "vensterstand.json", "x"));
  EXPECT_TRUE(namen().empty());
}

TEST_F(BestandTest, ReplaceFailsCleanlyWhenTheTargetIsAFolder) {
  const fs::path pad = map_ / "vensterstand.json";
  fs::create_directory(pad);
  schrijf(pad / "binnen", "blijft");
  // A folder at the target path is not replaced: it and the file inside stay intact.
  EXPECT_FALSE(vervang_bestand_atomair(pad, "x"));
  EXPECT_TRUE(fs::is_directory(pad));
  EXPECT_EQ(lees_bestand(pad / "binnen", 100), "blijft");
  EXPECT_EQ(namen(), std::vector<std::string>{"vensterstand.json"});
}

TEST_F(BestandTest, AFailedWriteKeepsTheOldContent) {
  // A file-size limit makes the write fail half way, as a full disk would;
  // unlike permission bits it also holds for root. It is set in a child
  // process so that the test runner's own files are not affected.
  const fs::path pad = map_ / "vensterstand.json";
  const std::string oud = schrijf_vensterstand({200, 100, 1400, 900, false});
  schrijf(pad, oud);

  const pid_t kind = ::fork();
  ASSERT_GE(kind, 0);
  if (kind == 0) {
    // Ignoring SIGXFSZ turns a write past the 16-byte limit into an error instead of killing the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit grens{16, 16};
    // Exit codes: 2 if the limit cannot be set, 1 if the replacement claimed success, 0 if it
    // reported failure; _exit skips the runner's exit handlers in the child.
    if (::setrlimit(RLIMIT_FSIZE, &grens) != 0) ::_exit(2);
    ::_exit(vervang_bestand_atomair(pad, std::string(1000, 'n')) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(kind, &status, 0), kind);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the replacement should have reported failure";
  // The old content survives and the half-written temporary has been removed.
  EXPECT_EQ(lees_bestand(pad, vensterstand_max_bytes), oud);
  EXPECT_EQ(namen(), std::vector<std::string>{"vensterstand.json"});
}

TEST_F(BestandTest, ReplacesASymbolicLinkInsteadOfWritingThroughIt) {
  const fs::path elders = map_ / "elders";
  schrijf(elders, "onaangeroerd");
  const fs::path pad = map_ / "vensterstand.json";
  fs::create_symlink(elders, pad);
  // The link itself is replaced by a regular file, and the file it pointed to keeps its content.
  ASSERT_TRUE(vervang_bestand_atomair(pad, "nieuw"));
  EXPECT_FALSE(fs::is_symlink(pad));
  EXPECT_EQ(lees_bestand(pad, 100), "nieuw");
  EXPECT_EQ(lees_bestand(elders, 100), "onaangeroerd");
}

}  // namespace
}  // namespace crewdesk
