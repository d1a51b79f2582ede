#include "sim/trains.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "tests/engine/log_capture.h"
#include "trains_fixture.h"

namespace {

struct TrainsTest : TrainsFixture {
  int32_t c = -1;
  std::vector<int32_t> ring, r;

  // The one-way ring of six around an open tile.
  void Ring() {
    c = OpenTile();
    ASSERT_GE(c, 0);
    r = LayRing(c, &ring);
    for (int32_t p : r) ASSERT_GE(p, 0);
  }
  std::vector<std::string> Events() {
    std::vector<std::string> e = PacketMessages(out);
    out.Reset();
    return e;
  }
};

TEST_F(TrainsTest, AddTrainStandsParkedAndIdleOnAPieceWithASuccessor) {
  Ring();
  EXPECT_EQ(tr.AddTrain(c), -1);  // no track on the tile
  int32_t nr = tr.AddTrain(ring[2]);
  ASSERT_EQ(nr, 0);
  EXPECT_STREQ(tr.m_name[nr].text, "Train00");
  EXPECT_EQ(tr.m_src[nr], r[2]);
  EXPECT_EQ(tr.m_dst[nr], r[3]);
  EXPECT_EQ(tr.m_stage[nr], TS_IDLE);
  EXPECT_EQ(tr.m_attrib[nr], TA_PARKED);
  EXPECT_EQ(tr.m_routelen[nr], 0);
  EXPECT_EQ(tr.m_routes[nr][11].station, -1);
  EXPECT_EQ(tr.m_cargo[nr][3][4], 0);
  // A started train with fewer than two stops stays idle.
  Route(nr, {ring[4]});
  EXPECT_TRUE(tr.Start(nr));
  Tick(10);
  EXPECT_EQ(tr.m_stage[nr], TS_IDLE);
  while (tr.m_cnt < MAXTRAINS) ASSERT_GE(tr.AddTrain(ring[0]), 0);
  EXPECT_EQ(tr.AddTrain(ring[0]), -1);
  EXPECT_STREQ(tr.m_name[39].text, "Train39");
  EXPECT_EQ(tr.FindByName("Train17"), 17);
  EXPECT_EQ(tr.FindByName("Train40"), -1);
}

// A route of one stop: the train drives there, unloads, loads, finds its next stop on the tile
// it stands on and goes idle and parked.
TEST_F(TrainsTest, OneStopRouteEndsIdleAndParkedAtItsStop) {
  Ring();
  int32_t nr = Place(r[0], r[1]);
  Route(nr, {ring[3]});
  tr.m_attrib[nr] &= ~TA_PARKED;
  tr.SetStage(nr, TS_PLAN);
  LogCapture log;
  std::vector<int32_t> seen;
  for (int k = 0; k < 4000 && tr.m_stage[nr] != TS_IDLE; k++) {
    if (seen.empty() || seen.back() != tr.m_stage[nr]) seen.push_back(tr.m_stage[nr]);
    Tick();
  }
  // Loading ends in planning, whose entry finds the stop underfoot and goes idle at once.
  EXPECT_EQ(seen, (std::vector<int32_t>{TS_PLAN, TS_DRIVE, TS_ARRIVE, TS_UNLOAD, TS_LOAD}));
  EXPECT_EQ(tr.m_stage[nr], TS_IDLE);
  EXPECT_TRUE(tr.m_attrib[nr] & TA_PARKED);
  EXPECT_EQ(rails.m_mdtile[tr.m_dst[nr]], ring[3]);
  EXPECT_EQ(tr.m_progress[nr], 1.0f);
  EXPECT_EQ(tr.m_pathgoal[nr].tile, -1);
  EXPECT_TRUE(log.Saw("We are already at tile"));
  Tick(240);
  EXPECT_EQ(tr.m_stage[nr], TS_IDLE);
}

// The piece ahead already lies on the stop's tile (a train restarted mid-piece): the plan
// costs 0, and the train pulls in there and unloads at that stop instead of planning forever.
TEST_F(TrainsTest, PlanOfCostZeroArrivesAndUnloadsAtTheRightStop) {
  Ring();
  int32_t nr = Place(r[0], r[1]);
  tr.m_progress[nr] = 0.3f;  // still nearer the middle of the piece behind
  Route(nr, {ring[5], ring[1], ring[3]});
  tr.m_routeidx[nr] = 1;
  tr.m_attrib[nr] &= ~TA_PARKED;
  tr.SetStage(nr, TS_PLAN);
  LogCapture log;
  ASSERT_TRUE(TickUntil([&] { return tr.m_stage[nr] != TS_PLAN; }, 5));
  EXPECT_EQ(tr.m_stage[nr], TS_ARRIVE);
  EXPECT_EQ(tr.m_pathCosts[nr], 0);
  EXPECT_FALSE(tr.m_attrib[nr] & TA_PLANFAILED);
  ASSERT_TRUE(TickUntil([&] { return tr.m_stage[nr] == TS_UNLOAD; }, 2400));
  EXPECT_EQ(tr.m_dst[nr], r[1]);
  EXPECT_GT(tr.m_routelastvisit[nr][1], 0.0);
  EXPECT_EQ(tr.m_routelastvisit[nr][0], 0.0);
  EXPECT_FALSE(log.Saw("Plan failed"));
  ASSERT_TRUE(TickUntil([&] { return tr.m_stage[nr] == TS_LOAD; }, 300));
  EXPECT_EQ(tr.m_routeidx[nr], 2);
}

// No path: the failed plan sets the alert bit and a cool-off of 3.0 s, and the train is not
// searched for again until that has been counted down.
TEST_F(TrainsTest, FailedPlanWaitsOutItsCoolOff) {
  Ring();
  int32_t nr = Place(r[0], r[1]);
  Route(nr, {c, ring[3]});  // the centre has no track
  tr.m_attrib[nr] &= ~TA_PARKED;
  tr.SetStage(nr, TS_PLAN);
  LogCapture log;
  Tick(3);
  EXPECT_EQ(served, 1);
  EXPECT_TRUE(tr.m_attrib[nr] & TA_PLANFAILED);
  EXPECT_GT(tr.m_coolOffPeriod[nr], 2.9f);
  EXPECT_EQ(tr.m_stage[nr], TS_PLAN);
  EXPECT_TRUE(log.Saw("Plan failed for train 0. pathcost = -1"));
  Tick(700);
  EXPECT_EQ(served, 1);
  Tick(30);
  EXPECT_EQ(served, 2);
}

// DEPART on a parked train: only an idle train starts its route over (and is announced on a
// depot tile); one in the middle of a stop or a plan keeps the stop it is serving.
TEST_F(TrainsTest, DepartResetsTheRouteOnlyForAnIdleTrain) {
  Ring();
  w.m_globe.m_nodes[ring[0]].attrib |= TA_DEPOT;
  for (int32_t stage : {TS_UNLOAD, TS_LOAD, TS_PLAN, TS_IDLE}) {
    tr.m_cnt = 0;
    int32_t nr = Place(r[0], r[1]);
    Route(nr, {ring[2], ring[4], ring[5]});
    tr.m_routeidx[nr] = 1;
    tr.m_stage[nr] = stage;
    tr.m_attrib[nr] |= TA_PARKED;
    Events();
    EXPECT_TRUE(tr.Start(nr));
    EXPECT_FALSE(tr.m_attrib[nr] & TA_PARKED) << stage;
    EXPECT_EQ(tr.m_stage[nr], stage);
    EXPECT_EQ(tr.m_routeidx[nr], stage == TS_IDLE ? 0 : 1) << stage;
    std::vector<std::string> news;
    if (stage == TS_IDLE) {
      news = {"newsflash prio=1 life=30 repeat=0 text=Train00_starts_its_maiden_trip."};
    }
    EXPECT_EQ(Events(), news) << stage;
    // Running already: nothing changes.
    tr.m_routeidx[nr] = 2;
    EXPECT_TRUE(tr.Start(nr));
    EXPECT_EQ(tr.m_routeidx[nr], 2);
    EXPECT_TRUE(Events().empty());
  }
  tr.m_routelen[0] = 0;
  EXPECT_FALSE(tr.Start(0));
}

// A request pending, in flight, or published but not yet handed over, when the route is
// cleared or a stop removed: the World's other train still gets its plan, the stopped train
// does not move on an old plan, and when it gets a route again it plans to its current stop.
TEST_F(TrainsTest, CancelledRequestsNeitherStallTheWorldNorGetDriven) {
  enum When { kPending, kInFlight, kPublished };
  enum Action { kClear, kRemoveStop };
  Ring();
  for (When when : {kPending, kInFlight, kPublished}) {
    for (Action action : {kClear, kRemoveStop}) {
      SCOPED_TRACE(testing::Message() << "when " << when << " action " << action);
      // What the last row left with the service is served and handed over first.
      PathingServeNow();
      tr.PlanHandOver();
      tr.m_cnt = 0;
      searched.clear();
      int32_t a = Place(r[0], r[1]), b = Place(r[3], r[4]);
      for (int32_t nr : {a, b}) {
        Route(nr, {ring[2], ring[5]});
        tr.m_attrib[nr] &= ~TA_PARKED;
        tr.SetStage(nr, TS_PLAN);
      }
      if (when == kPending) PathingStop();  // nothing can be submitted
      serve = when != kInFlight;
      Tick();  // a is submitted (unless pending); a published result waits for the next tick
      EXPECT_EQ(searched.size(), when == kPublished ? 1u : 0u);
      EXPECT_EQ(tr.m_requestInFlight, when == kPending ? 0 : 1);
      if (action == kClear) {
        tr.ClearRoute(a);
      } else {
        tr.RemoveRouteSlot(a, 1);
      }
      if (when == kPending) PathingStart(false);
      serve = true;
      ASSERT_TRUE(TickUntil([&] { return tr.m_stage[b] == TS_DRIVE; }, 6));
      EXPECT_EQ(searched.back(), b);
      Tick(480);
      EXPECT_EQ(tr.m_src[a], r[0]);
      EXPECT_EQ(tr.m_dst[a], r[1]);
      EXPECT_EQ(tr.m_progress[a], 0.0f);
      EXPECT_EQ(tr.m_followingPath[a], 0);
      EXPECT_EQ(tr.m_pathRequested[a], 0);
      EXPECT_EQ(tr.m_stage[a], action == kClear ? TS_PLAN : TS_IDLE);
      if (action == kClear) {
        // A new route: the train asks again, for the stop it now has.
        Route(a, {ring[4], ring[1]});
        ASSERT_TRUE(TickUntil([&] { return tr.m_stage[a] == TS_DRIVE; }, 6));
        EXPECT_EQ(tr.m_pathgoal[a].tile, ring[4]);
        EXPECT_EQ(tr.m_pathlen[a], 3);
      }
    }
  }
}

// A result whose train left planning before it was handed over is dropped, and the service is
// free again for the next request.
TEST_F(TrainsTest, HandOverDropsAResultForATrainThatStoppedPlanning) {
  Ring();
  int32_t nr = Place(r[0], r[1]);
  Route(nr, {ring[3], ring[5]});
  tr.m_attrib[nr] &= ~TA_PARKED;
  tr.SetStage(nr, TS_PLAN);
  Tick();
  ASSERT_EQ(tr.m_plan.ready.load(), 1);
  tr.m_stage[nr] = TS_LOAD;  // left planning behind the planner's back
  tr.m_loaddelay[nr] = 10.0f;
  tr.m_pathRequested[nr] = 0;
  Tick();
  EXPECT_EQ(tr.m_plan.ready.load(), 0);
  EXPECT_EQ(tr.m_requestInFlight, 0);
  EXPECT_EQ(tr.m_pathFormulated[nr], 0);
  EXPECT_EQ(tr.m_followingPath[nr], 0);
}

TEST_F(TrainsTest, RemovingAStopMovesTheLastIntoItsSlot) {
  Ring();
  int32_t nr = Place(r[0], r[1]);
  Route(nr, {ring[1], ring[2], ring[3]});
  tr.m_routelastvisit[nr][2] = 7.5;
  tr.m_stage[nr] = TS_DRIVE;
  tr.m_attrib[nr] &= ~TA_PARKED;
  TrainRouteSlot last = tr.m_routes[nr][2];
  LogCapture log;
  tr.RemoveRouteSlot(nr, 3);  // outside the route: nothing changes
  EXPECT_EQ(tr.m_routelen[nr], 3);
  EXPECT_FALSE(log.asserts.empty());
  tr.RemoveRouteSlot(nr, 0);
  EXPECT_EQ(tr.m_routelen[nr], 2);
  EXPECT_EQ(tr.m_routes[nr][0].station, last.station);
  EXPECT_EQ(tr.m_routelastvisit[nr][0], 7.5);
  EXPECT_EQ(tr.m_stage[nr], TS_IDLE);
  EXPECT_TRUE(tr.m_attrib[nr] & TA_PARKED);
}

TEST_F(TrainsTest, RouteCommandsFindTheTrainByName) {
  Ring();
  int32_t nr = Place(r[0], r[1]);
  Route(nr, {ring[2], ring[4], ring[5]});
  struct Row {
    std::string command;
    bool handled;
  } rows[] = {
      {"trainorder globe=0 trainname=Train07 park=0 halt=0 depart=1", false},
      {"routeremove globe=0 trainname=Train00 index=3", false},
      {"routeremove globe=0 trainname=Train00", false},
      {"routeclear globe=0", false},
      {"trainorder globe=0 trainname=Train00 park=0 halt=0 depart=0", true},
      {"routeremove globe=0 trainname=Train00 index=1", true},
      {"routeclear globe=0 trainname=Train00", true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SimHandleMessage(&out, row.command.c_str(), ss.get()), row.handled) << row.command;
  }
  EXPECT_EQ(tr.m_routelen[nr], 0);
  EXPECT_EQ(tr.m_stage[nr], TS_PLAN);
}

TEST_F(TrainsTest, QueriesFindTrainsByPlaceAndStop) {
  Ring();
  int32_t a = Place(r[0], r[1]), b = Place(r[3], r[4]);
  Route(a, {ring[2], ring[4]});
  int32_t out3[2];
  EXPECT_EQ(tr.FindOnTile(ring[1], out3, 2), 1);
  EXPECT_EQ(out3[0], a);
  EXPECT_EQ(tr.FindOnTile(c, out3, 2), 0);
  EXPECT_TRUE(tr.ServesStation(a, tr.m_routes[a][1].station));
  EXPECT_FALSE(tr.ServesStation(b, tr.m_routes[a][1].station));
  Vec3 at = tr.GetPosition(b);
  EXPECT_EQ(tr.FindNearest(at, 0.01f), b);
  Vec3 off = at + Vec3{0.5f, 0.0f, 0.0f};
  EXPECT_EQ(tr.FindNearest(off, 0.49f), -1);
  EXPECT_EQ(tr.FindNearest(off, 0.51f), b);
  const char* name;
  const char* lines[4];
  int32_t count;
  tr.m_cargo[a][0][1] = 12;
  tr.m_cargo[a][1][5] = 99;  // beyond the route: not counted
  tr.GetInfoLines(a, &name, lines, &count);
  EXPECT_STREQ(name, "Train00");
  ASSERT_EQ(count, 4);
  EXPECT_STREQ(lines[1], "blocked: N  parked: Y");
  EXPECT_STREQ(lines[3], "cargo: 12");
}

}  // namespace

namespace {

// Without links put in by a test, a stop's tile is its station's tile in the World.
struct TrainsStationsTest : TrainsFixture {
  void SetUp() override {
    TrainsLinks own = tr.m_links;
    TrainsFixture::SetUp();
    tr.m_links = own;
  }
};

TEST_F(TrainsStationsTest, PullsInAtTheTileOfTheStationOfItsStop) {
  int32_t station = -1, s = -1;
  for (int32_t t = OpenTile(); t >= 0 && station < 0; t = OpenTile(t + 1)) {
    station = w.m_stations.AddStation(0, t);
    s = t;
  }
  ASSERT_GE(station, 0);
  int32_t through = rails.Find(-1, s, -1);
  ASSERT_GE(through, 0);
  int32_t fr = rails.m_frtile[through];
  int32_t before = rails.AddPiece(Ahead(s, fr), fr, s);
  ASSERT_GE(before, 0);
  int32_t nr = Place(before, through);
  ASSERT_GE(nr, 0);
  tr.m_routelen[nr] = 2;
  tr.m_routes[nr][0] = {1, (int16_t)station};
  tr.m_routes[nr][1] = {1, -1};
  tr.m_attrib[nr] &= ~TA_PARKED;
  tr.SetStage(nr, TS_PLAN);
  EXPECT_EQ(tr.m_pathgoal[nr].tile, s);
  ASSERT_TRUE(TickUntil([&] { return tr.m_stage[nr] == TS_UNLOAD; }, 2400));
  EXPECT_EQ(tr.m_dst[nr], through);
  EXPECT_EQ(w.m_stations.FindByTile(rails.m_mdtile[tr.m_dst[nr]]), station);
}

}  // namespace

// Two Worlds of 20 trains each run their routes with the planning thread while the track
// changes under them through the player's commands (laying, extending, clearing tiles) and
// tiles are raised. Run under ThreadSanitizer as well: the thread must touch nothing but its
// plan buffers, and every train must keep standing on track it can drive.
struct TrainsThreaded : testing::Test {
  Packet out;
  std::unique_ptr<SolarSystem> ss = SolarSystemPlanet4(&out, true);
  std::atomic<int32_t> searches{0};
  std::mt19937 rng{11};
  struct Network {
    std::vector<int32_t> tiles;
  } nets[2];

  void SetUp() override {
    ASSERT_TRUE(WorldBuildGlobe(*ss->m_wlds[WORLD_MOON], 4, 6));
    PathingStop();
    PathingSetSearchHook([](void* o, const PlanBuffer*) { ((TrainsThreaded*)o)->searches++; },
                         this);
    PathingStart(true);
  }
  void TearDown() override {
    PathingStop();
    PathingSetSearchHook(nullptr, nullptr);
  }
  // Two-way track over a patch of tiles round `centre`: straight on and single turns.
  void Lay(World& w, int32_t centre, Network& net) {
    const Globe& g = w.m_globe;
    std::vector<uint8_t> seen((size_t)g.m_sz, 0);
    net.tiles = {centre};
    seen[(size_t)centre] = 1;
    for (size_t at = 0; at < net.tiles.size() && net.tiles.size() < 130; at++) {
      const TileNode& n = g.m_nodes[net.tiles[at]];
      for (int i = 0; i < n.cardinality; i++) {
        if (!seen[(size_t)n.neighbours[i]]) {
          seen[(size_t)n.neighbours[i]] = 1;
          net.tiles.push_back(n.neighbours[i]);
        }
      }
    }
    for (int32_t t : net.tiles) {
      const TileNode& n = g.m_nodes[t];
      for (int i = 0; i < n.cardinality; i++) {
        for (int j = i + 2; j < n.cardinality; j++) {
          if (i == 0 && j == n.cardinality - 1) continue;
          w.m_rails.AddPiece(n.neighbours[i], t, n.neighbours[j]);
          w.m_rails.AddPiece(n.neighbours[j], t, n.neighbours[i]);
        }
      }
    }
  }
  int32_t Pick(const Network& net) { return net.tiles[rng() % net.tiles.size()]; }
  // The stops' tiles from a table of station -> tile.
  static void StopsUse(Trains& tr, std::map<int32_t, int32_t>* stops) {
    tr.m_links = TrainsLinks{};
    tr.m_links.owner = stops;
    tr.m_links.stationTile = [](void* o, int32_t s) {
      auto& m = *(std::map<int32_t, int32_t>*)o;
      return m.count(s) ? m[s] : -1;
    };
  }
  std::string Command(int32_t globe, const World& w, const Network& net) {
    std::string g = " globe=" + std::to_string(globe);
    int32_t t = Pick(net);
    const TileNode& n = w.m_globe.m_nodes[t];
    switch (rng() % 4) {
      case 0:
      case 1: {
        int a = (int)(rng() % n.cardinality);
        return "addrails" + g + " fr=" + std::to_string(n.neighbours[a]) + " md=" +
               std::to_string(t) + " to=" + std::to_string(n.neighbours[(a + 3) % n.cardinality]);
      }
      case 2: {
        const char* keys[4] = {" left=1 right=0 forward=0 back=0",
                               " left=0 right=1 forward=0 back=0",
                               " left=0 right=0 forward=1 back=0",
                               " left=0 right=0 forward=0 back=1"};
        return std::string("extendrails") + g + keys[rng() % 4];
      }
      default: return "cleartile" + g + " tile=" + std::to_string(t);
    }
  }
};

TEST_F(TrainsThreaded, TwoWorldsPlanWhileTheTrackChanges) {
  std::map<int32_t, int32_t> stops[2];  // station -> tile, per world
  for (int32_t k = 0; k < 2; k++) {
    World& w = *ss->m_wlds[k];
    int32_t centre = 12;
    while (w.m_globe.m_nodes[centre].cardinality != 6 || w.m_globe.m_nodes[centre].height < 1) {
      centre++;
    }
    Lay(w, centre, nets[k]);
    Trains& tr = w.m_trains;
    StopsUse(tr, &stops[k]);
    for (int32_t s = 0; s < 8; s++) stops[k][s] = Pick(nets[k]);
    for (int i = 0; i < 200 && tr.m_cnt < 20; i++) {
      int32_t nr = tr.AddTrain(Pick(nets[k]));
      if (nr < 0) continue;
      tr.m_routelen[nr] = 3;
      for (int j = 0; j < 3; j++) tr.m_routes[nr][j] = {1, (int16_t)(rng() % 8)};
      tr.m_attrib[nr] &= ~TA_PARKED;
    }
    ASSERT_EQ(tr.m_cnt, 20);
  }
  const int ticks = 240 * 60;
  for (int tick = 0; tick < ticks; tick++) {
    if (tick % 24 == 0) {
      int32_t k = (int32_t)(rng() % 2);
      SimHandleMessage(&out, Command(k, *ss->m_wlds[k], nets[k]).c_str(), ss.get());
    }
    if (tick % 97 == 0) {
      int32_t k = (int32_t)(rng() % 2);
      ss->m_wlds[k]->m_globe.AddFoundation(Pick(nets[k]));
    }
    ss->Update(1, 1.0f / 240.0f);
    out.Reset();
    // In the game 24 ticks take a tenth of a second of real time, ample for the planner;
    // on a loaded test machine the loop could outrun it, so let it catch up as often.
    if (tick % 24 == 23) PathingWaitIdle();
  }
  PathingWaitIdle();
  EXPECT_GT(searches.load(), 100);
  for (int32_t k = 0; k < 2; k++) {
    const Trains& tr = ss->m_wlds[k]->m_trains;
    int driven = 0;
    for (int32_t nr = 0; nr < tr.m_cnt; nr++) {
      driven += tr.m_routelastvisit[nr][0] > 0 || tr.m_routelastvisit[nr][1] > 0 ||
                tr.m_routelastvisit[nr][2] > 0;
    }
    EXPECT_GT(driven, 0) << "world " << k;
  }
}

// A new game destroys the solar system while its trains' requests are queued or searched:
// the destruction waits for a running search, leaves nothing in the ring, and the next game
// plans as before.
TEST_F(TrainsThreaded, NewGameDestroysWorldsWhoseRequestsAreOut) {
  for (int round = 0; round < 6; round++) {
    std::map<int32_t, int32_t> stops;
    for (int32_t k = 0; k < 2; k++) {
      World& w = *ss->m_wlds[k];
      Lay(w, 500 + 40 * round, nets[k]);
      Trains& tr = w.m_trains;
      StopsUse(tr, &stops);
      stops[2 * k] = nets[k].tiles.back();
      stops[2 * k + 1] = nets[k].tiles[nets[k].tiles.size() / 2];
      int32_t nr = tr.AddTrain(nets[k].tiles.front());
      ASSERT_GE(nr, 0);
      tr.m_routelen[nr] = 2;
      tr.m_routes[nr][0] = {1, (int16_t)(2 * k)};
      tr.m_routes[nr][1] = {1, (int16_t)(2 * k + 1)};
      tr.m_attrib[nr] &= ~TA_PARKED;
    }
    for (int i = 0; i <= round % 4; i++) ss->Update(1, 1.0f / 240.0f);
    ss.reset();
    EXPECT_EQ(PathingQueued(), 0);
    ss = SolarSystemPlanet4(&out, true);
    ASSERT_TRUE(WorldBuildGlobe(*ss->m_wlds[WORLD_MOON], 4, 6));
  }
  // The last game's trains plan and drive.
  World& w = *ss->m_wlds[WORLD_PLANET];
  Lay(w, 700, nets[0]);
  std::map<int32_t, int32_t> stops{{0, nets[0].tiles.back()}, {1, nets[0].tiles[5]}};
  Trains& tr = w.m_trains;
  StopsUse(tr, &stops);
  int32_t nr = tr.AddTrain(nets[0].tiles.front());
  tr.m_routelen[nr] = 2;
  tr.m_routes[nr][0] = {1, 0};
  tr.m_routes[nr][1] = {1, 1};
  tr.m_attrib[nr] &= ~TA_PARKED;
  for (int i = 0; i < 2000 && tr.m_stage[nr] != TS_DRIVE; i++) {
    ss->Update(1, 1.0f / 240.0f);
    PathingWaitIdle();
  }
  EXPECT_EQ(tr.m_stage[nr], TS_DRIVE);
}
