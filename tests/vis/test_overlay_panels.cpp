// The train, station and depot panels on a generated game: the commands their buttons write
// (read back by the simulation's own dispatcher), route stop choosing, panel sizes, and
// selections that no longer name anything.
#include <functional>

#include "engine/packet.h"
#include "sim/sim.h"
#include "tests/engine/log_capture.h"
#include "tests/vis/overlay_fixture.h"

namespace {

// Column centres at UI scale 0 (content 232 points wide from x 12 in the train panel, 202
// from x 508 in the depot panel, 232 from x 260 in the station panel).
constexpr float c_stopX = 22, c_setX = 226, c_clearX = 226, c_departX = 125;
constexpr float c_depotButtonX = 674, c_stationButtonX = 457, c_stationLabelX = 300;
// Train panel rows: four info lines, "route:", the stops, then "ADD" and "DEPART".
constexpr int c_routeRow = 4;
int StopRow(int i) { return 5 + i; }

using OverlayPanels = OverlayFixture;

// Hands a command line to the simulation as the Vis posts it; true when it was understood.
bool Dispatch(SolarSystem* ss, const FixedString& command) {
  FixedString message;
  message.Format("%s globe=%d", command.text, WORLD_PLANET);
  Packet out;
  return SimHandleMessage(&out, message.text, ss);
}

TEST_F(OverlayPanels, ButtonsWriteTheCommandsTheSimulationReads) {
  struct Case {
    const char* what;
    int32_t stops;
    float x;
    int row;
    const char* verb;   // the command written, before the train's or depot's name
    const char* rest;   // after the name
    int32_t routeLen;   // the route once the simulation took the command
  } cases[] = {
      {"CLR", 3, c_clearX, c_routeRow, "routeclear trainname=", "", 0},
      {"X of stop 2", 3, c_stopX, StopRow(2), "routeremove trainname=", " index=2", 2},
      {"X of stop 0", 1, c_stopX, StopRow(0), "routeremove trainname=", " index=0", 0},
      {"DEPART", 2, c_departX, StopRow(3), "trainorder trainname=",
       " park=0 halt=0 depart=1", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w->m_trains.Reset();
    train = TrainWithStops(c.stops);
    ASSERT_GE(train, 0);
    const std::string name = w->m_trains.m_name[train].text;
    Click(c.x, RowY(c.row));
    EXPECT_EQ(std::string(overlay->m_command.text), c.verb + name + c.rest);
    EXPECT_EQ(overlay->m_confirm, 1);
    EXPECT_TRUE(Dispatch(ss, overlay->m_command));
    EXPECT_EQ(w->m_trains.m_routelen[train], c.routeLen);
    overlay->m_command.Clear();
  }
}

TEST_F(OverlayPanels, SetAndAddChooseAStopAndASecondPressCancels) {
  train = TrainWithStops(3);
  Click(c_setX, RowY(StopRow(1)));
  EXPECT_EQ(overlay->m_routeSlot, 1);
  EXPECT_EQ(overlay->m_confirm, 1);
  // The waiting stop shows "CLICK ON STATION" where its "X" was: a click there does nothing.
  Click(c_stopX, RowY(StopRow(1)));
  EXPECT_STREQ(overlay->m_command.text, "");
  EXPECT_EQ(overlay->m_routeSlot, 1);
  // "SET" of another stop while one waits cancels rather than moving the choice.
  Click(c_setX, RowY(StopRow(2)));
  EXPECT_EQ(overlay->m_routeSlot, -1);
  EXPECT_STREQ(overlay->m_command.text, "");

  Click(c_setX, RowY(StopRow(3)));  // "ADD", in the row after the stops
  EXPECT_EQ(overlay->m_routeSlot, 3);
  Click(c_setX, RowY(StopRow(3)));
  EXPECT_EQ(overlay->m_routeSlot, -1);
}

TEST_F(OverlayPanels, DepartOnlyForAParkedTrainWithTwoStops) {
  struct Case {
    int32_t stops;
    bool parked;
    bool departs;
  } cases[] = {{1, true, false}, {2, true, true}, {2, false, false}, {0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stops << " stops, parked " << c.parked);
    w->m_trains.Reset();
    train = TrainWithStops(c.stops);
    if (!c.parked) w->m_trains.m_attrib[train] &= ~TA_PARKED;
    Click(c_departX, RowY(StopRow(c.stops + 1)));
    EXPECT_EQ(std::string(overlay->m_command.text).rfind("trainorder", 0) == 0, c.departs);
    overlay->m_command.Clear();
  }
}

TEST_F(OverlayPanels, TrainPanelFitsItsRowsAndIsATitleBarWithoutATrain) {
  Frame();
  ImGuiWindow* panel = Window("trainpanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Pos.x, 8);
  EXPECT_EQ(panel->Pos.y, 8);
  EXPECT_EQ(panel->Size.x, 240);
  EXPECT_EQ(panel->Size.y, 42);

  train = TrainWithStops(3);
  Frame();
  EXPECT_EQ(panel->Size.y, 226);
  // The last row ("DEPART") ends inside the window, above its bottom spacing.
  EXPECT_LE(RowY(StopRow(4)) + 7, panel->Pos.y + panel->Size.y - 4);
}

// At every UI scale the title bar is the scale's height and the rows fill each panel down to
// one spacing above its bottom, none of them cut off.
TEST_F(OverlayPanels, EveryScaleFitsThePanelsToTheirRows) {
  train = TrainWithStops(3);
  station = 0;
  depot = 0;
  const struct {
    int32_t scale;
    float h, g;
  } scales[] = {{0, 42, 4}, {1, 52, 5}, {2, 64, 5}};
  for (const auto& sc : scales) {
    SCOPED_TRACE(sc.scale);
    overlay = std::make_unique<Overlay>(sc.scale, true);
    overlay->SetStyle(false);
    overlay->Draw(c_width, c_height);
    Frame();
    for (const char* id : {"trainpanel", "stationpanel", "depotpanel"}) {
      SCOPED_TRACE(id);
      ImGuiWindow* panel = Window(id);
      ASSERT_NE(panel, nullptr);
      EXPECT_NEAR(panel->InnerRect.Min.y - panel->Pos.y, sc.h, 1.0f);
      const float bottom = panel->Pos.y + panel->Size.y - sc.g;
      EXPECT_LE(panel->DC.CursorMaxPos.y, bottom + 0.5f);
      EXPECT_GE(panel->DC.CursorMaxPos.y, bottom - 1.5f);
    }
  }
}

TEST_F(OverlayPanels, DepotPanelBuysTrainsAndShowsThem) {
  depot = 0;
  const std::string name = w->m_depots.m_name[0].text;
  Click(c_depotButtonX, RowY(1));  // an empty depot lists "-", then "NEW TRAIN"
  EXPECT_EQ(std::string(overlay->m_command.text), "buytrain depotname=" + name);
  EXPECT_TRUE(Dispatch(ss, overlay->m_command));
  ASSERT_EQ(w->m_trains.m_cnt, 1);
  overlay->m_command.Clear();

  Click(c_depotButtonX, RowY(0));  // the new train's "SHOW"
  EXPECT_STREQ(overlay->m_showName.text, w->m_trains.m_name[0].text);
  EXPECT_EQ(overlay->m_confirm, 1);
  Click(c_depotButtonX, RowY(1));  // "NEW TRAIN" stays below the list
  EXPECT_EQ(std::string(overlay->m_command.text), "buytrain depotname=" + name);
}

TEST_F(OverlayPanels, DepotPanelFitsTheDepotChosenAfterItFirstShowedNone) {
  Frame();
  ASSERT_NE(Window("depotpanel"), nullptr);
  EXPECT_EQ(Window("depotpanel")->Size.y, 42);
  depot = 1;
  Frame();
  EXPECT_EQ(Window("depotpanel")->Size.y, 42 + 14 * 2 + 3 * 4);  // "-" and "NEW TRAIN"
}

TEST_F(OverlayPanels, AFullRouteOffersNoAdd) {
  train = TrainWithStops(MAXROUTELEN);
  Click(c_setX, RowY(StopRow(MAXROUTELEN)));
  EXPECT_EQ(overlay->m_routeSlot, -1);
  EXPECT_EQ(overlay->m_confirm, 0);
  ASSERT_NE(Window("trainpanel"), nullptr);
  EXPECT_EQ(Window("trainpanel")->Size.y, 42 + 14 * 19 + 20 * 4);
}

TEST_F(OverlayPanels, StationPanelShowsItsTrainsAndTheProductUnderTheMouse) {
  train = TrainWithStops(1);  // serves station 0
  station = 0;
  const char* name;
  const char* lines[STATIONS_INFO_LINES];
  const int32_t count = w->m_stations.GetInfoLines(0, &name, lines);
  ASSERT_GE(count, 2);
  ASSERT_STREQ(lines[count - 1], w->m_trains.m_name[train].text);

  Click(c_stationButtonX, RowY(count - 1));
  EXPECT_STREQ(overlay->m_showName.text, w->m_trains.m_name[train].text);

  mouseX = c_stationLabelX, mouseY = RowY(0);
  Frame();
  EXPECT_EQ(overlay->m_hoveredLine, 0);
  mouseY = RowY(count - 1);  // a train's line is no product
  Frame();
  EXPECT_EQ(overlay->m_hoveredLine, -1);
  mouseY = RowY(0);
  Frame();
  overlay->m_hidden = 1;  // hidden panels hover nothing
  Frame();
  EXPECT_EQ(overlay->m_hoveredLine, -1);
}

TEST_F(OverlayPanels, SelectionsOutsideTheirTablesCountAsNone) {
  LogCapture log;
  overlay->m_debug = 1u << OVERLAY_DEBUG_TILEINFO;
  train = 0;  // no trains at all
  station = w->m_stations.m_cnt;
  depot = w->m_depots.m_cnt + 3;
  tile = w->m_globe.m_sz;  // a tile of a larger globe
  Frame();
  EXPECT_TRUE(log.asserts.empty());
  // Each object panel is only its title bar.
  for (const char* id : {"trainpanel", "stationpanel", "depotpanel"}) {
    ASSERT_NE(Window(id), nullptr) << id;
    EXPECT_EQ(Window(id)->Size.y, 42) << id;
  }
  EXPECT_EQ(Window("tileinfo"), nullptr);

  tile = 0;  // a real tile shows its window
  Frame();
  ASSERT_NE(Window("tileinfo"), nullptr);
  EXPECT_TRUE(Window("tileinfo")->Active);
}

TEST_F(OverlayPanels, HiddenPanelsLeaveOnlyTheFrameTimeWindow) {
  overlay->m_debug = (1u << OVERLAY_DEBUG_FPS) | (1u << OVERLAY_DEBUG_TILEINFO);
  tile = 0;
  overlay->m_hidden = 1;
  Frame();
  ImGuiWindow* fps = Window("fps");
  ASSERT_NE(fps, nullptr);
  EXPECT_EQ(fps->Pos.x, c_width - 180 - 8);  // the bottom right corner, 180 x 60
  EXPECT_EQ(fps->Pos.y + fps->Size.y, c_height - 8);
  EXPECT_EQ(Window("tileinfo"), nullptr);
  EXPECT_EQ(Window("trainpanel"), nullptr);
  EXPECT_EQ(Window("economy"), nullptr);
}

TEST_F(OverlayPanels, AContentWithoutAWorldIsReportedAndBuildsNoPanel) {
  LogCapture log;
  OverlayContent none = {nullptr, nullptr, WORLD_PLANET, -1, train, station, depot};
  Frame(-1, &none);
  EXPECT_EQ(log.asserts.size(), 1u);
  EXPECT_EQ(Window("trainpanel"), nullptr);
}

}  // namespace

#include "vis/vis.h"

namespace {

// A new game must not inherit the last game's selections: its globe may have fewer tiles.
TEST(VisReset, ForgetsEverySelectionOfTheLastGame) {
  TempDir user{"qm-vis-reset"};
  FileSetFolders(user.c_str(), QM_TEST_DATA_DIR "/..");
  Vis vis(1920, 1080, VIS_START_HEADLESS);
  vis.m_selectedTile = vis.m_dragTile = 5000;
  vis.m_dragEdge = 3;
  vis.m_selectedTrain = vis.m_selectedStation = vis.m_selectedDepot = 2;
  vis.m_shownGlobe = 1;
  vis.m_follow = 1;
  vis.Reset();
  for (int32_t v : {vis.m_selectedTile, vis.m_dragTile, vis.m_dragEdge, vis.m_selectedTrain,
                    vis.m_selectedStation, vis.m_selectedDepot})
    EXPECT_EQ(v, -1);
  EXPECT_EQ(vis.m_shownGlobe, 0);
  EXPECT_EQ(vis.m_follow, 0);
}

}  // namespace
