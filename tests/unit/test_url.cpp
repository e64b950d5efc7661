#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "common/url.hpp"

using crewdesk::parse_url;

namespace {

constexpr const char* kFails = nullptr;
constexpr const char* kNoHost = "<no host>";

struct Geval {
  std::string input;
  const char* href;  // kFails: not a URL
  const char* host;  // kNoHost: the URL has no host; nullptr: not checked
};

void check(const Geval& g) {
  const auto url = parse_url(g.input);
  SCOPED_TRACE(testing::PrintToString(g.input));
  if (g.href == kFails) {
    EXPECT_FALSE(url.has_value()) << "parsed as " << url->href;
    return;
  }
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->href, g.href);
  if (g.host == nullptr) return;
  if (std::string_view(g.host) == kNoHost) {
    EXPECT_FALSE(url->host.has_value()) << *url->host;
  } else {
    ASSERT_TRUE(url->host.has_value());
    EXPECT_EQ(*url->host, g.host);
  }
}

}  // namespace

TEST(Url, AuthorityCannotBeFooledByUserInformation) {
  const Geval gevallen[] = {
      // Everything before the last '@' is user information.
      {"https://crewdesk.test@evil.example/", "https://crewdesk.test@evil.example/", "evil.example"},
      {"https://crewdesk.test:443@evil.example/", "https://crewdesk.test:443@evil.example/", "evil.example"},
      {"https://a@crewdesk.test@evil.example/", "https://a%40crewdesk.test@evil.example/", "evil.example"},
      {"http://a:b@c:d@h/", "http://a:b%40c%3Ad@h/", "h"},
      {"http://@@h/", "http://%40@h/", "h"},
      // A backslash ends the authority of a special URL: the rest is path.
      {"https://evil.example\\@crewdesk.test", "https://evil.example/@crewdesk.test", "evil.example"},
      {"https://crewdesk.test\\.evil.example/", "https://crewdesk.test/.evil.example/", "crewdesk.test"},
      // ... but not of a non-special one: there it is user information.
      {"foo://evil.example\\@crewdesk.test/", "foo://evil.example%5C@crewdesk.test/", "crewdesk.test"},
      {"https://crewdesk.test#@evil.example/", "https://crewdesk.test/#@evil.example/", "crewdesk.test"},
      {"https://crewdesk.test?@evil.example/", "https://crewdesk.test/?@evil.example/", "crewdesk.test"},
      // Empty credentials disappear; an empty host after '@' is no URL.
      {"http://user:@h/", "http://user@h/", "h"},
      {"http://:@h/", "http://h/", "h"},
      {"https://@/", kFails, nullptr},
      {"https://user@", kFails, nullptr},
  };
  for (const auto& g : gevallen) check(g);
}

TEST(Url, SchemesAndSlashes) {
  const Geval gevallen[] = {
      {"HTTPS://CREWDESK.TEST", "https://crewdesk.test/", "crewdesk.test"},
      {"https:crewdesk.test/x", "https://crewdesk.test/x", "crewdesk.test"},
      {"https:\\\\\\/crewdesk.test\\a\\b", "https://crewdesk.test/a/b", "crewdesk.test"},
      {"https:///crewdesk.test", "https://crewdesk.test/", "crewdesk.test"},
      {"wss://h:443/", "wss://h/", "h"},
      {"ftp://h:21/", "ftp://h/", "h"},
      {"ws://h:443/", "ws://h:443/", "h"},
      {"web+demo:/.//not-a-host/", "web+demo:/.//not-a-host/", kNoHost},
      {"foo:/bar", "foo:/bar", kNoHost},
      {"foo://", "foo://", ""},
      {"a:", "a:", kNoHost},
      {"a+b-c.d:x", "a+b-c.d:x", kNoHost},
      {"mailto:Team@Example.com?subject=Hi there", "mailto:Team@Example.com?subject=Hi%20there", kNoHost},
      {"about:blank", "about:blank", kNoHost},
      // No scheme, a scheme that does not start with a letter, no colon.
      {"//crewdesk.test/", kFails, nullptr},
      {"/relative", kFails, nullptr},
      {"1http://h/", kFails, nullptr},
      {"ht_tp://h/", kFails, nullptr},
      {"crewdesk.test", kFails, nullptr},
      {"", kFails, nullptr},
      {"https://", kFails, nullptr},
      {"https:", kFails, nullptr},
  };
  for (const auto& g : gevallen) check(g);
}

TEST(Url, ControlCharactersAndWhiteSpace) {
  const Geval gevallen[] = {
      // Leading and trailing C0 controls and spaces go; tabs and newlines
      // anywhere are dropped, also inside the host.
      {"https://h/\x7f", "https://h/%7F", "h"},  // DEL is no C0 control: not trimmed
      {std::string("\x01 https://crewdesk.test/ \x00", 25), "https://crewdesk.test/", "crewdesk.test"},
      {"ht\ttps://crew\ndesk.te\rst/", "https://crewdesk.test/", "crewdesk.test"},
      {"https://crewdesk.test\n.evil.example/", "https://crewdesk.test.evil.example/", "crewdesk.test.evil.example"},
      // Spaces and other controls inside a host are not allowed.
      {"https://crewdesk.test .evil/", kFails, nullptr},
      {"https://crewdesk.test\x01/", kFails, nullptr},
      {std::string("https://crewdesk.test\0.evil/", 28), kFails, nullptr},
      {"https://crewdesk.test%00.evil/", kFails, nullptr},
      {"https://crewdesk.test%20/", kFails, nullptr},
      {"https://crewdesk.test\x7f/", kFails, nullptr},
      {"foo://ho st/", kFails, nullptr},
      // Elsewhere they are percent-encoded.
      {"https://h/a b\x01?c d\x01'#e f\x01`", "https://h/a%20b%01?c%20d%01%27#e%20f%01%60", "h"},
      {"foo://h/a b?c'd", "foo://h/a%20b?c'd", "h"},
      {"javascript:alert(1) ?x", "javascript:alert(1)%20?x", kNoHost},
      {"javascript:a b\x01" "c", "javascript:a b%01c", kNoHost},
  };
  for (const auto& g : gevallen) check(g);
}

TEST(Url, DomainsAreDecodedMappedAndLowerCased) {
  const Geval gevallen[] = {
      {"https://CREWDESK.TEST./", "https://crewdesk.test./", "crewdesk.test."},
      {"https://%63rewdesk.test/", "https://crewdesk.test/", "crewdesk.test"},
      {"https://%43REWDESK.test/", "https://crewdesk.test/", "crewdesk.test"},
      // Full-width letters and the ideographic full stop map to ASCII.
      {"https://\uff43\uff52\uff45\uff57\uff44\uff45\uff53\uff4b.test/", "https://crewdesk.test/", "crewdesk.test"},
      {"https://crewdesk\u3002test/", "https://crewdesk.test/", "crewdesk.test"},
      // A Cyrillic look-alike letter is a different, punycoded name.
      {"https://cr\u0435wdesk.test/", "https://xn--crwdesk-8gg.test/", "xn--crwdesk-8gg.test"},
      {"https://cr%D0%B5wdesk.test/", "https://xn--crwdesk-8gg.test/", "xn--crwdesk-8gg.test"},
      {"http://Fa\u00df.de/", "http://xn--fa-hia.de/", "xn--fa-hia.de"},
      {"http://\u00dc.example/", "http://xn--tda.example/", "xn--tda.example"},
      // Names that IDNA2008 refuses but the URL Standard (UTS #46) accepts.
      {"https://\u2603.example/", "https://xn--n3h.example/", "xn--n3h.example"},
      {"https://xn--n3h.example/", "https://xn--n3h.example/", "xn--n3h.example"},
      {"https://\u2665.crewdesk.test/", "https://xn--g6h.crewdesk.test/", "xn--g6h.crewdesk.test"},
      // Labels in ASCII-compatible form must be valid.
      {"http://XN--TDA.example/", "http://xn--tda.example/", "xn--tda.example"},
      {"http://xn--a.example/", kFails, nullptr},
      {"http://xn--.example/", kFails, nullptr},
      {"http://xn--abc-.example/", kFails, nullptr},
      {"http://xn--u-ccb.example/", kFails, nullptr},  // not in normal form
      // Full-width punctuation that maps to a forbidden code point.
      {"https://crewdesk.test\uff0fevil/", kFails, nullptr},
      {"https://a\uff1a80/", kFails, nullptr},
      // Bad escapes, decoded bytes that are not UTF-8, a zero-width joiner.
      {"http://%zz/", kFails, nullptr},
      {"http://%25/", kFails, nullptr},
      {"http://%ff.example/", kFails, nullptr},
      {"http://a\u200db.example/", kFails, nullptr},
      {"http://a_b.example/", "http://a_b.example/", "a_b.example"},
      {"http://./", "http://./", "."},
      {"http://../", "http://../", ".."},
      {"file://LOCALHOST/a", "file:///a", ""},
  };
  for (const auto& g : gevallen) check(g);
}

TEST(Url, Ipv4InEveryNotation) {
  const Geval gevallen[] = {
      {"http://127.0.0.1/", "http://127.0.0.1/", "127.0.0.1"},
      {"http://0x7f.1/", "http://127.0.0.1/", "127.0.0.1"},
      {"http://0X7F.000.00.01/", "http://127.0.0.1/", "127.0.0.1"},
      {"http://2130706433/", "http://127.0.0.1/", "127.0.0.1"},
      {"http://017700000001/", "http://127.0.0.1/", "127.0.0.1"},
      {"http://192.168.257/", "http://192.168.1.1/", "192.168.1.1"},
      {"http://4294967295/", "http://255.255.255.255/", "255.255.255.255"},
      {"http://0/", "http://0.0.0.0/", "0.0.0.0"},
      {"http://0x/", "http://0.0.0.0/", "0.0.0.0"},
      {"http://1.2.3.4./", "http://1.2.3.4/", "1.2.3.4"},
      {"http://\uff11\uff12\uff17.0.0.1/", "http://127.0.0.1/", "127.0.0.1"},
      {"http://%31%32%37.0.0.1/", "http://127.0.0.1/", "127.0.0.1"},
      {"http://4294967296/", kFails, nullptr},
      {"http://999999999999999999999999999999/", kFails, nullptr},
      {"http://0x100.1/", kFails, nullptr},
      {"http://256.0.0.1/", kFails, nullptr},
      {"http://1.2.3.4.5/", kFails, nullptr},
      {"http://1..2/", kFails, nullptr},
      {"http://1.2.3.09/", kFails, nullptr},
      {"http://foo.0x/", kFails, nullptr},
      {"http://foo.09/", kFails, nullptr},
      // Not ending in a number: an ordinary domain.
      {"http://1.2.3.4x/", "http://1.2.3.4x/", "1.2.3.4x"},
      {"http://0x7f.example/", "http://0x7f.example/", "0x7f.example"},
      // Non-special schemes have opaque hosts.
      {"foo://0x7f.1/", "foo://0x7f.1/", "0x7f.1"},
  };
  for (const auto& g : gevallen) check(g);
}

TEST(Url, Ipv6ParsedAndCompressed) {
  const Geval gevallen[] = {
      {"http://[::1]/", "http://[::1]/", "[::1]"},
      {"http://[0:0:0:0:0:0:0:0]/", "http://[::]/", "[::]"},
      {"http://[1:0:0:2::3:0]/", "http://[1::2:0:0:3:0]/", "[1::2:0:0:3:0]"},
      {"http://[1:0:0:0:2:0:0:3]/", "http://[1::2:0:0:3]/", "[1::2:0:0:3]"},
      {"http://[1:0:2:3:4:5:6:7]/", "http://[1:0:2:3:4:5:6:7]/", "[1:0:2:3:4:5:6:7]"},
      {"http://[ABCD:0DB8::0001]:8080/", "http://[abcd:db8::1]:8080/", "[abcd:db8::1]"},
      {"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/", "[::ffff:c0a8:1]"},
      {"foo://[::1]/", "foo://[::1]/", "[::1]"},
      {"http://[1::2::3]/", kFails, nullptr},
      {"http://[1:2:3:4:5:6:7:8:9]/", kFails, nullptr},
      {"http://[1:2:3:4:5:6:7]/", kFails, nullptr},
      {"http://[12345::]/", kFails, nullptr},
      {"http://[::1.2.3.4x]/", kFails, nullptr},
      {"http://[::1.2.3.]/", kFails, nullptr},
      {"http://[::01.2.3.4]/", kFails, nullptr},
      {"http://[::256.2.3.4]/", kFails, nullptr},
      {"http://[1:2:3:4:5:6:7:1.2.3.4]/", kFails, nullptr},
      {"http://[::1/", kFails, nullptr},
      {"http://[]/", kFails, nullptr},
      {"http://[/", kFails, nullptr},
      {"http://::1/", kFails, nullptr},
      {"http://[%3A%3A1]/", kFails, nullptr},
  };
  for (const auto& g : gevallen) check(g);
}

TEST(Url, Ports) {
  const Geval gevallen[] = {
      {"https://crewdesk.test:8443/x", "https://crewdesk.test:8443/x", "crewdesk.test"},
      {"https://crewdesk.test:443/", "https://crewdesk.test/", "crewdesk.test"},
      {"https://crewdesk.test:00000000000000000443/", "https://crewdesk.test/", "crewdesk.test"},
      {"http://h:80/", "http://h/", "h"},
      {"http://h:443/", "http://h:443/", "h"},
      {"http://h:/", "http://h/", "h"},
      {"http://h:0/", "http://h:0/", "h"},
      {"http://h:65535/", "http://h:65535/", "h"},
      {"foo://h:80/", "foo://h:80/", "h"},
      {"http://h:65536/", kFails, nullptr},
      {"http://h:99999999999999999999999/", kFails, nullptr},
      {"http://h:8o/", kFails, nullptr},
      {"http://h:-1/", kFails, nullptr},
      {"http://h:1 /", kFails, nullptr},
      {"http://:80/", kFails, nullptr},
  };
  for (const auto& g : gevallen) check(g);
  EXPECT_EQ(parse_url("https://crewdesk.test:8443/")->port, 8443);
  EXPECT_FALSE(parse_url("https://crewdesk.test:443/")->port.has_value());
}

TEST(Url, PathsQueriesAndFragments) {
  const Geval gevallen[] = {
      {"http://h/a/./b/../c", "http://h/a/c", "h"},
      {"http://h/a/%2e/b/%2E%2e/c/.%2E", "http://h/a/", "h"},
      {"http://h/../../..", "http://h/", "h"},
      {"http://h/a/..?q", "http://h/?q", "h"},
      {"http://h/download/%2e%2e/admin", "http://h/admin", "h"},
      {"http://h/foo/%2e%2", "http://h/foo/%2e%2", "h"},
      {"http://h/\u00e9^{}", "http://h/%C3%A9%5E%7B%7D", "h"},
      {"http://h/?\u00e9\"'#\u00e9\"", "http://h/?%C3%A9%22%27#%C3%A9%22", "h"},
      {"http://h/a\\b?c\\d", "http://h/a/b?c\\d", "h"},
      {"http://h#", "http://h/#", "h"},
      {"http://h?", "http://h/?", "h"},
      {"foo://h", "foo://h", "h"},
      {"foo://h/a/../b", "foo://h/b", "h"},
      {"sc:\\../", "sc:\\../", kNoHost},
      {"file:///C|/x/../..", "file:///C:/", ""},
      {"file://C:/x", "file:///C:/x", ""},
      {"file:c:\\foo\\bar.html", "file:///c:/foo/bar.html", ""},
      {"file://example.net/C:/", "file://example.net/C:/", "example.net"},
      {"file:", "file:///", ""},
  };
  for (const auto& g : gevallen) check(g);

  const auto url = parse_url("https://crewdesk.test/a%2Fb/Download?Client_ID=x#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->path, "/a%2Fb/Download");
  EXPECT_EQ(url->query, "Client_ID=x");
  EXPECT_EQ(url->fragment, "frag");
  EXPECT_FALSE(parse_url("https://h/")->query.has_value());
  EXPECT_EQ(parse_url("https://h/?")->query, "");
}

TEST(Url, SpecialSchemes) {
  EXPECT_TRUE(parse_url("https://h/")->is_special());
  EXPECT_TRUE(parse_url("file:///x")->is_special());
  EXPECT_FALSE(parse_url("mailto:a@b")->is_special());
  EXPECT_FALSE(parse_url("httpx://h/")->is_special());
}

TEST(Url, InputThatIsNotUtf8IsNoUrl) {
  EXPECT_FALSE(parse_url("https://crewdesk.test/\xff"));
  EXPECT_FALSE(parse_url("https://crew\xc3" "desk.test/"));
  EXPECT_FALSE(parse_url("https://h/\xed\xa0\x80"));  // an encoded surrogate
  EXPECT_FALSE(parse_url("https://h/\xc0\xaf"));      // an overlong '/'
}

TEST(Url, LargeInput) {
  const std::string long_path = "https://crewdesk.test/" + std::string(64 * 1024, 'a');
  const auto url = parse_url(long_path);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href, long_path);

  const auto long_host = parse_url("https://" + std::string(64 * 1024, 'a') + ".test/");
  ASSERT_TRUE(long_host);
  EXPECT_EQ(long_host->host->size(), 64U * 1024U + 5U);

  std::string dots = "https://h";
  for (int i = 0; i < 16 * 1024; ++i) dots += "/..";
  EXPECT_EQ(parse_url(dots)->href, "https://h/");

  // International names that long are refused rather than mangled.
  EXPECT_FALSE(parse_url("https://" + std::string(64 * 1024, 'a') + "\u00e9.test/"));
  EXPECT_FALSE(parse_url("https://[" + std::string(64 * 1024, ':') + "]/"));
  EXPECT_FALSE(parse_url(std::string(64 * 1024, 'a')));
}

// Any bytes: no crash, and whatever parses serialises to ASCII and parses
// again to the same URL.
TEST(Url, ArbitraryBytesNeverBreakTheParser) {
  const std::string alphabet = std::string("htpsfile:/\\@[].%0123456789abcdefxX?#: \t\n\x01\x7f") +
                               std::string("\0", 1) + "\xc3\xa9\xff\xe2\x80\xae\xef\xbc\x8e\xd0\xb5";
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 40);
  const char* prefixes[] = {"", "https://", "http://h", "foo://", "file:", "x:"};
  int parsed = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string input = prefixes[static_cast<std::size_t>(i) % std::size(prefixes)];
    for (int n = length(random); n > 0; --n) input += alphabet[pick(random)];
    const auto url = parse_url(input);
    if (!url) continue;
    ++parsed;
    SCOPED_TRACE(testing::PrintToString(input));
    for (const char ch : url->href) ASSERT_LT(static_cast<unsigned char>(ch), 0x80U);
    const auto again = parse_url(url->href);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->href, url->href);
    EXPECT_EQ(again->host, url->host);
  }
  EXPECT_GT(parsed, 1000);  // the generator reaches the parser's inner states
}
