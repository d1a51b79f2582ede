#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>

#include "sim/trains_pathing.h"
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
  EXPECT_STREQ(w.m_textbubbles.m_text[0].text,
               "\x01"
               "250");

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
  EXPECT_EQ(Events(),
            Strings{"newsflash prio=1 life=30 repeat=0 text=Train00_loaded_its_first_cargo."});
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

// -- The whole chain on a generated world ------------------------------------------------------

namespace {

// A coal mine and a smelter joined to a depot by one-way track round a loop, laid through the
// dispatcher as a player would; a train bought at the depot, given the two stops and sent
// off. Paths are searched on this thread between ticks.
struct ChainTest : StationsTest {
  Trains& tr = w.m_trains;
  std::set<int32_t> used;  // tiles the layout has taken
  std::vector<std::string> events;

  void SetUp() override {
    PathingStop();
    PathingStart(false);
  }
  void TearDown() override { PathingStop(); }

  const TileNode& Node(int32_t t) const { return w.m_globe.m_nodes[t]; }
  bool Free(int32_t t) const {
    return Node(t).cardinality == 6 && Node(t).height >= 1 && !used.count(t) &&
           !(Node(t).attrib & (TA_CITY | TA_STATION | TA_DEPOT | TA_RAILS));
  }
  // Shortest chain of pieces that leaves state (prev, cur) and arrives in one of the goal
  // states (a piece on goal.first heading into goal.second), turning at most one edge either
  // way per tile; the pieces in order, empty when there is none.
  std::vector<std::array<int32_t, 3>> Path(std::pair<int32_t, int32_t> start,
                                           std::vector<std::pair<int32_t, int32_t>> goals) {
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> from;
    std::deque<std::pair<int32_t, int32_t>> queue{start};
    from[start] = start;
    const Globe& g = w.m_globe;
    while (!queue.empty()) {
      const auto [p, c] = queue.front();
      queue.pop_front();
      for (int32_t turn : {3, 2, 4}) {
        const int32_t n = g.GetRotatedNeighbour(c, p, turn);
        const std::pair<int32_t, int32_t> next{c, n};
        if (n < 0 || from.count(next)) continue;
        const bool goal = std::find(goals.begin(), goals.end(), next) != goals.end();
        bool end = false;  // a goal's end tile, kept from the other legs
        for (const auto& gl : goals) end = end || n == gl.first;
        if (!goal && !end && !Free(n)) continue;
        from[next] = {p, c};
        if (goal) {
          std::vector<std::array<int32_t, 3>> pieces;
          for (auto s = next; s != start; s = from[s])
            pieces.push_back({from[s].first, s.first, s.second});
          std::reverse(pieces.begin(), pieces.end());
          for (const auto& piece : pieces) used.insert(piece[1]);
          return pieces;
        }
        queue.push_back(next);
      }
    }
    return {};
  }
  void Lay(const std::vector<std::array<int32_t, 3>>& pieces) {
    std::vector<std::string> commands;
    for (const auto& p : pieces) {
      commands.push_back("addrails globe=0 fr=" + std::to_string(p[0]) +
                         " md=" + std::to_string(p[1]) + " to=" + std::to_string(p[2]));
      if (commands.size() == 20) Frame(commands);
    }
    Frame(commands);
  }
  void Frame(std::vector<std::string>& commands) {
    for (const std::string& e : SimFrame(ss.get(), &out, commands, 0)) events.push_back(e);
    commands.clear();
  }
  // One tick as the game runs it, then the planning service's work; the events it posted.
  void Tick() {
    ss->Update(1, 1.0f / 240.0f);
    PathingServeNow();
    for (const std::string& e : Events()) events.push_back(e);
  }
  bool Saw(const std::string& e) const {
    return std::find(events.begin(), events.end(), e) != events.end();
  }
  // The game as it stands is one the game may write: it saves, loads whole into a new solar
  // system (every check of the load holds for it) and saves again to the same bytes.
  void SavesAndLoadsBack() {
    const std::vector<uint8_t> image = RecordBytes([&](FileHandle f) { ss->Serialize(f, true); });
    MemFile m;
    m.Set(image);
    SolarSystem back("Sol", false);
    ASSERT_EQ(back.Serialize(m.Handle(), false), image.size());
    EXPECT_EQ(RecordBytes([&](FileHandle f) { back.Serialize(f, true); }), image);
  }
};

TEST_F(ChainTest, ATrainCarriesCoalFromTheMineToTheSmelter) {
  // The depot on an open straight, its one-way main line running from a to b.
  int32_t md = -1;
  for (int32_t t = 12; t < w.m_globe.m_sz && md < 0; t++) {
    bool open = Free(t);
    for (int e = 0; e < 6 && open; e++) {
      const int32_t nb = Node(t).neighbours[e];
      open = Free(nb) && Free(w.m_globe.GetOppositeNeighbour(t, nb)) &&
             std::abs(Node(nb).height - Node(t).height) <= 1;
    }
    if (open) md = t;
  }
  ASSERT_GE(md, 0);
  const int32_t fr = Node(md).neighbours[0], to = Node(md).neighbours[3];
  const int32_t a = w.m_globe.GetOppositeNeighbour(md, fr),
                b = w.m_globe.GetOppositeNeighbour(md, to);
  std::vector<std::string> cmd{"addrails globe=0 fr=" + std::to_string(fr) +
                               " md=" + std::to_string(md) + " to=" + std::to_string(to)};
  Frame(cmd);
  ASSERT_EQ(w.m_depots.Add(md), 0);
  for (int32_t t : {a, fr, md, to, b, w.m_depots.m_en[0], w.m_depots.m_ex[0]}) used.insert(t);

  // A mine and a smelter a few tiles from the depot and from each other, and a loop depot ->
  // mine -> smelter -> depot that one-way track can take without crossing itself: the first
  // pair of places for which all three legs are found.
  const Globe& g = w.m_globe;
  auto distance = [&](int32_t p, int32_t q) {
    return (g.GetTilePos(p) - g.GetTilePos(q)).Length() / g.m_hexw;
  };
  auto candidates = [&](std::vector<int32_t> apart) {
    std::vector<int32_t> out;
    for (int32_t t = 12; t < g.m_sz; t++) {
      bool fits = Free(t) && distance(t, md) <= 10.0f && Node(t).continent == Node(md).continent;
      for (int32_t q : apart) fits = fits && distance(t, q) >= 4.0f;
      for (int e = 0; e < 6; e++) fits = fits && Free(Node(t).neighbours[e]);
      if (fits) out.push_back(t);
    }
    return out;
  };
  // A station's two track ends, entry first as the leg arriving there uses them.
  auto place = [&](int32_t kind, int32_t t) {
    int32_t nr = st.AddStation(kind, t);
    if (nr < 0) return -1;
    used.insert(t);
    for (int e = 0; e < 6; e++) used.insert(Node(t).neighbours[e]);
    return nr;
  };
  auto unplace = [&](int32_t t) {
    st.RemoveStation(t);
    w.m_rails.RemoveAtTile(t);
  };
  auto ends = [&](int32_t tile) {
    const int32_t piece = w.m_rails.Find(-1, tile, -1);
    return std::make_pair(w.m_rails.m_frtile[piece], w.m_rails.m_totile[piece]);
  };
  auto exitOf = [&](const std::vector<std::array<int32_t, 3>>& leg, int32_t tile) {
    const auto [e0, e1] = ends(tile);
    return leg.back()[1] == e0 ? e1 : e0;
  };
  int32_t mine = -1, smelter = -1;
  std::vector<std::array<int32_t, 3>> leg1, leg2, leg3;
  const std::set<int32_t> depotOnly = used;
  for (int32_t t1 : candidates({md})) {
    used = depotOnly;
    if ((mine = place(SK_COALMINE, t1)) < 0) continue;
    const auto [m0, m1] = ends(t1);
    leg1 = Path({to, b}, {{m0, t1}, {m1, t1}});
    const std::set<int32_t> withMine = used;
    for (int32_t t2 : leg1.empty() ? std::vector<int32_t>{} : candidates({md, t1})) {
      used = withMine;
      if ((smelter = place(SK_SMELTER, t2)) < 0) continue;
      const auto [s0, s1] = ends(t2);
      leg2 = Path({t1, exitOf(leg1, t1)}, {{s0, t2}, {s1, t2}});
      leg3 = leg2.empty() ? leg2 : Path({t2, exitOf(leg2, t2)}, {{a, fr}});
      if (!leg3.empty()) break;
      unplace(t2);
      smelter = -1;
    }
    if (smelter >= 0) break;
    unplace(t1);
    mine = -1;
  }
  ASSERT_GE(mine, 0);
  ASSERT_GE(smelter, 0);
  // Each leg's first piece lies on the tile the previous stretch ends on.
  Lay(leg1);
  Lay(leg2);
  Lay(leg3);
  for (const auto& leg : {leg1, leg2, leg3}) {
    for (const auto& p : leg) ASSERT_GE(w.m_rails.Find(p[0], p[1], p[2]), 0);
  }

  std::vector<std::string> orders{"buytrain depotname=Depot00 globe=0"};
  Frame(orders);
  ASSERT_TRUE(Saw("showtrain train=0 focus=0"));
  orders = {"setroute globe=0 train=0 routeslot=0 station=" + std::to_string(mine),
            "setroute globe=0 train=0 routeslot=1 station=" + std::to_string(smelter),
            "trainorder globe=0 trainname=Train00 park=0 halt=0 depart=1"};
  Frame(orders);
  ASSERT_EQ(tr.m_routelen[0], 2);

  // Until coal has reached the smelter: the train has served the mine, learned the way on
  // its second visit, loaded and delivered.
  const int32_t maxTicks = 240 * 600;
  int32_t ticks = 0;
  while (ticks < maxTicks && st.m_inventory[smelter][PR_COAL] == 0) {
    Tick();
    ticks++;
    if (ticks % 997 == 0) {
      ASSERT_NO_FATAL_FAILURE(SavesAndLoadsBack()) << "after " << ticks << " ticks";
    }
  }
  SavesAndLoadsBack();
  ASSERT_GT(st.m_inventory[smelter][PR_COAL], 0) << "after " << ticks << " ticks";
  EXPECT_TRUE(SA_TEST(st.m_attrib[mine], SA_SERVED | SA_STARTED));
  EXPECT_EQ(st.m_connections[mine][0].station, smelter);
  EXPECT_GT(st.m_connections[mine][0].traveltime, 0.0f);
  EXPECT_EQ(tr.m_cargo[0][0][1], 0);
  const std::string mineName = st.m_name[mine].text;
  EXPECT_TRUE(Saw("newsflash prio=2 life=30 repeat=0 text=" + mineName + "_started_production."));
  EXPECT_TRUE(Saw("newsflash prio=1 life=30 repeat=0 text=Train00_loaded_its_first_cargo."));
  EXPECT_TRUE(Saw("intstat name=s_deliveries delta=1"));
  // Every unit the mine made is in its stock, aboard or at the smelter, and in the statistics.
  uint32_t recorded = ss->m_economy.m_production[PR_COAL];
  for (int32_t i = ss->m_economy.m_hist_head; i != ss->m_economy.m_hist_tail; i = (i + 1) & 2047) {
    recorded += ss->m_economy.m_productionhistory[i][PR_COAL];
  }
  EXPECT_EQ((int32_t)recorded,
            st.m_inventory[mine][PR_COAL] + tr.m_cargo[0][0][1] + st.m_inventory[smelter][PR_COAL]);
  EXPECT_GT(ss->m_economy.HistoryCount(), 0);
  // The smelter was served at the train's first visit, before any coal: it told its lack
  // once, and the coal alone (no ore) does not end that episode. The mine has started and
  // the smelter has not: half the industries serve.
  const std::string smelterName = st.m_name[smelter].text;
  EXPECT_TRUE(Saw("newsflash prio=1 life=30 repeat=0 text=" + smelterName +
                  "_stopped_production_due_to_lack_of_coal."));
  for (int i = 0; i < 256; i++) Tick();
  EXPECT_EQ(st.m_service, 50);
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [&](const std::string& e) {
                            return e.find(smelterName + "_stopped") != std::string::npos;
                          }),
            1);
}

}  // namespace
