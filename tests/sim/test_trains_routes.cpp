#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "stations_fixture.h"
#include "tests/engine/log_capture.h"

namespace {

// Three stations and one train standing on real track, its route empty.
struct RoutesTest : StationsTest {
  Trains& tr = w.m_trains;
  int32_t train = -1;

  RoutesTest() {
    Put(SK_COALMINE);
    Put(SK_SMELTER);
    Put(SK_WAREHOUSE);
    Put(SK_CITY);
    train = TrainAdd();
    EXPECT_EQ(train, 0);
  }
  // Units booked between each pair of stations, whatever slots they sit in.
  std::map<std::pair<int32_t, int32_t>, int32_t> BookedByStation() const {
    std::map<std::pair<int32_t, int32_t>, int32_t> m;
    for (int32_t a = 0; a < tr.m_routelen[train]; a++) {
      for (int32_t b = 0; b < tr.m_routelen[train]; b++) {
        int32_t units = tr.m_cargo[train][a][b];
        if (units) m[{tr.m_routes[train][a].station, tr.m_routes[train][b].station}] += units;
      }
    }
    return m;
  }
};

TEST_F(RoutesTest, SettingStopsExtendsTheRouteAndFillsGaps) {
  // The slot just before the first connection count: a write at m_numconnections[-1] lands
  // in the last connection record.
  st.m_connections[MAXSTATIONS - 1][MAXCONNECTIONS - 1].traveltime = 7.0f;
  st.m_connections[0][st.m_numconnections[0]++] = {5, 1, 3.0f};
  st.m_connections[2][st.m_numconnections[2]++] = {6, 0, 4.0f};
  tr.SetRouteSlot(train, 0, 0);
  EXPECT_EQ(tr.m_routelen[train], 1);
  tr.SetRouteSlot(train, 3, 1);
  ASSERT_EQ(tr.m_routelen[train], 4);
  for (int32_t gap : {1, 2}) {
    EXPECT_EQ(tr.m_routes[train][gap].type, 0);
    EXPECT_EQ(tr.m_routes[train][gap].station, -1);
  }
  // Filling a gap drops nobody's connections.
  tr.SetRouteSlot(train, 1, 2);
  EXPECT_EQ(tr.m_routes[train][1].type, 1);
  EXPECT_EQ(tr.m_routes[train][1].station, 2);
  EXPECT_EQ(st.m_connections[MAXSTATIONS - 1][MAXCONNECTIONS - 1].traveltime, 7.0f);
  EXPECT_EQ(st.m_numconnections[0], 1);
  EXPECT_EQ(st.m_numconnections[2], 1);
  // Replacing a stop empties the old station's list and every record leading to it; the
  // cargo booked for the slot stays with it.
  tr.m_cargo[train][1][0] = 40;
  tr.SetRouteSlot(train, 0, 3);
  EXPECT_EQ(st.m_numconnections[0], 0);
  EXPECT_EQ(st.m_numconnections[2], 0);
  EXPECT_EQ(tr.m_cargo[train][1][0], 40);
  EXPECT_EQ(tr.m_routelen[train], 4);
  const char* lines[MAXROUTELEN];
  ASSERT_EQ(tr.GetRouteLines(train, lines), 4);
  EXPECT_STREQ(lines[0], "City-03 <");
  EXPECT_STREQ(lines[1], "Warehouse-02");
}

TEST_F(RoutesTest, RouteLinesOfStopsWithoutAStationSaySo) {
  tr.SetRouteSlot(train, 0, 0);
  tr.SetRouteSlot(train, 1, 2);
  tr.SetRouteSlot(train, 3, 1);  // slot 2 is a gap
  const char* lines[MAXROUTELEN];
  ASSERT_EQ(tr.GetRouteLines(train, lines), 4);
  EXPECT_STREQ(lines[1], "Warehouse-02");
  // Slot 1's station demolished as the table's last: its number now lies past the table.
  tr.m_routes[train][1].station = int16_t(st.m_cnt);
  ASSERT_EQ(tr.GetRouteLines(train, lines), 4);
  EXPECT_STREQ(lines[1], "(no station)");
  EXPECT_STREQ(lines[2], "(no station)");
  EXPECT_STREQ(lines[3], "Smelter-01");
}

TEST_F(RoutesTest, NumbersOutsideTheTablesChangeNothing) {
  tr.SetRouteSlot(train, 0, 0);
  tr.SetRouteSlot(train, 1, 1);
  tr.SetStage(train, TS_DRIVE);
  LogCapture log;
  for (int32_t bad : {-1, 1, MAXTRAINS, 40000}) {
    tr.SetRouteSlot(bad, 0, 2);
    tr.RemoveRouteSlot(bad, 0);
    tr.ClearRoute(bad);
    EXPECT_TRUE(log.Saw("no train " + std::to_string(bad))) << bad;
  }
  for (int32_t bad : {-1, 4, MAXSTATIONS, 40000}) {
    tr.SetRouteSlot(train, 0, bad);
    EXPECT_TRUE(log.Saw("no station " + std::to_string(bad))) << bad;
  }
  for (int32_t slot : {-1, MAXROUTELEN}) tr.SetRouteSlot(train, slot, 2);
  tr.RemoveRouteSlot(train, 2);
  EXPECT_EQ(tr.m_routelen[train], 2);
  EXPECT_EQ(tr.m_routes[train][0].station, 0);
  EXPECT_EQ(tr.m_routes[train][1].station, 1);
  EXPECT_EQ(tr.m_stage[train], TS_DRIVE);

  // The same numbers through the dispatcher are unhandled commands.
  for (const char* cmd : {"setroute globe=0 train=-1 routeslot=0 station=2",
                          "setroute globe=0 train=1 routeslot=0 station=2",
                          "setroute globe=0 train=0 routeslot=12 station=2",
                          "setroute globe=0 train=0 routeslot=0 station=40000",
                          "setroute globe=0 train=0 routeslot=0 station=-1"}) {
    log.Clear();
    EXPECT_EQ(SimFrame(ss.get(), &out, {cmd}, 0), std::vector<std::string>{}) << cmd;
    EXPECT_TRUE(log.Saw(std::string("Unhandled message: ") + cmd)) << cmd;
  }
  EXPECT_EQ(SimFrame(ss.get(), &out, {"setroute globe=0 train=0 routeslot=2 station=2"}, 0),
            std::vector<std::string>{"soundeffect name=routeset gain=1 tile=-1 globe=0"});
  EXPECT_EQ(tr.m_routelen[train], 3);
}

// Removing a stop keeps every unit between the stations it was booked between: the last stop
// moves into the gap with its row, column and diagonal, what involved the removed station
// goes, and nothing is left behind the shortened route.
TEST_F(RoutesTest, RemovedStopsTakeTheirCargoWithThem) {
  struct Row {
    const char* what;
    int32_t idx;
    int32_t current;
  } rows[] = {{"middle", 1, 0}, {"last", 3, 0}, {"current", 2, 2}, {"first", 0, 1}};
  for (const Row& r : rows) {
    tr.ClearRoute(train);
    for (int32_t s = 0; s < 4; s++) tr.SetRouteSlot(train, s, s);
    for (int32_t a = 0; a < MAXROUTELEN; a++) {
      for (int32_t b = 0; b < MAXROUTELEN; b++)
        tr.m_cargo[train][a][b] = a < 4 && b < 4 ? 10 * a + b + 1 : 0;
    }
    tr.m_routeidx[train] = r.current;
    const auto before = BookedByStation();
    const int32_t removed = tr.m_routes[train][r.idx].station;
    tr.RemoveRouteSlot(train, r.idx);
    ASSERT_EQ(tr.m_routelen[train], 3) << r.what;
    EXPECT_EQ(tr.m_stage[train], TS_IDLE) << r.what;
    auto expected = before;
    for (auto it = expected.begin(); it != expected.end();) {
      it = it->first.first == removed || it->first.second == removed ? expected.erase(it) : ++it;
    }
    EXPECT_EQ(BookedByStation(), expected) << r.what;
    for (int32_t j = 0; j < MAXROUTELEN; j++) {
      EXPECT_EQ(tr.m_cargo[train][3][j], 0) << r.what << " row " << j;
      EXPECT_EQ(tr.m_cargo[train][j][3], 0) << r.what << " column " << j;
    }
    // Every unit still has the product its source station makes.
    for (int32_t a = 0; a < 3; a++) {
      const int32_t s = tr.m_routes[train][a].station;
      EXPECT_EQ(tr.m_cargo[train][a][a], 10 * s + s + 1) << r.what;
    }
  }
}

// A train aboard a rocket keeps its stage whatever happens to its route; its current stop
// falls back to the first when it lay beyond the end.
TEST_F(RoutesTest, RouteEditsLeaveARocketsPassengerAboard) {
  for (int32_t stage : {TS_ONROCKET, TS_ROLLOFF}) {
    tr.ClearRoute(train);
    for (int32_t s = 0; s < 3; s++) tr.SetRouteSlot(train, s, s);
    tr.m_cargo[train][2][2] = 120;  // crystals booked from the spaceport to itself
    tr.SetStage(train, stage);
    tr.m_routeidx[train] = 2;
    tr.RemoveRouteSlot(train, 0);
    EXPECT_EQ(tr.m_stage[train], stage);
    EXPECT_EQ(tr.m_routeidx[train], 0);
    EXPECT_EQ(tr.m_routes[train][0].station, 2);
    EXPECT_EQ(tr.m_cargo[train][0][0], 120);
    tr.m_routeidx[train] = 1;
    tr.RemoveRouteSlot(train, 0);
    EXPECT_EQ(tr.m_routeidx[train], 0);
    tr.ClearRoute(train);
    EXPECT_EQ(tr.m_stage[train], stage);
  }
}

TEST_F(RoutesTest, BookingAndHandingOver) {
  tr.SetRouteSlot(train, 0, 0);  // coal mine
  tr.SetRouteSlot(train, 1, 1);  // smelter
  tr.SetRouteSlot(train, 2, 3);  // city
  LogCapture log;
  EXPECT_EQ(tr.Embark(train, 0, 1, 80), 80);
  EXPECT_EQ(tr.Embark(train, 0, 3, 20), 20);
  EXPECT_EQ(tr.Embark(train, 1, 1, 5), 0);
  EXPECT_TRUE(log.Saw("Cannot ship from a station 1 to itself."));
  EXPECT_EQ(tr.Embark(train, 0, 2, 5), 0);
  EXPECT_TRUE(log.Saw("Invalid embarkment for train 0 between stations 0 and 2"));
  EXPECT_EQ(tr.Disembark(train, 0, 1), 80);
  EXPECT_EQ(st.m_inventory[1][PR_COAL], 80);
  // The city takes no coal: it stays aboard, offered again at every visit.
  EXPECT_EQ(tr.Disembark(train, 0, 3), 0);
  EXPECT_EQ(tr.m_cargo[train][0][2], 20);
  EXPECT_EQ(tr.Disembark(train, 2, 0), 0);
  EXPECT_TRUE(log.Saw("Invalid disembarkment for train 0 from station 2 to station 0"));
}

}  // namespace
