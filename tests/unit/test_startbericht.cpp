// The forwarded start: what a second start sends the running instance, and
// the reader's strictness about anything else arriving on that socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/startbericht.hpp"

using namespace crewdesk;

TEST(Startbericht, WhatIsWrittenReadsBackTheSame) {
  const std::vector<Startbericht> berichten{
      {"/home/ayse", {}},
      {"/home/ayse/Bureaublad", {"--iets", "twee woorden", "\xC3\xBCml\xC3\xA4ut", "\"quoted\"\\", "line\nbreak"}},
      {"", {""}},
  };
  for (const auto& bericht : berichten) {
    const auto tekst = schrijf_startbericht(bericht);
    ASSERT_TRUE(tekst) << bericht.map;
    EXPECT_EQ(tekst->back(), '\n');
    EXPECT_EQ(lees_startbericht(*tekst), bericht) << *tekst;
  }
}

TEST(Startbericht, AStartThatCannotBeSentIsNotWritten) {
  EXPECT_FALSE(schrijf_startbericht({"/home/\xFF", {}}));  // not UTF-8
  EXPECT_FALSE(schrijf_startbericht({"/", std::vector<std::string>(startbericht_max_argumenten + 1, "a")}));
  EXPECT_FALSE(schrijf_startbericht({"/", {std::string(startbericht_max_bytes, 'a')}}));
  EXPECT_FALSE(schrijf_startbericht({std::string("/a\0b", 4), {}}));
}

TEST(Startbericht, AnythingButOneWellFormedMessageIsRefused) {
  const std::string groot(startbericht_max_bytes, ' ');
  const std::vector<std::string> fout{
      "",
      "\n",
      "{\"map\":\"/\",\"argumenten\":[]}",                     // no line end
      "{\"map\":\"/\",\"argumenten\":[]}\n{\"map\":\"/\",\"argumenten\":[]}\n",  // two messages
      "[\"/\",[]]\n",
      "{\"map\":\"/\"}\n",
      "{\"argumenten\":[]}\n",
      "{\"map\":\"/\",\"argumenten\":[],\"extra\":1}\n",
      "{\"map\":1,\"argumenten\":[]}\n",
      "{\"map\":\"/\",\"argumenten\":\"a\"}\n",
      "{\"map\":\"/\",\"argumenten\":[1]}\n",
      "{\"map\":\"/\",\"argumenten\":[null]}\n",
      "{\"map\":\"/\\u0000x\",\"argumenten\":[]}\n",
      "{\"map\":\"/\",\"argumenten\":[\"a\\u0000\"]}\n",
      "{\"map\":\"/\xFF\",\"argumenten\":[]}\n",                 // not UTF-8
      "{\"map\":\"/\",\"argumenten\":[]\n",                     // cut off
      "{\"map\":\"/\",\"argumenten\":[]}" + groot + "\n",      // over the cap
      std::string("{\"map\":\"/\",\"argumenten\":[]}\0\n", 29),
  };
  for (const auto& bytes : fout) EXPECT_FALSE(lees_startbericht(bytes)) << bytes.substr(0, 80);

  std::string veel = "{\"map\":\"/\",\"argumenten\":[";
  for (std::size_t i = 0; i <= startbericht_max_argumenten; ++i) veel += (i ? ",\"a\"" : "\"a\"");
  EXPECT_FALSE(lees_startbericht(veel + "]}\n"));
}
