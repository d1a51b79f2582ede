#include "sim/trains.h"

#include <gtest/gtest.h>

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
    if (stage == TS_IDLE) news = {"newsflash prio=1 life=30 repeat=0 text=Train00_starts_its_maiden_trip."};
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
