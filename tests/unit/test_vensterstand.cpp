/*
 * Tests each step a saved window state goes through: reading and writing its text form, turning
 * physical pixels into logical ones at a monitor's scale, deciding whether a position lies on a
 * monitor, choosing what to save when the window closes, and planning what to apply on the next
 * start. The save and restore steps meet in the round-trip test, where the text written from one
 * observation becomes the input of the next save and of the restore plan. The file helpers are
 * tested in a fresh temporary folder per test, checking the read cap, refusal of non-regular
 * files, and atomic replacement that leaves no temporary file and never writes through a link.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/bestandstoegang.hpp"
#include "window/vensterstand.hpp"

namespace crewdesk {
namespace {

namespace fs = std::filesystem;

// NaN and the infinities feed the conversion, monitor and scale cases, which expect them to yield
// zero, a clamped limit or a rejection rather than pass through.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// These are the field extremes: x and y are signed 32-bit and breedte and hoogte unsigned 32-bit,
// as the accepted extremes and the rejected one-beyond values below show.
constexpr std::int32_t i32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t i32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t u32_max = std::numeric_limits<std::uint32_t>::max();

// ---------------------------------------------------------------- reading

struct Geldig {
  // Passed to SCOPED_TRACE so that a failing case is reported by name.
  const char* naam;
  std::string tekst;
  Vensterstand verwacht;
};

TEST(LeesVensterstand, AcceptsTheWrittenFormAndItsVariants) {
  // Baseline state that most variants below must read back to.
  const Vensterstand gewoon{200, 100, 1400, 900, false};
  const std::vector<Geldig> gevallen = {
      {"written form", schrijf_vensterstand(gewoon), gewoon},
      {"keys in another order",
       R"({"gemaximaliseerd":true,"hoogte":900,"breedte":1400,"y":100,"x":200})",
       {200, 100, 1400, 900, true}},
      {"extra keys of any kind",
       R"({"x":200,"extra":[1,{"a":null}],"y":100,"breedte":1400,"z":1.5,"hoogte":900,"gemaximaliseerd":false,"s":"t"})",
       gewoon},
      {"array form", "[200,100,1400,900,false]", gewoon},
      {"white space around the value", " \t\r\n[200, 100, 1400, 900, false]\n\n ", gewoon},
      {"extremes of every field",
       R"({"x":-2147483648,"y":2147483647,"breedte":4294967295,"hoogte":0,"gemaximaliseerd":true})",
       {i32_min, i32_max, u32_max, 0, true}},
      {"keys written with escapes", R"({"\u0078":200,"y":100,"breedte":1400,"hoogte":900,"gemaximaliseerd":false})",
       gewoon},
      {"negative zero is zero", R"({"x":-0,"y":100,"breedte":-0,"hoogte":900,"gemaximaliseerd":false})",
       {0, 100, 0, 900, false}},
      {"a repeated key inside an ignored value",
       R"({"extra":{"a":1,"a":2},"x":200,"y":100,"breedte":1400,"hoogte":900,"gemaximaliseerd":false})", gewoon},
  };
  for (const auto& geval : gevallen) {
    SCOPED_TRACE(geval.naam);
    const auto stand = lees_vensterstand(geval.tekst);
    // ASSERT rather than EXPECT, so an empty result stops the case before it is dereferenced.
    ASSERT_TRUE(stand.has_value());
    EXPECT_EQ(*stand, geval.verwacht);
  }
}

struct Ongeldig {
  const char* naam;
  std::string tekst;
};

TEST(LeesVensterstand, RejectsEveryBrokenFile) {
  // Shared tail from "y" to the closing brace, so each case only changes the x field or what
  // follows the object.
  const std::string staart = R"("y":100,"breedte":1400,"hoogte":900,"gemaximaliseerd":false})";
  // Rejected: a byte-order mark, comments, single quotes, fractions and exponents even for whole
  // values, and any byte after the value, including a NUL, which shows the whole text length is
  // read and not just up to the first NUL.
  const std::vector<Ongeldig> gevallen = {
      {"empty", ""},
      {"only white space", "  \n"},
      {"missing gemaximaliseerd", R"({"x":200,"y":100,"breedte":1400,"hoogte":900})"},
      {"empty object", "{}"},
      {"breedte negative", R"({"x":200,"y":100,"breedte":-5,"hoogte":900,"gemaximaliseerd":false})"},
      {"duplicate known key", R"({"x":1,"x":200,)" + staart},
      {"duplicate ignored key", R"({"extra":1,"extra":2,"x":200,)" + staart},
      {"trailing text", R"({"x":200,)" + staart + "x"},
      {"a second value", R"({"x":200,)" + staart + "{}"},
      {"trailing comma", R"({"x":200,"y":100,"breedte":1400,"hoogte":900,"gemaximaliseerd":false,})"},
      {"x too large", R"({"x":2147483648,)" + staart},
      {"x too small", R"({"x":-2147483649,)" + staart},
      {"breedte too large", R"({"x":200,"y":100,"breedte":4294967296,"hoogte":900,"gemaximaliseerd":false})"},
      {"beyond 64 bits", R"({"x":200,"y":100,"breedte":18446744073709551616,"hoogte":900,"gemaximaliseerd":false})"},
      {"fraction", R"({"x":1.0,)" + staart},
      {"exponent", R"({"x":1e3,)" + staart},
      {"number as string", R"({"x":"200",)" + staart},
      {"null", R"({"x":null,)" + staart},
      {"boolean for a number", R"({"x":true,)" + staart},
      {"number for the boolean", R"({"x":200,"y":100,"breedte":1400,"hoogte":900,"gemaximaliseerd":0})"},
      {"string for the boolean", R"({"x":200,"y":100,"breedte":1400,"hoogte":900,"gemaximaliseerd":"false"})"},
      {"container for a field", R"({"x":[200],)" + staart},
      {"array too short", "[200,100,1400,900]"},
      {"array too long", "[200,100,1400,900,false,1]"},
      {"array in another order", "[false,200,100,1400,900]"},
      {"nested array", "[[200,100,1400,900,false]]"},
      {"scalar", "200"},
      {"comment", R"(/* c */ {"x":200,)" + staart},
      {"byte-order mark", "\xEF\xBB\xBF" + std::string(R"({"x":200,)") + staart},
      {"lone byte-order mark", "\xEF\xBB\xBF"},
      {"invalid UTF-8 in an ignored string", "{\"s\":\"\xFF\xFE\",\"x\":200," + staart},
      {"NUL byte after the value", std::string(R"({"x":200,)") + staart + std::string(1, '\0') + "rommel"},
      {"NUL byte in white space", std::string(R"({"x":200,)") + std::string(1, '\0') + staart},
      {"single quotes", "{'x':200," + staart},
  };
  for (const auto& geval : gevallen) {
    SCOPED_TRACE(geval.naam);
    EXPECT_FALSE(lees_vensterstand(geval.tekst).has_value());
  }
}

// The written text ends in a closing brace, so each strict prefix lacks it; the loop stops at
// size() - 1 and never tests the full text.
TEST(LeesVensterstand, EveryTruncationOfAValidFileIsInvalid) {
  const std::string tekst = schrijf_vensterstand({200, 100, 1400, 900, true});
  for (std::size_t lengte = 0; lengte < tekst.size(); ++lengte) {
    SCOPED_TRACE(lengte);
    EXPECT_FALSE(lees_vensterstand(std::string_view(tekst).substr(0, lengte)).has_value());
  }
}

// Balanced nesting of 200 000 levels under an ignored key must be read, while the same depth left
// open must be rejected.
TEST(LeesVensterstand, DeepNestingUnderAnIgnoredKeyIsReadWithoutRecursion) {
  constexpr std::size_t diepte = 200'000;  // far more than a call stack would survive
  const std::string geldig = R"({"extra":)" + std::string(diepte, '[') + std::string(diepte, ']') +
                             R"(,"x":200,"y":100,"breedte":1400,"hoogte":900,"gemaximaliseerd":false})";
  EXPECT_TRUE(lees_vensterstand(geldig).has_value());
  EXPECT_FALSE(lees_vensterstand(std::string(diepte, '[')).has_value());
  EXPECT_FALSE(lees_vensterstand(R"({"extra":)" + std::string(diepte, '{')).has_value());
}

// A 1 MiB string under an ignored key is accepted; an array or string left open after a megabyte
// must return empty and not throw.
TEST(LeesVensterstand, LargeTextsAreReadWithoutThrowing) {
  constexpr std::size_t groot = 1024u * 1024u;  // far beyond any window-state file
  const std::string lange_waarde = R"({"extra":")" + std::string(groot, 'a') +
                                   R"(","x":200,"y":100,"breedte":1400,"hoogte":900,"gemaximaliseerd":false})";
  EXPECT_TRUE(lees_vensterstand(lange_waarde).has_value());
  EXPECT_FALSE(lees_vensterstand("[" + std::string(groot, ' ')).has_value());
  EXPECT_FALSE(lees_vensterstand("\"" + std::string(groot, 'a')).has_value());
}

// ---------------------------------------------------------------- writing

TEST(SchrijfVensterstand, WritesTheExactBytes) {
  // Exact layout: two-space indent, one field per line in fixed key order, and no newline after
  // the closing brace.
  EXPECT_EQ(schrijf_vensterstand({200, 100, 1400, 900, false}),
            "{\n  \"x\": 200,\n  \"y\": 100,\n  \"breedte\": 1400,\n  \"hoogte\": 900,\n  \"gemaximaliseerd\": false\n}");
  // Extremes are written in full decimal, with the sign for negative values.
  EXPECT_EQ(schrijf_vensterstand({i32_min, -1, u32_max, 0, true}),
            "{\n  \"x\": -2147483648,\n  \"y\": -1,\n  \"breedte\": 4294967295,\n  \"hoogte\": 0,\n"
            "  \"gemaximaliseerd\": true\n}");
}

// ---------------------------------------------------------------- conversion

struct Omrekening {
  // Physical coordinate or length, before division by the scale.
  double fysiek;
  double schaal;
  // Expected results of the signed and the unsigned conversion of the same input.
  std::int32_t i32;
  std::uint32_t u32;
};

// Each case divides fysiek by schaal, rounds half away from zero and clamps: 299 / 2 = 149.5 gives
// 150 and -299 / 2 gives -150, or 0 unsigned; 2 / 3 gives 1; 4294967295.6 rounds past the unsigned
// limit and clamps to it. A NaN quotient, including inf / inf and 0 / 0, gives 0, while 300 / 0 is
// +inf and clamps to the maximum.
TEST(NaarLogisch, RoundsHalvesAwayFromZeroAndClamps) {
  const std::vector<Omrekening> gevallen = {
      {300, 1.5, 200, 200},
      {2100, 1.5, 1400, 1400},
      {301, 2, 151, 151},
      {-301, 2, -151, 0},
      {299, 2, 150, 150},  // 149.5
      {-299, 2, -150, 0},
      {1, 3, 0, 0},
      {2, 3, 1, 1},
      {5e9, 1, i32_max, u32_max},
      {-5e9, 1, i32_min, 0},
      {2147483647.4, 1, i32_max, 2147483647},
      {4294967295.6, 1, i32_max, u32_max},
      {nan, 1, 0, 0},
      {100, nan, 0, 0},
      {inf, 1, i32_max, u32_max},
      {-inf, 1, i32_min, 0},
      {inf, inf, 0, 0},
      {300, 0, i32_max, u32_max},
      {0, 0, 0, 0},
  };
  for (const auto& geval : gevallen) {
    SCOPED_TRACE(testing::Message() << geval.fysiek << " / " << geval.schaal);
    EXPECT_EQ(naar_logisch_i32(geval.fysiek, geval.schaal), geval.i32);
    EXPECT_EQ(naar_logisch_u32(geval.fysiek, geval.schaal), geval.u32);
  }
}

// ---------------------------------------------------------------- monitors

Monitor monitor(std::int32_t x, std::int32_t y, std::uint32_t breedte, std::uint32_t hoogte, double schaal) {
  // Builds a monitor from its physical origin, physical size and scale.
  return Monitor{{x, y}, {breedte, hoogte}, schaal};
}

struct MonitorGeval {
  const char* naam;
  Monitor monitor;
  std::int32_t x;
  std::int32_t y;
  // Whether the logical point is expected to count as on the monitor.
  bool erop;
};

// A monitor's logical area is its physical origin and size divided by its scale; a point counts if
// it lies from 32 left of or above that origin up to, but not including, the far edges. For
// tweede: 2880 / 1.5 = 1920, so 1888 is in and 1887 is out, and 1920 + 3840 / 1.5 = 4480 is
// already out.
TEST(PositieOpMonitor, AllowsThirtyTwoPixelsLeftAndAboveInLogicalPixels) {
  const Monitor enkel = monitor(0, 0, 1920, 1080, 1);
  const Monitor tweede = monitor(2880, 0, 3840, 2160, 1.5);  // logical 1920..4480
  const std::vector<MonitorGeval> gevallen = {
      {"origin", enkel, 0, 0, true},
      {"x -32", enkel, -32, 0, true},
      {"x -33", enkel, -33, 0, false},
      {"y -32", enkel, 0, -32, true},
      {"y -33", enkel, 0, -33, false},
      {"x = width", enkel, 1920, 0, false},
      {"x = width - 1", enkel, 1919, 1079, true},
      {"y = height", enkel, 0, 1080, false},
      {"second monitor at its logical left", tweede, 2000, 100, true},
      {"second monitor, left margin", tweede, 1888, 0, true},
      {"second monitor, beyond margin", tweede, 1887, 0, false},
      {"second monitor, logical right edge", tweede, 4480, 0, false},
      {"second monitor, beyond its logical width", tweede, 5000, 0, false},
      {"negative monitor", monitor(-1920, -200, 1920, 1080, 1), -1000, -100, true},
      {"scale zero", monitor(0, 0, 1920, 1080, 0), 10, 10, false},
      {"scale negative", monitor(0, 0, 1920, 1080, -1), 10, 10, false},
      {"scale NaN", monitor(0, 0, 1920, 1080, nan), 10, 10, false},
      {"scale infinite", monitor(0, 0, 1920, 1080, inf), 0, 0, false},
  };
  for (const auto& geval : gevallen) {
    SCOPED_TRACE(geval.naam);
    EXPECT_EQ(positie_op_monitor(geval.monitor, geval.x, geval.y), geval.erop);
  }
}

// ---------------------------------------------------------------- saving

VensterWaarneming waarneming(std::optional<bool> gemaximaliseerd) {
  // 300,150 and 2100 x 1350 at scale 1.5 give logical 200,100 and 1400 x 900; only the maximised
  // answer varies.
  return VensterWaarneming{gemaximaliseerd, FysiekePositie{300, 150}, FysiekeGrootte{2100, 1350}, 1.5};
}

TEST(TeBewarenVensterstand, MeasuresAndConvertsTheWindow) {
  // The second argument is the previously stored text, here absent.
  EXPECT_EQ(te_bewaren_vensterstand(waarneming(false), std::nullopt), (Vensterstand{200, 100, 1400, 900, false}));
  // A failed maximised question counts as not maximised.
  EXPECT_EQ(te_bewaren_vensterstand(waarneming(std::nullopt), schrijf_vensterstand({1, 2, 700, 500, true})),
            (Vensterstand{200, 100, 1400, 900, false}));
}

// While maximised, the stored normal geometry is kept and only the flag is set, so the measured
// maximised size does not replace it.
TEST(TeBewarenVensterstand, MaximisedKeepsTheStoredNormalGeometry) {
  const std::string bewaard = schrijf_vensterstand({40, 30, 1024, 700, false});
  EXPECT_EQ(te_bewaren_vensterstand(waarneming(true), bewaard), (Vensterstand{40, 30, 1024, 700, true}));

  // Even when the window cannot tell where it is: the file suffices.
  const VensterWaarneming blind{true, std::nullopt, std::nullopt, std::nullopt};
  // With no position, size or scale at all the result still comes from the file.
  EXPECT_EQ(te_bewaren_vensterstand(blind, bewaard), (Vensterstand{40, 30, 1024, 700, true}));
}

// An absent, truncated or empty file all fall back to the measured geometry with the flag set.
TEST(TeBewarenVensterstand, MaximisedWithoutAUsableFileMeasuresWithTheFlagSet) {
  const Vensterstand gemeten{200, 100, 1400, 900, true};
  EXPECT_EQ(te_bewaren_vensterstand(waarneming(true), std::nullopt), gemeten);
  EXPECT_EQ(te_bewaren_vensterstand(waarneming(true), std::string("{\"x\":")), gemeten);
  EXPECT_EQ(te_bewaren_vensterstand(waarneming(true), std::string()), gemeten);
}

TEST(TeBewarenVensterstand, MaximiseThenRestoreRoundTrip) {
  // Normal window saved, then maximised and closed, then the next run.
  auto bestand = schrijf_vensterstand(*te_bewaren_vensterstand(waarneming(false), std::nullopt));
  // The maximised measurement, off the screen edge and nearly full size, which must not reach the
  // file.
  const VensterWaarneming maximaal{true, FysiekePositie{-8, -8}, FysiekeGrootte{3840, 2100}, 1.5};
  bestand = schrijf_vensterstand(*te_bewaren_vensterstand(maximaal, bestand));
  EXPECT_EQ(lees_vensterstand(bestand), (Vensterstand{200, 100, 1400, 900, true}));

  // 3840 x 2160 at 1.5 is 2560 x 1440 logical; 200,100 lies on it and 1400 x 900 meets the
  // minimum, so size, position and maximise are all applied.
  const auto plan = herstel_plan(lees_vensterstand(bestand), std::vector<Monitor>{monitor(0, 0, 3840, 2160, 1.5)});
  EXPECT_EQ(plan.grootte, (LogischeGrootte{1400, 900}));
  EXPECT_EQ(plan.positie, (LogischePositie{200, 100}));
  EXPECT_TRUE(plan.maximaliseren);
}

// An empty result means nothing is saved; the last case fails because, without a file, the
// maximised path measures and then needs a scale.
TEST(TeBewarenVensterstand, WritesNothingWhenAQuestionFailedOrTheScaleIsUnusable) {
  struct Geval {
    const char* naam;
    VensterWaarneming waarneming;
  };
  const std::vector<Geval> gevallen = {
      {"no position", {false, std::nullopt, FysiekeGrootte{2100, 1350}, 1.5}},
      {"no size", {false, FysiekePositie{300, 150}, std::nullopt, 1.5}},
      {"no scale", {false, FysiekePositie{300, 150}, FysiekeGrootte{2100, 1350}, std::nullopt}},
      {"scale zero", {false, FysiekePositie{300, 150}, FysiekeGrootte{2100, 1350}, 0.0}},
      {"scale negative", {false, FysiekePositie{300, 150}, FysiekeGrootte{2100, 1350}, -1.0}},
      {"scale NaN", {false, FysiekePositie{300, 150}, FysiekeGrootte{2100, 1350}, nan}},
      {"scale infinite", {false, FysiekePositie{300, 150}, FysiekeGrootte{2100, 1350}, inf}},
      {"maximised, no file, no scale", {true, FysiekePositie{300, 150}, FysiekeGrootte{2100, 1350}, std::nullopt}},
  };
  for (const auto& geval : gevallen) {
    SCOPED_TRACE(geval.naam);
    EXPECT_FALSE(te_bewaren_vensterstand(geval.waarneming, std::nullopt).has_value());
  }
}

// ---------------------------------------------------------------- restoring

TEST(HerstelPlan, AppliesSizeOnlyFromTheMinimumAndPositionOnlyOnAMonitor) {
  // At scale 1 logical pixels equal physical ones, so stored values compare directly.
  const std::vector<Monitor> scherm = {monitor(0, 0, 1920, 1080, 1)};
  struct Geval {
    const char* naam;
    Vensterstand stand;
    bool grootte;
    bool positie;
  };
  // Both sides must reach 640 x 480; one pixel short drops the size and also the position, while a
  // size that passes is kept even when the position is off every monitor.
  const std::vector<Geval> gevallen = {
      {"640 x 480", {10, 10, 640, 480, false}, true, true},
      {"640 x 479", {10, 10, 640, 479, false}, false, false},
      {"639 x 480", {10, 10, 639, 480, false}, false, false},
      {"off every monitor", {5000, 10, 800, 600, false}, true, false},
      {"x -32", {-32, 0, 800, 600, false}, true, true},
      {"x -33", {-33, 0, 800, 600, false}, true, false},
  };
  for (const auto& geval : gevallen) {
    SCOPED_TRACE(geval.naam);
    const Herstelplan plan = herstel_plan(geval.stand, scherm);
    // Expected logical values are the stored integers as doubles.
    const LogischeGrootte grootte{static_cast<double>(geval.stand.breedte), static_cast<double>(geval.stand.hoogte)};
    const LogischePositie positie{static_cast<double>(geval.stand.x), static_cast<double>(geval.stand.y)};
    EXPECT_EQ(plan.grootte, geval.grootte ? std::optional(grootte) : std::nullopt);
    EXPECT_EQ(plan.positie, geval.positie ? std::optional(positie) : std::nullopt);
  }
}

TEST(HerstelPlan, FindsTheSecondMonitorInItsOwnScale) {
  const std::vector<Monitor> schermen = {monitor(0, 0, 2880, 1620, 1.5), monitor(2880, 0, 3840, 2160, 1.5)};
  // x = 2000 lies in the second monitor's logical span of 1920 to 4480 at its own scale of 1.5, so
  // the position is kept unchanged.
  EXPECT_EQ(herstel_plan(Vensterstand{2000, 100, 1400, 900, false}, schermen).positie, (LogischePositie{2000, 100}));
}

TEST(HerstelPlan, AppliesTheStoredSizeAsItIsUpToWhatNoDesktopCanHold) {
  // A size larger than today's screen is the user's (made on other monitors)
  // and is kept; only a size no arrangement of monitors has is cut, so that
  // it never becomes a window (and a drawing surface) of tens of thousands of
  // pixels.
  const std::vector<Monitor> schermen = {monitor(0, 0, 1920, 1080, 1), monitor(1920, 0, 3840, 2400, 1.5)};
  const std::vector<Monitor> klein = {monitor(0, 0, 1280, 1024, 1)};
  struct Geval {
    const char* naam;
    std::optional<std::vector<Monitor>> monitors;
    Vensterstand stand;
    LogischeGrootte grootte;
  };
  // Each side is cut on its own to at most 16384 whatever the monitors are: 16385 x 700 gives
  // 16384 x 700, and the cut also applies when monitors are unknown or none has a usable scale.
  const std::vector<Geval> gevallen = {
      {"fits", schermen, {10, 10, 2560, 1600, false}, {2560, 1600}},
      {"1400 x 900 on a 1280 x 1024 screen", klein, {10, 10, 1400, 900, false}, {1400, 900}},
      {"wider than every monitor", schermen, {10, 10, 4000, 900, false}, {4000, 900}},
      {"the largest side kept", klein, {10, 10, 16384, 16384, false}, {16384, 16384}},
      {"one pixel beyond", klein, {10, 10, 16385, 700, false}, {16384, 700}},
      {"the largest window X allows", klein, {10, 10, 32767, 32767, false}, {16384, 16384}},
      {"the largest 32-bit value", schermen, {10, 10, 4294967295u, 4294967295u, false}, {16384, 16384}},
      {"monitors unknown", std::nullopt, {10, 10, 100000, 900, false}, {16384, 900}},
      {"no monitor with a usable scale", std::vector<Monitor>{monitor(0, 0, 1920, 1080, 0)},
       {10, 10, 100000, 700, false}, {16384, 700}},
  };
  for (const auto& geval : gevallen) {
    SCOPED_TRACE(geval.naam);
    EXPECT_EQ(herstel_plan(geval.stand, geval.monitors).grootte, std::optional(geval.grootte));
  }
}

TEST(HerstelPlan, MaximisesIndependentlyOfTheSizeTest) {
  // Width 500 is below the minimum, so size and position are dropped, yet the maximise flag is
  // still taken from the file.
  const Herstelplan plan = herstel_plan(Vensterstand{10, 10, 500, 900, true}, std::vector<Monitor>{});
  EXPECT_TRUE(plan.maximaliseren);
  EXPECT_FALSE(plan.grootte.has_value());
  EXPECT_FALSE(plan.positie.has_value());
}

TEST(HerstelPlan, WithoutMonitorsAppliesSizeOnly) {
  // Without a monitor list no position can be checked, so only the size is applied.
  const Herstelplan plan = herstel_plan(Vensterstand{10, 10, 800, 600, false}, std::nullopt);
  EXPECT_EQ(plan.grootte, (LogischeGrootte{800, 600}));
  EXPECT_FALSE(plan.positie.has_value());
  EXPECT_FALSE(plan.maximaliseren);
}

TEST(HerstelPlan, WithoutAFileAppliesNothing) {
  // Without a stored state nothing is applied, whatever the monitors.
  const Herstelplan plan = herstel_plan(std::nullopt, std::vector<Monitor>{monitor(0, 0, 1920, 1080, 1)});
  EXPECT_FALSE(plan.grootte.has_value());
  EXPECT_FALSE(plan.positie.has_value());
  EXPECT_FALSE(plan.maximaliseren);
}

// ---------------------------------------------------------------- files

class BestandTest : public testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX in place, hence the writable buffer of a local string; each test
  // gets an empty folder so name listings start from nothing.
  void SetUp() override {
    std::string sjabloon = (fs::temp_directory_path() / "vensterstand-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(sjabloon.data()), nullptr);
    map_ = sjabloon;
  }
  void TearDown() override {
    std::error_code fout;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(map_, fout);
  }

  static void schrijf(const fs::path& pad, const std::string& inhoud) {
    // Binary mode so that bytes such as NUL and 0xFF are written unchanged.
    std::ofstream uit(pad, std::ios::binary);
    uit << inhoud;
  }

  std::vector<std::string> namen() const {
    std::vector<std::string> gevonden;
    for (const auto& item : fs::directory_iterator(map_)) gevonden.push_back(item.path().filename().string());
    // Sorted so comparisons do not depend on directory order; used to show no temporary file is
    // left behind.
    std::sort(gevonden.begin(), gevonden.end());
    return gevonden;
  }

  fs::path map_;
};

TEST_F(BestandTest, ReadsWholeFilesUpToTheCap) {
  const fs::path pad = map_ / "vensterstand.json";
  // A missing file gives an empty optional, while an empty file below gives an empty string.
  EXPECT_FALSE(lees_bestand(pad, 100).has_value());  // missing

  // 100 bytes including NUL and 0xFF: the cap is inclusive, so a cap of 100 reads it and 99
  // refuses it.
  const std::string inhoud = std::string("a\0b\xFF", 4) + std::string(96, 'x');
  schrijf(pad, inhoud);
  EXPECT_EQ(lees_bestand(pad, 100), inhoud);
  EXPECT_FALSE(lees_bestand(pad, 99).has_value());

  schrijf(pad, "");
  EXPECT_EQ(lees_bestand(pad, 100), std::string());

  const std::string groot(100'000, 'y');  // larger than one read
  schrijf(pad, groot);
  EXPECT_EQ(lees_bestand(pad, groot.size()), groot);
  EXPECT_FALSE(lees_bestand(pad, groot.size() - 1).has_value());
}

TEST_F(BestandTest, RefusesWhatIsNotARegularFileWithoutBlocking) {
  // A folder is refused.
  EXPECT_FALSE(lees_bestand(map_, vensterstand_max_bytes).has_value());
  const fs::path pijp = map_ / "pijp";
  // Opening a FIFO for reading would wait for a writer, so this case would hang unless the file
  // type is refused before any read.
  ASSERT_EQ(::mkfifo(pijp.c_str(), 0600), 0);
  EXPECT_FALSE(lees_bestand(pijp, vensterstand_max_bytes).has_value());
}

TEST_F(BestandTest, ReplaceCreatesAndReplacesWithAPrivateFileAndLeavesNoTemporary) {
  const fs::path pad = map_ / "vensterstand.json";
  ASSERT_TRUE(vervang_bestand_atomair(pad, "eerste"));
  EXPECT_EQ(lees_bestand(pad, 100), "eerste");

  // Going from longer to shorter content shows a replacement leaves no trailing bytes of the old
  // file.
  ASSERT_TRUE(vervang_bestand_atomair(pad, "tweede, langer dan de eerste"));
  EXPECT_EQ(lees_bestand(pad, 100), "tweede, langer dan de eerste");
  ASSERT_TRUE(vervang_bestand_atomair(pad, "kort"));
  EXPECT_EQ(lees_bestand(pad, 100), "kort");

  struct stat info {};
  ASSERT_EQ(::stat(pad.c_str(), &info), 0);
  // The replaced file is readable and writable by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(namen(), std::vector<std::string>{"vensterstand.json"});
}

TEST_F(BestandTest, ReplaceFailsCleanlyWhenTheFolderIsMissing) {
  // A missing parent folder gives false and creates nothing.
  EXPECT_FALSE(vervang_bestand_atomair(map_ / "ontbreekt" / "vensterstand.json", "x"));
  EXPECT_TRUE(namen().empty());
}

TEST_F(BestandTest, ReplaceFailsCleanlyWhenTheTargetIsAFolder) {
  const fs::path pad = map_ / "vensterstand.json";
  fs::create_directory(pad);
  schrijf(pad / "binnen", "blijft");
  // A folder at the target path gives false and leaves the folder and its contents as they were.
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

  // Only the child lowers its file-size limit, so the test runner keeps writing its own files
  // normally.
  const pid_t kind = ::fork();
  ASSERT_GE(kind, 0);
  if (kind == 0) {
    // With SIGXFSZ ignored, writing past the limit fails with an error instead of ending the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    // A 16-byte limit against a 1000-byte write makes the write fail part way.
    const rlimit grens{16, 16};
    // Exit 2 marks that the limit could not be set; 0 means the replacement reported failure and 1
    // that it claimed success.
    if (::setrlimit(RLIMIT_FSIZE, &grens) != 0) ::_exit(2);
    ::_exit(vervang_bestand_atomair(pad, std::string(1000, 'n')) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(kind, &status, 0), kind);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the replacement should have reported failure";
  // The old content must survive the failed write intact, with no temporary file left beside it.
  EXPECT_EQ(lees_bestand(pad, vensterstand_max_bytes), oud);
  EXPECT_EQ(namen(), std::vector<std::string>{"vensterstand.json"});
}

TEST_F(BestandTest, ReplacesASymbolicLinkInsteadOfWritingThroughIt) {
  const fs::path elders = map_ / "elders";
  schrijf(elders, "onaangeroerd");
  const fs::path pad = map_ / "vensterstand.json";
  fs::create_symlink(elders, pad);
  // The link itself is replaced by a regular file; the file it pointed to keeps its content.
  ASSERT_TRUE(vervang_bestand_atomair(pad, "nieuw"));
  EXPECT_FALSE(fs::is_symlink(pad));
  EXPECT_EQ(lees_bestand(pad, 100), "nieuw");
  EXPECT_EQ(lees_bestand(elders, 100), "onaangeroerd");
}

}  // namespace
}  // namespace crewdesk
