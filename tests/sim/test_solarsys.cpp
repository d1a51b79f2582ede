// The solar system's generation: both worlds, their spaceports and the first rocket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/solarsys.h"
#include "tests/engine/log_capture.h"
#include "tests/sim/world_build.h"

namespace {

// Every tile raised to land two steps high: no level line of sea near the equator is left
// to carry a spaceport.
void WorldRaiseAll(World& w) {
  for (int32_t t = 0; t < w.m_globe.m_sz; t++) w.m_globe.m_nodes[t].height = 2;
}

}  // namespace

// A rocket needs a pad at both ends: it is added only when both spaceports stand, and a world
// that has no place for one says so.
TEST(SolarSystemGenerate, AddsTheRocketOnlyWhenBothSpaceportsStand) {
  struct Case {
    const char* what;
    int32_t raised;  // the world with no place for a spaceport, or -1
    const char* line;
    int32_t rockets;
  };
  const Case cases[] = {
      {"both worlds take one", -1, nullptr, 1},
      {"a moon of land only", WORLD_MOON, "Failed to place space port on moon.", 0},
      {"a planet of land only", WORLD_PLANET, "Failed to place space port on planet.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SolarSystem ss("Sol", true);
    ASSERT_TRUE(WorldBuildGlobe(*ss.m_wlds[WORLD_PLANET], 2, 5));
    ASSERT_TRUE(WorldBuildMoon(*ss.m_wlds[WORLD_MOON], 2));
    if (c.raised >= 0) WorldRaiseAll(*ss.m_wlds[c.raised]);
    LogCapture log;
    ss.Generate(5, 6);
    EXPECT_EQ(ss.m_rocketships.m_cnt, c.rockets);
    std::vector<std::string> failures;
    for (const std::string& l : log.lines) {
      if (l.rfind("Failed to place space port", 0) == 0) failures.push_back(l);
    }
    EXPECT_EQ(failures, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    for (int32_t world : {WORLD_PLANET, WORLD_MOON}) {
      const int32_t ports = ss.m_rocketships.FindLaunchTower(world) >= 0;
      EXPECT_EQ(ports, world == c.raised ? 0 : 1) << "world " << world;
    }
  }
}
