// The desktop's facilities: notifications, folders, starting a program that
// outlives this one, and which addresses go out to the desktop's handlers.
#include <fstream>
#include <iterator>

#include "contract.hpp"

namespace crewdesk::contract {

namespace {

// One argument as the Windows C runtime reads it back from a command line:
// quoted when it holds white space or quotes (or is empty), with the
// backslashes before a quote, and before the closing quote, doubled.
std::string windows_argument(const std::string& a) {
  // An argument without white space or quotes goes as it is; an empty one is always quoted, or it
  // would vanish.
  if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) return a;
  std::string uit = "\"";
  // Each pass counts a run of backslashes, then handles the character after them; for a\"b the
  // backslash before the quote becomes three, giving "a\\\"b".
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < a.size() && a[i] == '\\') {
      ++i;
      ++backslashes;
    }
    if (i == a.size()) {
      uit.append(backslashes * 2, '\\');
      break;
    }
    if (a[i] == '"') {
      uit.append(backslashes * 2 + 1, '\\');
    } else {
      // Backslashes not before a quote are literal to the C runtime and are kept as they are.
      uit.append(backslashes, '\\');
    }
    uit.push_back(a[i]);
  }
  uit.push_back('"');
  return uit;
}

std::string windows_opdrachtregel(const std::vector<std::string>& argumenten) {
  std::string regel;
  for (const auto& a : argumenten) {
    if (!regel.empty()) regel.push_back(' ');
    regel += windows_argument(a);
  }
  return regel;
}

// Every argument ends in a NUL, so any text after the last NUL is dropped and an empty file gives
// no arguments; nullopt only when the file cannot be opened, which lets the caller poll.
std::optional<std::vector<std::string>> lees_argumenten(const std::filesystem::path& pad) {
  std::ifstream f(pad, std::ios::binary);
  if (!f) return std::nullopt;
  const std::string inhoud{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  std::vector<std::string> uit;
  std::size_t begin = 0;
  for (std::size_t nul = inhoud.find('\0'); nul != std::string::npos; nul = inhoud.find('\0', begin)) {
    uit.push_back(inhoud.substr(begin, nul - begin));
    begin = nul + 1;
  }
  return uit;
}

// Copies the bytes into a std::string, which works whether u8string yields std::string or
// std::u8string.
std::string als_utf8(const std::filesystem::path& pad) {
  const auto tekst = pad.u8string();
  return {tekst.begin(), tekst.end()};
}

}  // namespace

TEST_P(Contract, ANotificationIsShown) {
  draai([&](Regie& r) {
    r.doe([&](platform::Platform& p) {
      // Title and body carry non-ASCII, a newline, an ampersand and angle brackets.
      EXPECT_TRUE(p.toon_melding("Crewdesk — melding ✓", "Een tekst\nop twee regels & <tekens>"));
    });
  });
}

TEST_P(Contract, TheFoldersAreAbsolute) {
  draai([&](Regie& r) {
    r.doe([&](platform::Platform& p) {
      const auto configuratie = p.configuratiemap();
      const auto downloads = p.downloadmap();
      ASSERT_TRUE(configuratie.has_value());
      ASSERT_TRUE(downloads.has_value());
      EXPECT_TRUE(configuratie->is_absolute()) << configuratie->string();
      EXPECT_TRUE(downloads->is_absolute()) << downloads->string();
    });
  });
}

TEST_P(Contract, ADetachedStartPassesEveryArgumentExactly) {
  // Named after a unique app id so concurrent runs do not share the output file.
  const auto uit = std::filesystem::temp_directory_path() / (uniek_app_id() + "-argv");
  // Covers spaces, an empty argument, both quote kinds, a trailing backslash, backslash before a
  // quote, non-ASCII and shell metacharacters.
  const std::vector<std::string> gegeven{
      "gewoon",
      "met spatie",
      "",
      "\"dubbele\" en 'enkele' aanhalingstekens",
      "eindigt op \\",
      "a\\\"b",
      "naïef — ünïcode ✓ 日本語",
      "--optie=a b",
      "$HOME `x` ; | & * ?",
  };
  // The writer takes its output path first and writes only the arguments after it.
  std::vector<std::string> argumenten{als_utf8(uit)};
  argumenten.insert(argumenten.end(), gegeven.begin(), gegeven.end());
  // The program, its argument vector, and a command line already quoted for the Windows runtime,
  // so each backend can use what it needs.
  const platform::Startopdracht opdracht{backend().argv_schrijver, argumenten, windows_opdrachtregel(argumenten)};
  const platform::Startopdracht ontbrekend{backend().argv_schrijver.parent_path() / "bestaat-niet", {"x"}, "x"};

  draai([&](Regie& r) {
    r.doe([&](platform::Platform& p) {
      EXPECT_TRUE(p.start_losgekoppeld(opdracht));
      EXPECT_FALSE(p.start_losgekoppeld(ontbrekend)) << "a program that does not exist";
    });
  });

  // Backends that record starts instead of running them are checked against the full argv, program
  // path first.
  if (backend().opgenomen_start) {
    std::vector<std::string> verwacht{backend().argv_schrijver.string()};
    verwacht.insert(verwacht.end(), argumenten.begin(), argumenten.end());
    EXPECT_EQ(backend().opgenomen_start(p()), verwacht);
    return;
  }
  // The program outlives the loop: wait for its file after the loop has ended.
  std::optional<std::vector<std::string>> aangekomen;
  // Polls up to 2000 times 10 ms; since the writer renames its file into place only when whole,
  // the first successful read is complete.
  for (int i = 0; i < 2000 && !aangekomen; ++i) {
    aangekomen = lees_argumenten(uit);
    if (!aangekomen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::error_code weg;
  std::filesystem::remove(uit, weg);
  ASSERT_TRUE(aangekomen.has_value()) << "the started program never wrote " << uit.string();
  // Compared with gegeven, not argumenten, because the writer skips its output path.
  EXPECT_EQ(*aangekomen, gegeven);
}

TEST_P(Contract, OnlyWebMailAndPhoneAddressesGoOutToTheDesktop) {
  draai([&](Regie& r) {
    r.doe([&](platform::Platform& p) {
      // Local files, script and data schemes in any case, the app's own scheme, bare paths, FTP
      // and the empty string are all refused.
      for (const char* url : {"file:///etc/passwd", "FILE:///tmp/x", "javascript:alert(1)", "JavaScript:alert(1)",
                              "data:text/html,<b>x</b>", "crewdesk://localhost/index.html", "/etc/passwd",
                              "ftp://example.test/x", "", "vbscript:msgbox(1)"}) {
        EXPECT_FALSE(p.open_url(url)) << url;
      }
    });
  });
}

}  // namespace crewdesk::contract
