// The economy chart over a history written into the game's economy: the scale, the legend,
// the zoom, what Reset keeps, and a picture of the chart and a train panel drawn by the real
// GUI for a person to look at.
#include <filesystem>
#include <vector>

#include "sim/economy.h"
#include "tests/engine/gl_context.h"
#include "tests/support/png_write.h"
#include "tests/vis/overlay_fixture.h"

namespace fs = std::filesystem;

namespace {

// At UI scale 0 the chart is 234 points high from y 54; the legend rows follow 4 below it,
// 20 high, six cells 107 wide from x 726 with 4 between them.
constexpr float c_legendY = 54 + 234 + 4 + 10;
float LegendBoxX(int cell) { return 726 + 111 * float(cell % 6) + 7; }
float LegendY(int cell) { return c_legendY + 24 * float(cell / 6); }

struct OverlayChartTest : OverlayFixture {
  Economy* economy = nullptr;

  void SetUp() override {
    OverlayFixture::SetUp();
    economy = &ss->m_economy;
    HistoryFill([](int32_t, int32_t) { return 0u; });
    overlay->m_chart.firstTime = 0;  // open, as after the player unfolded it
  }
  void TearDown() override {
    HistoryFill([](int32_t, int32_t) { return 0u; });
    OverlayFixture::TearDown();
  }
  // 512 closed periods: entry i of product p holds value(i, p).
  template <class Value>
  void HistoryFill(Value value) {
    economy->m_hist_head = 0;
    economy->m_hist_tail = 512;
    for (int32_t i = 0; i < ECONOMY_HISTORY; i++)
      for (int32_t p = 0; p < NUMPRODUCTS; p++)
        economy->m_productionhistory[i][p] = i < 512 ? value(i, p) : 0;
  }
};

TEST_F(OverlayChartTest, AnUntickedProductStillRaisesTheScale) {
  HistoryFill([](int32_t i, int32_t p) { return p == PR_COAL ? 50u : p == PR_LUMBER ? i % 8u : 0u; });
  Click(LegendBoxX(1), LegendY(1));  // Coal's box
  EXPECT_EQ(overlay->m_chart.shown[1], 0);
  EXPECT_EQ(overlay->m_chart.shown[0], 1);
  EXPECT_FLOAT_EQ(overlay->m_chartMax, 50.0f);

  // The scale only grows: a quieter history keeps it.
  HistoryFill([](int32_t, int32_t p) { return p == PR_GOODS ? 20u : 0u; });
  Frame();
  EXPECT_FLOAT_EQ(overlay->m_chartMax, 50.0f);
}

TEST_F(OverlayChartTest, ResetForgetsTheScaleButKeepsTicksAndZoom) {
  HistoryFill([](int32_t, int32_t p) { return p == PR_METAL ? 30u : 0u; });
  overlay->m_chart.shown[4] = 0;
  overlay->m_chart.zoom = 2;
  Frame();
  ASSERT_FLOAT_EQ(overlay->m_chartMax, 30.0f);
  overlay->Reset();
  EXPECT_EQ(overlay->m_chartMax, 0.0f);
  EXPECT_EQ(overlay->m_chart.shown[4], 0);
  EXPECT_EQ(overlay->m_chart.zoom, 2);
  Frame();
  EXPECT_FLOAT_EQ(overlay->m_chartMax, 30.0f);
}

TEST_F(OverlayChartTest, ZoomFoldsTwoToTheIndexEntriesIntoAPoint) {
  // One busy period among quiet ones: the fewer entries a point holds, the higher its peak.
  HistoryFill([](int32_t i, int32_t p) { return p == PR_FOOD && i == 480 ? 64u : 0u; });
  const struct {
    int32_t zoom;
    float peak;
  } cases[] = {{0, 64}, {1, 32}, {3, 8}, {5, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    overlay->Reset();
    overlay->m_chart.zoom = c.zoom;
    Frame();
    EXPECT_FLOAT_EQ(overlay->m_chartMax, c.peak);
  }
}

TEST_F(OverlayChartTest, TheFirstShowingOfARunIsMinimisedAndHiddenPanelsShowNoChart) {
  overlay->m_chart.firstTime = 1;
  Frame();
  ImGuiWindow* chart = Window("economy");
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->Collapsed);
  EXPECT_EQ(overlay->m_chart.firstTime, 0);
  overlay->m_showStats = 0;
  Frame();
  EXPECT_EQ(Window("economy"), nullptr);
  overlay->m_showStats = 1;
  overlay->m_hidden = 1;
  Frame();
  EXPECT_EQ(Window("economy"), nullptr);
}

// The real GUI over a dark frame: a train with three stops, one waiting for its station, a
// station, a depot, the chart with a history, the frame times, tile information and the
// messages. Kept in test-output/ of the build tree.
TEST_F(OverlayChartTest, PictureOfTheTrainPanelAndTheChart) {
  constexpr int width = 1920, height = 600;
  GLContext gl;
  ASSERT_TRUE(GLContextCreate(&gl, width, height));
  {
    Overlay o(0);
    o.SetStyle(false);
    o.m_chart.firstTime = 0;
    HistoryFill([](int32_t i, int32_t p) {
      return uint32_t(p * 6 + (p * 37 + i * (p + 3)) % 23 + (i > 300 ? p * 3 : 0));
    });
    train = TrainWithStops(3);
    w->m_trains.m_routeidx[train] = 1;
    // The spaceport's lines are the longest a station shows.
    for (int32_t st = 0; st < w->m_stations.m_cnt; st++)
      if (SA_TEST(w->m_stations.m_attrib[st], 1u << SK_SPACEPORT)) station = st;
    depot = 0;
    o.m_routeSlot = 2;
    o.m_debug = 7;
    tile = 0;
    OverlayLogToMessages("Messages appear here, oldest first");
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (int frame = 0; frame < 4; frame++) {
      content = {ss, nullptr, WORLD_PLANET, tile, train, station, depot};
      o.Update(0.016f, &content);
      o.InputBegin();
      InputState state = {};
      state.m_mouseX = frame < 2 ? 300 : 1200;  // the station's first line, then the chart
      state.m_mouseY = frame < 2 ? float(RowY(0)) : 150;
      o.HandleMouseMotion(state);
      o.InputEnd();
      glViewport(0, 0, width, height);
      glClearColor(0.08f, 0.12f, 0.18f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      o.Draw(width, height);
    }
    GLFrameRead(0, 0, width, height, GL_RGBA, rgba.data());
    const fs::path out = fs::path(QM_TEST_DATA_DIR).parent_path() / "test-output";
    fs::create_directories(out);
    EXPECT_TRUE(PngWriteBottomUp((out / "overlay-panels.png").string(), width, height, rgba));
    auto at = [&](int x, int y) { return rgba.data() + 4 * (size_t(height - 1 - y) * width + x); };
    // A new train stands idle: its title bar is the alert red; the station's is blue. The
    // train panel ends at 8 + 226.
    EXPECT_GT(at(200, 20)[0], at(200, 20)[2] + 60);
    EXPECT_GT(at(400, 20)[2], at(400, 20)[0] + 60);
    EXPECT_LT(at(200, 240)[2], 80);
    // Coal's green line runs somewhere in the chart.
    int green = 0;
    for (int y = 54; y < 288; y++)
      for (int x = 730; x < 1390; x++) green += at(x, y)[1] > 100 && at(x, y)[0] < 40 && at(x, y)[2] < 40;
    EXPECT_GT(green, 50);
  }
  GLContextDestroy(&gl);
}

}  // namespace
