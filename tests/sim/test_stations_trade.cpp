#include <gtest/gtest.h>

#include "stations_fixture.h"
#include "tests/engine/log_capture.h"

namespace {

using Strings = std::vector<std::string>;

// A coal mine, three smelters and a warehouse, and a train whose stops are given per test.
struct TradeTest : StationsTest {
  Trains& tr = w.m_trains;
  int32_t train = TrainAdd();
  int32_t mine = Put(SK_COALMINE), s1 = Put(SK_SMELTER), s2 = Put(SK_SMELTER);
  int32_t s3 = Put(SK_SMELTER), warehouse = Put(SK_WAREHOUSE);

  void Route(const std::vector<int32_t>& stations) {
    for (size_t i = 0; i < stations.size(); i++) tr.SetRouteSlot(train, (int32_t)i, stations[i]);
  }
  // The train's stop at route slot idx, ten seconds after the last: it unloads, then loads,
  // as its stages do on arrival.
  void Stop(int32_t idx) {
    w.m_age += 10.0;
    tr.m_routeidx[train] = idx;
    tr.SetStage(train, TS_UNLOAD);
    tr.SetStage(train, TS_LOAD);
  }
  void Connect(int32_t from, int32_t to) {
    st.m_connections[from][st.m_numconnections[from]++] = {train, to, 5.0f};
  }
};

TEST_F(TradeTest, LoadingTakesAtMost200PerConnectionFromWhatIsLeft) {
  ASSERT_EQ(train, 0);
  Route({mine, s1, s2, s3});
  for (int32_t s : {s1, s2, s3}) Connect(mine, s);
  st.m_inventory[mine][PR_COAL] = 250;
  EXPECT_EQ(st.LoadTrain(mine, train), 250);
  EXPECT_EQ(tr.m_cargo[train][0][1], 200);
  EXPECT_EQ(tr.m_cargo[train][0][2], 50);
  EXPECT_EQ(tr.m_cargo[train][0][3], 0);
  EXPECT_EQ(st.m_inventory[mine][PR_COAL], 0);
  EXPECT_EQ(w.m_textbubbles.m_cnt, 1);
  EXPECT_STREQ(w.m_textbubbles.m_text[0].text, "\x01" "250");

  // A destination holding the limit is skipped; the others share what there is.
  st.m_inventory[mine][PR_COAL] = 250;
  st.m_inventory[s1][PR_COAL] = 1000;
  EXPECT_EQ(st.LoadTrain(mine, train), 250);
  EXPECT_EQ(tr.m_cargo[train][0][1], 200);
  EXPECT_EQ(tr.m_cargo[train][0][2], 250);
  EXPECT_EQ(tr.m_cargo[train][0][3], 50);
}

// A new train learns nothing at its first stop; at a later stop it learns towards the stops
// already visited whose station takes the product, and loads for them in the same stop.
TEST_F(TradeTest, ConnectionsAreLearnedFromVisits) {
  Route({mine, s1});
  st.m_inventory[mine][PR_COAL] = 300;
  Stop(0);
  EXPECT_EQ(st.m_numconnections[mine], 0);
  EXPECT_EQ(st.m_inventory[mine][PR_COAL], 300);
  EXPECT_TRUE(SA_TEST(st.m_attrib[mine], SA_SERVED));
  Stop(1);
  EXPECT_EQ(st.m_numconnections[s1], 0);  // the mine takes no metal
  Stop(0);
  ASSERT_EQ(st.m_numconnections[mine], 1);
  EXPECT_EQ(st.m_connections[mine][0].station, s1);
  EXPECT_EQ(st.m_connections[mine][0].traveltime, 10.0f);
  EXPECT_EQ(tr.m_cargo[train][0][1], 200);
  EXPECT_TRUE(tr.m_attrib[train] & TA_HASLOADED);
  EXPECT_EQ(Events(), Strings{"newsflash prio=1 life=30 repeat=0 text=Train00_loaded_its_first_cargo."});
  // Delivered at the smelter: one delivery, counted by the train.
  Stop(1);
  EXPECT_EQ(st.m_inventory[s1][PR_COAL], 200);
  EXPECT_EQ(tr.m_cargo[train][0][1], 0);
  EXPECT_EQ(Events(), Strings{"intstat name=s_deliveries delta=1"});
  Stop(0);
  EXPECT_EQ(st.m_numconnections[mine], 1);  // the known record only gets its time again
  EXPECT_EQ(st.m_connections[mine][0].traveltime, 10.0f);
}

TEST_F(TradeTest, AFullConnectionListUnloadsNothing) {
  Route({mine, s1, warehouse});
  tr.m_cargo[train][0][1] = 120;
  tr.m_routelastvisit[train][2] = 1.0;  // the warehouse was visited: the smelter must learn it
  w.m_age = 5.0;
  for (int i = 0; i < MAXCONNECTIONS; i++) st.m_connections[s1][i] = {7, s2, 1.0f};
  st.m_numconnections[s1] = MAXCONNECTIONS;
  EXPECT_EQ(st.UnloadTrain(s1, train), -1);
  EXPECT_EQ(tr.m_cargo[train][0][1], 120);
  EXPECT_EQ(st.m_inventory[s1][PR_COAL], 0);
  st.m_numconnections[s1] = MAXCONNECTIONS - 1;
  EXPECT_EQ(st.UnloadTrain(s1, train), 1);
  EXPECT_EQ(st.m_inventory[s1][PR_COAL], 120);
  EXPECT_EQ(st.m_connections[s1][MAXCONNECTIONS - 1].station, warehouse);
}

// A station cleared away keeps its slot, stock and connections but trades with nobody;
// trains still stop on its tile.
TEST_F(TradeTest, ADemolishedStationTradesNothing) {
  int32_t tiles[2] = {-1, -1};
  int32_t built[2] = {-1, -1};
  for (int32_t t = 12, k = 0; t < w.m_globe.m_sz && k < 2; t++) {
    int32_t nr = st.AddStation(k == 0 ? SK_COALMINE : SK_SMELTER, t);
    if (nr >= 0) {
      tiles[k] = t;
      built[k++] = nr;
    }
  }
  ASSERT_GE(built[1], 0);
  const int32_t m = built[0], s = built[1];
  Route({m, s});
  Connect(m, s);
  st.m_inventory[m][PR_COAL] = 100;
  tr.m_cargo[train][0][1] = 60;
  SimFrame(ss.get(), &out, {"cleartile globe=0 tile=" + std::to_string(tiles[1])}, 0);
  ASSERT_TRUE(SA_TEST(st.m_attrib[s], SA_DELETED));
  Events();
  EXPECT_EQ(st.LoadTrain(m, train), 0);  // nothing goes towards it
  EXPECT_FALSE(st.AcceptsProduct(s, PR_COAL));
  Stop(1);
  EXPECT_EQ(tr.m_cargo[train][0][1], 60);
  EXPECT_EQ(st.m_inventory[s][PR_COAL], 0);
  EXPECT_EQ(Events(), Strings{});
  EXPECT_EQ(st.LoadTrain(s, train), 0);
  EXPECT_EQ(st.UnloadTrain(s, train), 0);
  EXPECT_EQ(tr.m_links.stationTile(tr.m_links.owner, s), tiles[1]);
}

}  // namespace
