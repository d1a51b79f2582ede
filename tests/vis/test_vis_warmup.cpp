// The idle menu's warm-up of the game's drawing leaves no trace: the menu frames it draws into
// and the first game frame after them come out the same to the byte as without it, and the
// game's first read of the depth under the mouse still answers the far plane.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "sim/solarsys.h"
#include "sim/wld.h"
#include "tests/vis/screenshot.h"
#include "vis/vis.h"

namespace {

struct WarmUpShots {
  std::vector<uint8_t> menu, game;
  float mouseDepth = 0.0f;
  int32_t passesDrawn = 0;
};

// A Vis made for a game, its menu drawn for a dozen frames (each warming a pass unless `cold`),
// then the first game frame of the planet.
WarmUpShots WarmUpShoot(ScreenshotWindow& shot, SolarSystem& ss, bool cold) {
  WarmUpShots s;
  Vis vis(1920, 1080);
  vis.UpdateWindowSize();
  if (cold) vis.m_warmPass = INT32_MAX;
  const int32_t first = vis.m_warmPass;
  for (int frame = 0; frame < 12; frame++) {
    vis.WarmUpStep();
    vis.MenuDraw(0.0f, nullptr);
  }
  s.passesDrawn = vis.m_warmPass - first;
  EXPECT_TRUE(shot.Save(cold ? "vis-warmup-menu-cold.png" : "vis-warmup-menu.png"));
  s.menu = shot.rgba;
  World& planet = *ss.m_wlds[WORLD_PLANET];
  EXPECT_TRUE(ScreenshotWindow::GameView(vis, planet, 3.0f));
  vis.Draw(&ss, nullptr);
  EXPECT_TRUE(shot.Save(cold ? "vis-warmup-game-cold.png" : "vis-warmup-game.png"));
  s.game = shot.rgba;
  s.mouseDepth = vis.m_mouseDepth;
  return s;
}

TEST(VisWarmUp, TheMenuAndTheFirstGameFrameLookAsWithout) {
  ScreenshotWindow shot(640, 360);
  const std::filesystem::path user = shot.out / "vis-warmup-user";
  std::filesystem::create_directories(user);
  ASSERT_TRUE(shot.Open(user));
  SolarSystem ss("Sol", false);
  ASSERT_TRUE(shot.PlanetLoad(*ss.m_wlds[WORLD_PLANET]));

  const WarmUpShots cold = WarmUpShoot(shot, ss, true);
  const WarmUpShots warm = WarmUpShoot(shot, ss, false);
  EXPECT_EQ(cold.passesDrawn, 0);
  EXPECT_GT(warm.passesDrawn, 5);
  EXPECT_LT(warm.passesDrawn, 12) << "every pass drawn once, then nothing";
  EXPECT_TRUE(warm.menu == cold.menu) << "the menu frames differ";
  EXPECT_TRUE(warm.game == cold.game) << "the first game frames differ";
  EXPECT_EQ(cold.mouseDepth, 1.0f);
  EXPECT_EQ(warm.mouseDepth, 1.0f);
}

}  // namespace
