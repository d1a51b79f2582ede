#include "sim/trains_pathing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "plan_fixture.h"
#include "rails_fixture.h"
#include "sim/trains.h"
#include "sim_fixture.h"
#include "tests/engine/log_capture.h"
#include "tests/support/wait.h"

namespace {

constexpr float c_tick = 1.0f / 240.0f;

// The Rails of one World on a generated tile grid.
struct TrackWorld : RailsWorld {
  TrackWorld() : RailsWorld(3) {}
  // Two-way track along a straight run of n tiles from tile 100; the tiles. Its first piece,
  // (t0, t1, t2), is piece 0.
  std::vector<int> Line(int n) {
    std::vector<int> t = RailsWorld::Line(100, Nb(100, 0), n);
    LayLine(t, true);
    return t;
  }
  PathTrackView View() { return PathTrackOf(r()); }
};

// The planning fields of one Trains object and the hand-over the trains make.
struct TrainsFake {
  int32_t cnt = 0;
  int32_t requested[PATH_MAXTRAINS] = {};
  int32_t formulated[PATH_MAXTRAINS] = {};
  float cool[PATH_MAXTRAINS] = {};
  int32_t dst[PATH_MAXTRAINS] = {};
  PathGoal goal[PATH_MAXTRAINS] = {};
  FixedString names[PATH_MAXTRAINS];
  uint8_t inFlight = 0;
  std::vector<int> results;  // the train of each result taken, in order
  PlanBuffer plan;

  explicit TrainsFake(int n) : cnt(n) {
    for (int i = 0; i < n; i++) names[i].Format("Train%02d", i);
  }
  PathTrainsView View() {
    return {cnt, requested, formulated, cool, dst, goal, names, &inFlight};
  }
  void Want(int nr, int start, int goaltile, uint64_t mask = 0) {
    requested[nr] = 1;
    formulated[nr] = 0;
    dst[nr] = start;
    goal[nr] = PathGoal{goaltile, 0, mask};
  }
  int32_t Submit(TrackWorld& tw) { return PathingSubmit(plan, View(), tw.View(), c_tick); }
  bool HandOver() {
    if (!PlanBufferTake(plan)) return false;
    inFlight = 0;
    formulated[plan.nr] = 1;
    requested[plan.nr] = 0;
    results.push_back(plan.nr);
    return true;
  }
};

// Every test starts from a stopped service and leaves it stopped.
struct Pathing : ::testing::Test {
  void SetUp() override { PathingStop(); }
  void TearDown() override {
    PathingStop();
    PathingSetSearchHook(nullptr, nullptr);
  }
};

}  // namespace

TEST_F(Pathing, StoppedServiceTakesNoRequest) {
  TrackWorld tw;
  std::vector<int> t = tw.Line(8);
  TrainsFake a(1);
  a.Want(0, 0, t[5]);
  a.cool[0] = 1.0f;
  EXPECT_EQ(a.Submit(tw), -1);
  EXPECT_EQ(a.inFlight, 0);
  EXPECT_EQ(a.cool[0], 1.0f);
  EXPECT_EQ(PathingServeNow(), 0);
}

// One value of the last served train is shared by both Worlds: each submission starts looking
// after it, whichever Trains object made it. Train 0 comes first after a start.
TEST_F(Pathing, RoundRobinRunsAfterTheLastServedTrainAcrossWorlds) {
  TrackWorld tw;
  std::vector<int> t = tw.Line(10);
  PathingStart(false);
  EXPECT_EQ(pathingLastServed, -1);
  TrainsFake a(3), b(4);
  for (int i = 0; i < 3; i++) a.Want(i, 0, t[6]);
  for (int i = 0; i < 4; i++) b.Want(i, 0, t[6]);
  struct Step {
    TrainsFake* trains;
    int expect;
  } steps[] = {
      {&a, 0}, {&b, 1}, {&a, -1},  // a's request is still out
      {nullptr, 0},                // serve and hand over
      {&a, 2}, {&b, 3}, {nullptr, 0},
      {&a, 1},                     // wraps past the end of a's trains
      {&b, 2}, {nullptr, 0},
      {&a, -1},                    // nothing left waiting in a
      {&b, 0},
  };
  int k = 0;
  for (const Step& s : steps) {
    if (!s.trains) {
      PathingServeNow();
      a.HandOver();
      b.HandOver();
    } else {
      EXPECT_EQ(s.trains->Submit(tw), s.expect)
          << "step " << k;
    }
    k++;
  }
  EXPECT_EQ(a.results, (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(b.results, (std::vector<int>{1, 3, 2}));
}

// A waiting train's cool-off runs down only in submissions that look at it and pass it over;
// while its Trains object has a request out nothing is counted.
TEST_F(Pathing, CoolOffCountsDownOnlyForTrainsPassedOver) {
  TrackWorld tw;
  std::vector<int> t = tw.Line(10);
  PathingStart(false);
  TrainsFake a(2);
  a.Want(0, 0, t[6]);
  a.Want(1, 0, t[6]);
  a.cool[0] = PATH_COOLOFF;
  EXPECT_EQ(a.Submit(tw), 1);
  EXPECT_FLOAT_EQ(a.cool[0], PATH_COOLOFF - c_tick);
  for (int i = 0; i < 100; i++) EXPECT_EQ(a.Submit(tw), -1);
  EXPECT_FLOAT_EQ(a.cool[0], PATH_COOLOFF - c_tick) << "counted while a request was out";
  PathingServeNow();
  ASSERT_TRUE(a.HandOver());

  // Alone now: 3.0 s of ticks at 240 a second pass it over before it is submitted (720, or
  // 721 where the float steps leave a rounding rest above 0).
  a.cool[0] = PATH_COOLOFF;
  int passed = 0;
  while (a.Submit(tw) < 0 && passed < 2000) passed++;
  EXPECT_NEAR(passed, 720, 1);
  EXPECT_EQ(a.plan.nr, 0);
}

// What a served request leaves in the buffer: the path and cost of a search on the copy, and
// for a goal with no tile and no bits, no search at all.
TEST_F(Pathing, ServedRequestsLeaveTheirResultInTheBuffer) {
  TrackWorld tw;
  std::vector<int> t = tw.Line(12);
  int station = t[8];
  tw.globe().m_nodes[station].attrib |= TA_STATION;
  int start = 0;  // (t0, t1, t2), the line's first piece
  struct Case {
    const char* name;
    int goaltile;
    uint64_t mask;
    int cost;
    int pathlen;
    const char* logged;
  } cases[] = {
      {"goal tile", t[6], 0, 5, 5, nullptr},
      {"goal on the start tile", t[1], 0, 0, 0, nullptr},
      {"attribute goal", -1, TA_STATION, 8, 7,
       "Train00 found a path of length 7, cost 8 to tile attrib station"},
      {"unreachable attribute", -1, TA_DEPOT, -1, 0, "Could not find a path from 0 to depot"},
      {"no goal", -1, 0, -1, 0, "Cannot plan a path to unkown location."},
  };
  PathingStart(false);
  for (const Case& c : cases) {
    TrainsFake a(1);
    a.Want(0, start, c.goaltile, c.mask);
    LogCapture log;
    ASSERT_EQ(a.Submit(tw), 0) << c.name;
    EXPECT_FALSE(PlanBufferTake(a.plan)) << c.name << ": taken before it was served";
    EXPECT_EQ(PathingServeNow(), 1);
    ASSERT_TRUE(a.HandOver()) << c.name;
    EXPECT_EQ(a.plan.cost, c.cost) << c.name;
    EXPECT_EQ(a.plan.pathlen, c.pathlen) << c.name;
    if (c.logged) {
      EXPECT_TRUE(log.Saw(c.logged)) << c.name;
    }
    if (c.mask == 0 && c.goaltile < 0) {
      EXPECT_FALSE(log.Saw("Did not find")) << c.name << ": searched without a goal";
    }
    if (c.cost >= 0 && c.goaltile >= 0) {
      EXPECT_TRUE(PlanPathIsChain(a.plan.track, start, c.goaltile, a.plan.path, c.pathlen));
    }
    EXPECT_FALSE(PlanBufferTake(a.plan)) << c.name << ": taken twice";
  }
}

// The search works on what the track was at submission, whatever the main thread does next.
TEST_F(Pathing, SearchSeesTheTrackAsSubmitted) {
  TrackWorld tw;
  std::vector<int> t = tw.Line(12);
  PathingStart(false);
  TrainsFake a(1);
  a.Want(0, 0, t[9]);
  ASSERT_EQ(a.Submit(tw), 0);
  for (int s = tw.r().m_cnt - 1; s >= 2; s--) tw.r().Remove(s);
  PathingServeNow();
  ASSERT_TRUE(a.HandOver());
  EXPECT_EQ(a.plan.cost, 8);

  // The next request copies again: the line is cut now.
  a.Want(0, 0, t[9]);
  LogCapture log;
  ASSERT_EQ(a.Submit(tw), 0);
  PathingServeNow();
  ASSERT_TRUE(a.HandOver());
  EXPECT_EQ(a.plan.cost, -1);
}

// Tile centres are copied again only when the Globe raised a tile since the last copy.
TEST_F(Pathing, CentresAreCopiedAgainOnlyAfterARaise) {
  TrackWorld tw;
  std::vector<int> t = tw.Line(6);
  auto plan = std::make_unique<PlanBuffer>();
  PathGoal goal{t[3], 0, 0};
  Globe& g = tw.globe();
  PlanBufferFill(*plan, tw.View(), 0, 0, goal, "Train00");
  ASSERT_EQ(plan->track.m_sz, g.m_sz);
  EXPECT_EQ(plan->track.m_hexw, g.m_hexw);
  Vec3 before = g.m_nodes[t[2]].pos;
  EXPECT_EQ(plan->track.centres[t[2]].z, before.z);

  g.m_nodes[t[2]].pos.z += 0.5f;  // moved behind the counter's back: the copy keeps its value
  PlanBufferFill(*plan, tw.View(), 0, 0, goal, "Train00");
  EXPECT_EQ(plan->track.centres[t[2]].z, before.z);

  for (auto raise : {+[](Globe& gl, int tile) { gl.RaiseTile(tile, 1); },
                     +[](Globe& gl, int tile) { gl.AddFoundation(tile); }}) {
    raise(g, t[1]);
    PlanBufferFill(*plan, tw.View(), 0, 0, goal, "Train00");
    EXPECT_EQ(plan->track.centres[t[1]].z, g.m_nodes[t[1]].pos.z);
    EXPECT_EQ(plan->track.centres[t[2]].z, g.m_nodes[t[2]].pos.z);
  }
}

// Stopping drops what is queued and forgets it; a new start begins afresh.
TEST_F(Pathing, StopDropsQueuedRequestsAndStartBeginsAfresh) {
  TrackWorld tw;
  std::vector<int> t = tw.Line(8);
  PathingStart(false);
  TrainsFake a(3), b(3);
  a.Want(2, 0, t[5]);
  b.Want(1, 0, t[5]);
  ASSERT_EQ(a.Submit(tw), 2);
  ASSERT_EQ(b.Submit(tw), 1);
  EXPECT_EQ(PathingQueued(), 2);
  PathingStop();
  EXPECT_FALSE(PathingRunning());
  EXPECT_EQ(PathingQueued(), 0);
  EXPECT_FALSE(PlanBufferTake(a.plan));

  PathingStart(false);
  EXPECT_EQ(pathingLastServed, -1);
  EXPECT_EQ(PathingQueued(), 0);
  a.inFlight = b.inFlight = 0;
  a.Want(0, 0, t[5]);
  EXPECT_EQ(a.Submit(tw), 0);
  EXPECT_EQ(PathingServeNow(), 1);
  EXPECT_TRUE(a.HandOver());
}

// Cancelling takes out only the cancelled buffer's request; marking a train's result as
// unwanted touches only that train's outstanding request.
TEST_F(Pathing, CancelTakesOutOnlyItsOwnRequest) {
  TrackWorld tw;
  std::vector<int> t = tw.Line(8);
  PathingStart(false);
  auto a = std::make_unique<TrainsFake>(2);
  TrainsFake b(2);
  a->Want(0, 0, t[5]);
  b.Want(1, 0, t[5]);
  ASSERT_EQ(a->Submit(tw), 0);
  ASSERT_EQ(b.Submit(tw), 1);

  PlanBufferCancel(b.plan, 0);
  EXPECT_EQ(b.plan.cancelled, 0) << "train 0 of b has nothing out";
  PlanBufferCancel(b.plan, 1);
  EXPECT_EQ(b.plan.cancelled, 1);

  a.reset();  // the buffer's destructor cancels
  EXPECT_EQ(PathingQueued(), 1);
  EXPECT_EQ(PathingServeNow(), 1);
  EXPECT_TRUE(b.HandOver());
  EXPECT_EQ(b.plan.cost, 4);
}

// On laid track: a line with a branch turning off at tile c. A plan to the branch runs over
// the turn, and a train at the junction in front of it picks the turn; a plan to c itself
// ends right before the junction, where the piece on the goal tile is taken.
TEST_F(Pathing, PlansOverAJunctionOfLaidTrack) {
  TrackWorld tw;
  Rails& r = tw.r();
  int hex = tw.Hexagon(100);
  ASSERT_GE(hex, 0);
  std::vector<int> t = tw.RailsWorld::Line(tw.Nb(hex, 0), hex, 9);
  tw.LayLine(t, true);
  int c = t[4];
  int b1 = tw.globe().GetRotatedNeighbour(c, t[3], 2);
  int b2 = tw.Ahead(c, b1);
  int turn = r.AddPiece(t[3], c, b1);
  r.AddPiece(c, b1, b2);
  r.AddPiece(b1, b2, tw.Ahead(b1, b2));
  ASSERT_GE(turn, 0);
  int start = r.Find(t[0], t[1], t[2]);
  int beforeJunction = r.Find(t[2], t[3], c);

  PathingStart(false);
  TrainsFake a(1);
  struct Case {
    int goaltile;
    int cost;
  } cases[] = {{b2, 5}, {c, 3}};
  for (const Case& k : cases) {
    a.Want(0, start, k.goaltile);
    ASSERT_EQ(a.Submit(tw), 0);
    PathingServeNow();
    ASSERT_TRUE(a.HandOver());
    const PlanBuffer& p = a.plan;
    EXPECT_EQ(p.cost, k.cost) << "goal " << k.goaltile;
    ASSERT_TRUE(PlanPathIsChain(p.track, start, k.goaltile, p.path, p.pathlen));
    int succ[4];
    int n = r.GetSuccessors(beforeJunction, succ, 4);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(PathChooseSuccessor(p.path, p.pathlen, succ, n, r.m_mdtile, k.goaltile), turn);
  }
}

// At a junction the train takes the last successor in the path; where the path ends right in
// front of the goal, the successor on the goal tile.
TEST(PathChoose, SuccessorAtAJunction) {
  int32_t mdtile[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  int32_t path[] = {1, 2, 5, 7};
  struct Case {
    const char* name;
    std::vector<int32_t> succ;
    int goaltile;
    int expect;
  } cases[] = {
      {"one in the path", {3, 5}, 9, 5},
      {"both in the path: the later slot", {5, 7}, 9, 7},
      {"none in the path, one on the goal", {3, 8}, 8, 8},
      {"none in the path, two on the goal tile", {3, 4}, 4, 4},
      {"none in the path, none on the goal", {3, 4}, 9, -1},
      {"no goal tile", {3, 4}, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathChooseSuccessor(path, 4, c.succ.data(), (int)c.succ.size(), mdtile, c.goaltile),
              c.expect)
        << c.name;
  }
}

// ---- the thread (also run under ThreadSanitizer)

namespace {

// Holds every search until released; records which buffers were searched.
struct SearchGate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::vector<const PlanBuffer*> searched;
  static void Hook(void* data, const PlanBuffer* plan) {
    auto* g = (SearchGate*)data;
    std::unique_lock<std::mutex> lock(g->m);
    g->searched.push_back(plan);
    g->cv.notify_all();
    g->cv.wait(lock, [g] { return g->open; });
  }
  void WaitForSearches(size_t n) {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return searched.size() >= n; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m);
    open = true;
    cv.notify_all();
  }
};

}  // namespace

struct PathingThreaded : Pathing {};

// A Trains object destroyed while its search runs waits for that search; one destroyed while
// its request is queued takes the request out, and it is never searched.
TEST_F(PathingThreaded, DestroyingWaitsForItsSearchAndDropsItsQueuedRequest) {
  TrackWorld tw;
  std::vector<int> t = tw.Line(10);
  SearchGate gate;
  PathingSetSearchHook(SearchGate::Hook, &gate);
  PathingStart(true);
  auto a = std::make_unique<TrainsFake>(1);
  auto b = std::make_unique<TrainsFake>(1);
  const PlanBuffer* bplan = &b->plan;
  a->Want(0, 0, t[7]);
  b->Want(0, 0, t[7]);
  ASSERT_EQ(a->Submit(tw), 0);
  gate.WaitForSearches(1);  // the thread holds a's search
  ASSERT_EQ(b->Submit(tw), 0);
  EXPECT_EQ(PathingQueued(), 1);
  b.reset();
  EXPECT_EQ(PathingQueued(), 0);

  std::atomic<bool> released{false};
  // The gate stays shut a moment: a destruction that did not wait for the held search would
  // return within it. Nothing is waited for; a slow machine only makes the moment longer.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    released = true;
    gate.Open();
  });
  a.reset();  // returns only once the held search has published
  EXPECT_TRUE(released.load());
  opener.join();
  PathingWaitIdle();
  std::lock_guard<std::mutex> lock(gate.m);
  ASSERT_EQ(gate.searched.size(), 1u);
  EXPECT_NE(gate.searched[0], bplan);
}

// The thread plans for the trains of two Worlds while the main thread lays, extends and
// removes track, clears tiles, raises them and updates the signals between submissions.
// Every published path is a chain in the copy it was planned on.
TEST_F(PathingThreaded, PlansWhileTheTrackChanges) {
  TrackWorld tw;
  Rails& r = tw.r();
  Globe& g = tw.globe();
  std::mt19937 rng(5);
  auto livePiece = [&] {
    for (;;) {
      int s = (int)(rng() % r.m_cnt);
      if (r.IsPiece(s)) return s;
    }
  };
  // Random walks, most branching off the end of a piece already laid, most laid both ways:
  // one network with junctions and one-way stretches.
  while (r.m_cnt < 600) {
    int prev = 200 + (int)(rng() % 1000);
    int cur = tw.Nb(prev, 0);
    if (r.m_cnt > 0 && rng() % 10 < 8) {
      int s = livePiece();
      prev = r.m_mdtile[s];
      cur = r.m_totile[s];
    }
    for (int i = 0, n = 5 + (int)(rng() % 40); i < n; i++) {
      int next = g.GetRotatedNeighbour(cur, prev, 2 + (int)(rng() % 3));
      r.AddPiece(prev, cur, next);
      if (rng() % 10 < 7) r.AddPiece(next, cur, prev);
      prev = cur;
      cur = next;
    }
  }
  std::vector<std::unique_ptr<TrainsFake>> worlds;
  for (int w = 0; w < 2; w++) worlds.push_back(std::make_unique<TrainsFake>(20));
  // A train stands on the piece it plans from: the rails keep track that a train occupies.
  auto want = [&](TrainsFake& tr, int nr) {
    tr.Want(nr, livePiece(), r.m_mdtile[livePiece()]);
    tw.trains.clear();
    for (auto& t : worlds) {
      for (int i = 0; i < t->cnt; i++) tw.trains.push_back({t->dst[i], t->dst[i], 0.0f});
    }
  };
  for (auto& tr : worlds) {
    for (int i = 0; i < tr->cnt; i++) want(*tr, i);
  }
  PathingStart(true);
  int checked = 0, raised = 0;
  // 300 checked plans end the run; the deadline only bounds it on a starved machine.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (checked < 300 && std::chrono::steady_clock::now() < deadline) {
    switch (rng() % 6) {
      case 0: {  // lay a piece on from one that exists
        int s = livePiece();
        int next = tw.Ahead(r.m_mdtile[s], r.m_totile[s]);
        if (next >= 0 && r.m_cnt < 1000) r.AddPiece(r.m_mdtile[s], r.m_totile[s], next);
        break;
      }
      case 1:
        r.m_lastcreated = livePiece();
        r.Extend(0, 0, 1, 0);
        break;
      case 2:
        if (r.m_cnt > 400) r.RemoveAtTile(r.m_mdtile[livePiece()]);
        break;
      case 3:
        if (raised < 200 && rng() % 8 == 0) {
          g.RaiseTile(r.m_mdtile[livePiece()], 1);
          raised++;
        }
        break;
      default:
        r.Update();  // blocks and signals
        break;
    }
    for (auto& tr : worlds) {
      tr->Submit(tw);
      if (!tr->HandOver()) continue;
      const PlanBuffer& p = tr->plan;
      if (p.cost >= 0) {
        ASSERT_TRUE(PlanPathIsChain(p.track, p.start, p.goal.tile, p.path, p.pathlen));
        checked++;
      }
      want(*tr, p.nr);
    }
  }
  PathingWaitIdle();
  EXPECT_GT(checked, 20);
}

// ---- with the Trains of a solar system

namespace {

// Stop tiles of the trains laid by TrainOnLine, by station number.
struct StopTiles {
  std::vector<int32_t> tiles;
  static int32_t Tile(void* o, int32_t station) {
    auto* s = (StopTiles*)o;
    return station >= 0 && station < (int32_t)s->tiles.size() ? s->tiles[station] : -1;
  }
};

// Lays a straight two-way line of 14 tiles from a hexagon of the world's grid and puts a
// started train on it with two stops along the line; its number. It asks for a plan in the
// World's next tick. The World's trains find their stops' tiles in `stops`.
int32_t TrainOnLine(World& w, StopTiles* stops) {
  Globe& g = w.m_globe;
  int32_t a = 40;
  while (a < g.m_sz && g.m_nodes[a].cardinality != 6) a++;
  std::vector<int32_t> t{a, g.m_nodes[a].neighbours[0]};
  while (t.size() < 14) t.push_back(g.GetRotatedNeighbour(t.back(), t[t.size() - 2], 3));
  for (size_t k = 1; k + 1 < t.size(); k++) {
    w.m_rails.AddPiece(t[k - 1], t[k], t[k + 1]);
    w.m_rails.AddPiece(t[k + 1], t[k], t[k - 1]);
  }
  Trains& tr = w.m_trains;
  // Stops without stations: nothing is unloaded or loaded there.
  tr.m_links = TrainsLinks{};
  tr.m_links.owner = stops;
  tr.m_links.stationTile = StopTiles::Tile;
  int32_t nr = tr.AddTrain(t[2]);
  if (nr < 0) return -1;
  stops->tiles = {t[10], t[4]};
  tr.m_routelen[nr] = 2;
  tr.m_routes[nr][0] = {1, 0};
  tr.m_routes[nr][1] = {1, 1};
  tr.Start(nr);
  return nr;
}

}  // namespace

// A game change destroys the solar system while the thread searches for one of its Worlds
// and the other World's request waits in the ring: the destruction waits for that one search,
// nothing of the old game stays queued, and the next game plans as usual.
TEST_F(PathingThreaded, GameChangeWaitsForTheRunningSearchAndDropsTheQueue) {
  trainsRand = [] { return 0; };
  SearchGate gate;
  PathingSetSearchHook(SearchGate::Hook, &gate);
  PathingStart(true);
  Packet out;
  auto ss = SolarSystemPlanet4(&out, true);
  World& planet = *ss->m_wlds[WORLD_PLANET];
  World& moon = *ss->m_wlds[WORLD_MOON];
  ASSERT_TRUE(WorldBuildGlobe(moon, 3, 5));
  StopTiles planetStops, moonStops;
  ASSERT_GE(TrainOnLine(planet, &planetStops), 0);
  ASSERT_GE(TrainOnLine(moon, &moonStops), 0);
  planet.Update(2, c_tick);
  gate.WaitForSearches(1);  // the planet's search is held
  moon.Update(2, c_tick);
  EXPECT_EQ(PathingQueued(), 1);

  std::atomic<bool> released{false};
  // The moon, destroyed first, takes its request out before the planet waits for its search;
  // only then does the gate open (a moment later, which a destruction that did not wait for
  // the search would not outlast).
  std::thread opener([&] {
    EXPECT_TRUE(WaitFor("the destroyed moon's request to leave the ring", 30,
                        [] { return PathingQueued() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    released = true;
    gate.Open();
  });
  ss.reset();
  EXPECT_TRUE(released.load()) << "destroyed while its search ran";
  opener.join();
  EXPECT_EQ(PathingQueued(), 0);
  {
    std::lock_guard<std::mutex> lock(gate.m);
    EXPECT_EQ(gate.searched.size(), 1u);
  }

  auto next = SolarSystemPlanet4(&out);
  World& w = *next->m_wlds[WORLD_PLANET];
  StopTiles stops;
  int32_t nr = TrainOnLine(w, &stops);
  ASSERT_GE(nr, 0);
  for (int i = 0; i < 20 && w.m_trains.m_stage[nr] != TS_DRIVE; i++) {
    w.Update(1, c_tick);
    PathingWaitIdle();
  }
  EXPECT_EQ(w.m_trains.m_stage[nr], TS_DRIVE);
  EXPECT_GT(w.m_trains.m_pathlen[nr], 0);
  next.reset();
  trainsRand = rand;
}

namespace {

// Lays both ways round the tiles at `radius` steps from `centre`, in order of their angle
// about it, each piece only where a train can take it (exit two to four edges round from the
// entry); the ring's tiles with the neighbours along it.
void RingLay(World& w, int32_t centre, int radius,
             std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>>* along) {
  Globe& g = w.m_globe;
  std::map<int32_t, int> dist{{centre, 0}};
  std::vector<int32_t> frontier{centre}, ring;
  for (int d = 1; d <= radius; d++) {
    std::vector<int32_t> next;
    for (int32_t t : frontier) {
      for (int e = 0; e < g.m_nodes[t].cardinality; e++) {
        int32_t n = g.m_nodes[t].neighbours[e];
        if (dist.emplace(n, d).second) next.push_back(n);
      }
    }
    frontier = next;
  }
  Vec3 c = g.m_nodes[centre].pos, up = Normalize(c);
  Vec3 x = Normalize(g.m_nodes[g.m_nodes[centre].neighbours[0]].pos - c);
  Vec3 y = Cross(up, x);
  ring = frontier;
  std::sort(ring.begin(), ring.end(), [&](int32_t a, int32_t b) {
    Vec3 da = g.m_nodes[a].pos - c, db = g.m_nodes[b].pos - c;
    return atan2f(Dot(da, y), Dot(da, x)) < atan2f(Dot(db, y), Dot(db, x));
  });
  size_t n = ring.size();
  for (size_t i = 0; i < n; i++) {
    int32_t fr = ring[(i + n - 1) % n], md = ring[i], to = ring[(i + 1) % n];
    int32_t card = g.m_nodes[md].cardinality;
    int32_t e0 = g.FindEdge(md, fr), e1 = g.FindEdge(md, to);
    int32_t turn = (e1 - e0 + card) % card;
    if (e0 < 0 || e1 < 0 || turn < 2 || turn > 4) continue;
    w.m_rails.AddPiece(fr, md, to);
    w.m_rails.AddPiece(to, md, fr);
    (*along)[md].push_back({fr, to});
  }
}

// Three rings that overlap, with every turn a train can take from one onto another where
// they meet.
void TrackRings(World& w, int32_t centre, int radius) {
  Globe& g = w.m_globe;
  std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> along;
  RingLay(w, centre, radius, &along);
  for (int e : {0, 2}) {
    int32_t c = centre;
    for (int k = 0; k < radius; k++) c = g.m_nodes[c].neighbours[e];
    RingLay(w, c, radius, &along);
  }
  for (const auto& [md, ways] : along) {
    int32_t card = g.m_nodes[md].cardinality;
    for (size_t i = 0; i < ways.size(); i++) {
      for (size_t j = 0; j < ways.size(); j++) {
        if (i == j) continue;
        for (int32_t fr : {ways[i].first, ways[i].second}) {
          for (int32_t to : {ways[j].first, ways[j].second}) {
            int32_t turn = (g.FindEdge(md, to) - g.FindEdge(md, fr) + card) % card;
            if (fr != to && turn >= 2 && turn <= 4) w.m_rails.AddPiece(fr, md, to);
          }
        }
      }
    }
  }
}

}  // namespace

// Two Worlds of 20 trains each plan between their stops for a minute of game time while the
// main thread lays, extends and clears track and raises tiles; the Worlds update their signals
// every tick. Every result the thread publishes is a chain in the copy it was planned on.
TEST_F(PathingThreaded, TwoWorldsOfTrainsPlanWhileTheTrackChanges) {
  trainsRand = [] { return 0; };
  PathingStart(true);
  Packet out;
  auto ss = SolarSystemPlanet4(&out, true);
  ASSERT_TRUE(WorldBuildGlobe(*ss->m_wlds[WORLD_MOON], 3, 5));
  std::mt19937 rng(17);
  StopTiles stops[2];
  for (int wi = 0; wi < 2; wi++) {
    World& w = *ss->m_wlds[wi];
    Rails& r = w.m_rails;
    TrackRings(w, 300 + 37 * wi, 4);
    Trains& tr0 = w.m_trains;
    tr0.m_links = TrainsLinks{};
    tr0.m_links.owner = &stops[wi];
    tr0.m_links.stationTile = StopTiles::Tile;
    for (int k = 0; k < 12; k++) stops[wi].tiles.push_back(r.m_mdtile[rng() % r.m_cnt]);
    Trains& tr = w.m_trains;
    while (tr.m_cnt < 20) {
      int32_t s = (int32_t)(rng() % r.m_cnt);
      int32_t nr = r.IsPiece(s) ? tr.AddTrain(r.m_mdtile[s]) : -1;
      if (nr < 0) continue;
      tr.m_routelen[nr] = 3;
      for (int k = 0; k < 3; k++) {
        tr.m_routes[nr][k] = {1, (int16_t)(rng() % stops[wi].tiles.size())};
      }
      tr.Start(nr);
    }
  }
  int checked = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int tick = 0; tick < 60 * 240 && std::chrono::steady_clock::now() < deadline; tick++) {
    World& w = *ss->m_wlds[rng() % 2];
    Rails& r = w.m_rails;
    int32_t s = (int32_t)(rng() % r.m_cnt);
    // Every two seconds the rings are laid again where pieces were cleared, so that the
    // trains keep finding ways while the track changes under them.
    if (tick % 480 == 0) TrackRings(w, 300 + 37 * w.m_index, 4);
    if (r.IsPiece(s)) {
      switch (rng() % 32) {
        case 0:
          if (r.m_cnt < 2000) {
            r.AddPiece(r.m_mdtile[s], r.m_totile[s],
                       w.m_globe.GetRotatedNeighbour(r.m_totile[s], r.m_mdtile[s], 3));
          }
          break;
        case 1:
          r.m_lastcreated = s;
          r.Extend(0, 0, 1, 0);
          break;
        case 2:
          if (r.m_cnt > 150) w.ClearTile(r.m_mdtile[s], false);
          break;
        case 3:
          if (rng() % 16 == 0) w.m_globe.RaiseTile(r.m_mdtile[s], 1);
          break;
        default:
          break;
      }
    }
    ss->Update(1, c_tick);
    // In the game 24 ticks take a tenth of a second, ample for the planner; on a loaded test
    // machine the loop could outrun it, so let it catch up as often.
    if (tick % 24 == 23) PathingWaitIdle();
    for (World* each : ss->m_wlds) {
      const PlanBuffer& p = each->m_trains.m_plan;
      // Published and not yet taken: the thread is done with this buffer.
      if (p.outstanding && p.ready.load(std::memory_order_acquire) && p.cost >= 0) {
        ASSERT_TRUE(PlanPathIsChain(p.track, p.start, p.goal.tile, p.path, p.pathlen));
        checked++;
      }
    }
  }
  PathingWaitIdle();
  EXPECT_GT(checked, 20);
  ss.reset();
  trainsRand = rand;
}
