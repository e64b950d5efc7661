#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "window/startrecht.hpp"

using namespace crewdesk;

namespace {

constexpr std::string_view kHost = "crewdesk.test";

}  // namespace

TEST(MagStarten, TheApplicationsTopDocumentMayAndOthersNeedAFreshGesture) {
  struct Geval {
    const char* wat;
    std::optional<std::string> hoofddocument;
    std::optional<std::uint64_t> gebaar;
    std::uint64_t verbruikt;
    Startbesluit verwacht;
  };
  const std::optional<std::string> app = "https://crewdesk.test/rooster?x=1";
  const std::optional<std::uint64_t> geen;
  const Geval gevallen[] = {
      // The application's own top-level document: with or without a gesture.
      {"app, no gesture", app, geen, 0, {true, 0}},
      {"app, no gesture, after others", app, geen, 7, {true, 7}},
      {"app on another port", "https://crewdesk.test:8443/", geen, 3, {true, 3}},
      {"app over http", "http://crewdesk.test/", geen, 0, {true, 0}},
      // ... and a gesture it starts under is used up.
      {"app, fresh gesture", app, 5, 4, {true, 5}},
      {"app, spent gesture", app, 4, 4, {true, 4}},
      // A frame (no top-level document reported): only a fresh gesture.
      {"frame, no gesture", std::nullopt, geen, 0, {false, 0}},
      {"frame, first gesture", std::nullopt, 1, 0, {true, 1}},
      {"frame, fresh gesture", std::nullopt, 9, 8, {true, 9}},
      {"frame, the gesture just used", std::nullopt, 8, 8, {false, 8}},
      {"frame, an older gesture", std::nullopt, 3, 8, {false, 8}},
      // Top-level documents that are not the application's.
      {"other host", "https://elders.example.test/", geen, 0, {false, 0}},
      {"other host, fresh gesture", "https://elders.example.test/", 2, 1, {true, 2}},
      {"subdomain", "https://sub.crewdesk.test/", geen, 0, {false, 0}},
      {"host with a trailing dot", "https://crewdesk.test./", geen, 0, {false, 0}},
      {"host in the user part", "https://crewdesk.test@elders.example.test/", geen, 0, {false, 0}},
      {"blank page", "about:blank", geen, 0, {false, 0}},
      {"blob of the host", "blob:https://crewdesk.test/1d2e", geen, 0, {false, 0}},
      {"file", "file:///crewdesk.test/x.html", geen, 0, {false, 0}},
      {"not a URL", "crewdesk.test", geen, 0, {false, 0}},
      {"empty", "", geen, 0, {false, 0}},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(mag_starten({g.hoofddocument, g.gebaar}, kHost, g.verbruikt), g.verwacht) << g.wat;
  }
}

TEST(MagStarten, OneGestureStartsOneThing) {
  // A frame's script opens five windows from one click: the first goes, the
  // rest are refused; the next click starts one again.
  std::uint64_t verbruikt = 0;
  std::vector<bool> gestart;
  for (const std::uint64_t klik : std::initializer_list<std::uint64_t>{1, 1, 1, 1, 1, 2, 2}) {
    const Startbesluit b = mag_starten({std::nullopt, klik}, kHost, verbruikt);
    verbruikt = b.verbruikt_gebaar;
    gestart.push_back(b.toestaan);
  }
  EXPECT_EQ(gestart, (std::vector<bool>{true, false, false, false, false, true, false}));
}
