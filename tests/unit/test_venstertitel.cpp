/*
 * Checks how venstertitel turns a page's document title into the window title: blank titles and
 * the exact login title give the bare product name, and other titles are trimmed and get " —
 * Pelmora Crewdesk" appended unless they already contain that exact, case-sensitive name.
 */
#include <gtest/gtest.h>

#include "window/venstertitel.hpp"

using crewdesk::venstertitel;

TEST(Venstertitel, FollowsThePageTitle) {
  struct Geval { const char* documenttitel; const char* verwacht; };
  // Only the login title with its exact case and a pipe or en dash matches, so lower case or a
  // plain hyphen gets the appended form. No-break, em, ideographic and line-separator spaces are
  // trimmed just like ASCII ones.
  const Geval gevallen[] = {
      {"", "Pelmora Crewdesk"},
      {"     ", "Pelmora Crewdesk"},
      {"\u00a0\u2003\t", "Pelmora Crewdesk"},
      {"Pelmora Software | Inloggen", "Pelmora Crewdesk"},
      {"Pelmora Software \u2013 Inloggen", "Pelmora Crewdesk"},
      {"  Pelmora Software | Inloggen", "Pelmora Crewdesk"},
      {"pelmora software | inloggen", "pelmora software | inloggen \u2014 Pelmora Crewdesk"},
      {"Pelmora Software - Inloggen", "Pelmora Software - Inloggen \u2014 Pelmora Crewdesk"},  // hyphen is not the dash
      {"  Rooster  ", "Rooster \u2014 Pelmora Crewdesk"},
      {"\u3000Rooster\u2028", "Rooster \u2014 Pelmora Crewdesk"},
      {"Pelmora Crewdesk \u2014 Rooster", "Pelmora Crewdesk \u2014 Rooster"},
      {"Rooster | Pelmora Crewdesk", "Rooster | Pelmora Crewdesk"},
      {"Pelmora Software Rooster", "Pelmora Software Rooster \u2014 Pelmora Crewdesk"},
      {"pelmora crewdesk", "pelmora crewdesk \u2014 Pelmora Crewdesk"},
  };
  // The streamed input names the failing case in the test log.
  for (const auto& g : gevallen) EXPECT_EQ(venstertitel(g.documenttitel), g.verwacht) << g.documenttitel;
}

TEST(Venstertitel, BrokenBytesNeverReachTheTitle) {
  // The invalid byte 0xFF becomes U+FFFD, so the window title stays valid UTF-8.
  EXPECT_EQ(venstertitel("Roo\xFFster"), "Roo\uFFFDster \u2014 Pelmora Crewdesk");
}
