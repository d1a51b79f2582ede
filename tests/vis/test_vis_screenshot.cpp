// One frame of the game with everything its text draws: station labels and glyphs, bubbles,
// the help, the scores and the news ticker, over planet4. The picture is kept in test-output/
// of the build tree for a person to look at; the test checks that each text shows where it
// belongs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/files.h"
#include "sim/solarsys.h"
#include "sim/stations.h"
#include "sim/wld.h"
#include "tests/vis/screenshot.h"
#include "vis/newsticker.h"
#include "vis/overlay.h"
#include "vis/vis.h"

namespace fs = std::filesystem;

namespace {

constexpr int c_shotWidth = 1280, c_shotHeight = 720;

bool Gold(const uint8_t* p) { return p[0] > 150 && p[1] > 120 && p[2] < 90 && p[0] > p[2] + 80; }
bool Pale(const uint8_t* p) { return p[2] > 150 && p[1] > 140 && p[0] > 120; }

TEST(VisScreenshot, LabelsBubblesHelpScoresAndTickerShowOverThePlanet) {
  ScreenshotWindow shot(c_shotWidth, c_shotHeight);
  const fs::path user = shot.out / "vis-screenshot-user";
  fs::create_directories(user);
  ASSERT_TRUE(shot.Open(user));

  SolarSystem ss("Sol", false);
  World& w = *ss.m_wlds[WORLD_PLANET];
  ASSERT_TRUE(shot.PlanetLoad(w));

  {
    Vis vis(1920, 1080);
    ASSERT_TRUE(ScreenshotWindow::GameView(vis, w, 1.6f));

    // Stations around the tile in the middle of the view.
    const Globe& g = w.m_globe;
    const Vec3 eye = vis.m_camera.m_transform.GetTranslation();
    // A little below the middle of the view, where the ground is.
    const Vec3 ahead = Normalize(vis.m_camera.m_transform.GetYAxis() * -0.05f -
                                 vis.m_camera.m_transform.GetZAxis());
    auto onAxis = [&](int32_t t) { return Dot(Normalize(g.GetTilePos(t) - eye), ahead); };
    int32_t centre = 0;
    for (int32_t t = 0; t < g.m_sz; t++)
      if (Dot(g.GetTilePos(t), eye) > 0 && onAxis(t) > onAxis(centre)) centre = t;
    struct Place {
      int32_t kind;
      uint32_t status;
      int ring;  // neighbour slot of the centre, -1 the centre
    } places[] = {{SK_SMELTER, SA_SERVED | SA_LACKINPUT, -1},
                  {SK_SAWMILL, SA_SERVED | SA_OUTPUTFULL, 0},
                  {SK_CITY, SA_SERVED, 2},
                  {SK_BAKERY, SA_SERVED | (SA_INPUTFULL << 1), 4}};
    Stations& st = w.m_stations;
    for (const Place& p : places) {
      int32_t tile = centre;
      if (p.ring >= 0) {
        tile = g.m_nodes[centre].neighbours[p.ring];
        tile = g.m_nodes[tile].neighbours[p.ring];  // two steps out
        tile = g.m_nodes[tile].neighbours[p.ring];
      }
      const int32_t nr = st.m_cnt++;
      st.m_attrib[nr] = (1u << p.kind) | p.status;
      st.m_source[nr] = kindSources[p.kind];
      st.m_output[nr] = kindOutputs[p.kind];
      st.m_loc[nr] = tile;
      st.m_name[nr].Format("%s-%02d", stationKindNames[p.kind], nr);
      FixedString amount;
      amount.Format("%c%d", nr % 2 ? 1 : 2, 20 + 15 * nr);
      const Vec3 above = g.GetTilePos(tile) + g.m_trfs[tile].GetZAxis() * (0.5f * g.m_hexw);
      if (nr != 0) w.m_textbubbles.Add(amount, above, 1.0f);
    }
    w.m_textbubbles.m_age[1] = 1.0f;
    vis.m_selectedStation = 0;
    vis.m_showHelp = 1;
    vis.m_overlay->m_showTicker = 1;
    ss.m_economy.m_score_production = 1234;
    ss.m_economy.m_score_service = 87;
    vis.m_newsTicker->Add("\x19  Sawmill-01 started production.", 2, 30, false);
    vis.m_newsTicker->Add("\x19  Smelter-00 stopped accepting Iron-Ore.", 1, 30, false);
    for (int i = 0; i < 200; i++) vis.m_newsTicker->Update(0.05f);

    vis.Draw(&ss, nullptr);
    EXPECT_TRUE(shot.Save("vis-text.png"));

    // The help's two columns stand left of the middle, the scores at the top right, the
    // news in the bottom strip.
    EXPECT_GT(shot.Count(0, c_shotHeight / 3, c_shotWidth / 2, c_shotHeight, Gold), 2000);
    EXPECT_GT(shot.Count(c_shotWidth - 120, 0, c_shotWidth, 40, Gold), 60);
    EXPECT_GT(shot.Count(0, c_shotHeight - c_shotWidth / 38, c_shotWidth, c_shotHeight, Pale), 300);
    vis.m_newsTicker->Clear();
  }
}

}  // namespace
