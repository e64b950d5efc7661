#include <gtest/gtest.h>

#include "common/unicode.hpp"

namespace u = crewdesk::unicode;

TEST(Unicode, ValidationRejectsIllFormedSequences) {
  struct Geval { std::string bytes; bool geldig; };
  const Geval gevallen[] = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9", true},              // é
      {"\xF0\x9F\x98\x80", true},      // emoji
      {"\xC0\xAF", false},             // overlong '/'
      {"\xE0\x80\xAF", false},         // overlong
      {"\xED\xA0\x80", false},         // surrogate
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"\xC3", false},                 // truncated
      {"\x80", false},                 // lone continuation
      {std::string("a\0b", 3), true},  // NUL is a character
  };
  for (const auto& g : gevallen) EXPECT_EQ(u::is_valid_utf8(g.bytes), g.geldig) << testing::PrintToString(g.bytes);
}

TEST(Unicode, LossyConversionReplacesMaximalSubparts) {
  EXPECT_EQ(u::to_utf8_lossy("ok"), "ok");
  EXPECT_EQ(u::to_utf8_lossy("a\xFFz"), "a\xEF\xBF\xBDz");
  // A truncated three-byte sequence is one replacement, not two.
  EXPECT_EQ(u::to_utf8_lossy("\xE2\x82z"), "\xEF\xBF\xBDz");
  // A surrogate lead is replaced byte by byte after the lead.
  EXPECT_EQ(u::to_utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_TRUE(u::is_valid_utf8(u::to_utf8_lossy("\xF0\x9F\x98")));
}

TEST(Unicode, TrimUsesUnicodeWhiteSpace) {
  EXPECT_EQ(u::trim("  Rooster  "), "Rooster");
  EXPECT_EQ(u::trim("\u00a0\u3000Rooster\u2029\t"), "Rooster");
  EXPECT_EQ(u::trim("\u200bRooster"), "\u200bRooster");  // zero-width space is not white space
  EXPECT_EQ(u::trim(" \n "), "");
  EXPECT_EQ(u::trim("a b"), "a b");
}

TEST(Unicode, SplitAndBoundaries) {
  const auto woorden = u::split_white_space("\r\n    LocaleName    REG_SZ    tr-TR\r\n\r\n");
  ASSERT_EQ(woorden.size(), 3U);
  EXPECT_EQ(woorden.back(), "tr-TR");
  EXPECT_TRUE(u::split_white_space(" \u2003 ").empty());
  const std::string tekst = "a\u00e9b";  // a, é (2 bytes), b
  EXPECT_EQ(u::floor_boundary(tekst, 2), 1U);
  EXPECT_EQ(u::floor_boundary(tekst, 3), 3U);
  EXPECT_EQ(u::floor_boundary(tekst, 99), tekst.size());
}
