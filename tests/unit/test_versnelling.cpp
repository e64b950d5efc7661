/*
 * Tests kies_versnelling, which reads the graphical environment and either switches acceleration
 * off or leaves the engine's default. Each case fills the environment with a user setting, Mesa's
 * software switch, a Gallium driver choice and the render-node driver names, in that order, and
 * expects the shown result.
 */
#include <gtest/gtest.h>

#include "common/versnelling.hpp"

using namespace crewdesk;

namespace {

struct Geval {
  const char* wat;
  Grafische_omgeving omgeving;
  Versnelling verwacht;
};

// An empty driver list stands for a machine with no render node at all.
const std::vector<std::string> geen_gpu{};
const std::vector<std::string> intel{"i915"};

}  // namespace

TEST(Versnelling, SoftwareGlSwitchesCompositingOffAndARealGpuKeepsTheEngineDefault) {
  const Versnelling uit = Versnelling::uit;
  const Versnelling standaard = Versnelling::engine_standaard;
  // The user's on or off wins over everything, in any case. Auto or an unrecognised word falls
  // back to the machine check. Off follows from having no usable node (only vgem, or an unreadable
  // empty driver name), a Mesa switch of 1 or TRUE, or llvmpipe or softpipe chosen as the Gallium
  // driver.
  const std::vector<Geval> gevallen = {
      {"a GPU render node", {std::nullopt, std::nullopt, std::nullopt, intel}, standaard},
      {"two GPUs, one of them virtual", {std::nullopt, std::nullopt, std::nullopt, {"vgem", "amdgpu"}}, standaard},
      {"no render node at all", {std::nullopt, std::nullopt, std::nullopt, geen_gpu}, uit},
      {"only a virtual buffer device", {std::nullopt, std::nullopt, std::nullopt, {"vgem"}}, uit},
      {"a node whose driver could not be read", {std::nullopt, std::nullopt, std::nullopt, {""}}, uit},
      {"Mesa forced to software", {std::nullopt, "1", std::nullopt, intel}, uit},
      {"Mesa forced to software, in words", {std::nullopt, "TRUE", std::nullopt, intel}, uit},
      {"Mesa's switch set to no", {std::nullopt, "0", std::nullopt, intel}, standaard},
      {"Mesa's switch set to false", {std::nullopt, "false", std::nullopt, intel}, standaard},
      {"Mesa's switch empty", {std::nullopt, "", std::nullopt, intel}, standaard},
      {"Gallium's llvmpipe chosen", {std::nullopt, std::nullopt, "llvmpipe", intel}, uit},
      {"Gallium's softpipe chosen", {std::nullopt, std::nullopt, "softpipe", intel}, uit},
      {"a hardware Gallium driver chosen", {std::nullopt, std::nullopt, "iris", intel}, standaard},
      {"the user turns it on without a GPU", {"on", std::nullopt, std::nullopt, geen_gpu}, standaard},
      {"the user turns it on over Mesa's switch", {"ON", "1", std::nullopt, geen_gpu}, standaard},
      {"the user turns it off with a GPU", {"off", std::nullopt, std::nullopt, intel}, uit},
      {"auto decides from the machine", {"auto", std::nullopt, std::nullopt, geen_gpu}, uit},
      {"an unknown word decides from the machine", {"sometimes", std::nullopt, std::nullopt, intel}, standaard},
  };
  for (const auto& g : gevallen) {
    // g.wat labels the failing case in the log.
    EXPECT_EQ(kies_versnelling(g.omgeving), g.verwacht) << g.wat;
  }
}
