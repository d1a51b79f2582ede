#include "sim/astar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plan_fixture.h"
#include "tests/engine/log_capture.h"

namespace {

struct Found {
  int cost;
  std::vector<int> path;
};

Found Search(const PlanTrack& t, int start, int goaltile, uint64_t mask = 0,
             int capacity = MAXPATHLEN) {
  static auto ctx = std::make_unique<AStarContext>();
  std::vector<int> path(capacity, -7);
  int len = capacity;
  int cost = AStarSearch(*ctx, t, start, goaltile, mask, path.data(), &len);
  if (cost < 0) {
    EXPECT_EQ(len, capacity) << "a failed search leaves the length as it was";
    return {cost, {}};
  }
  path.resize(len);
  return {cost, path};
}

}  // namespace

// The shapes every caller relies on: an empty path on the goal tile, the start piece alone
// one step before it, and the length limit of a train's buffer at its edge.
TEST(AStar, PathLengthAndCostAtTheEdges) {
  PlanTrackBuild b(700);
  int p0 = b.Chain(0, 520);  // piece k lies on tile k + 1
  struct Case {
    const char* name;
    int goaltile;
    int cost;
    int len;
  } cases[] = {
      {"start on the goal", 1, 0, 0},
      {"goal one step on", 2, 1, 1},
      {"goal 460 steps on: fills the buffer", 461, 460, 460},
      {"goal 461 steps on: does not fit", 462, -1, 0},
  };
  for (const Case& c : cases) {
    LogCapture log;
    Found f = Search(*b, p0, c.goaltile);
    EXPECT_EQ(f.cost, c.cost) << c.name;
    ASSERT_EQ((int)f.path.size(), c.len) << c.name;
    for (int k = 0; k < c.len; k++) ASSERT_EQ(f.path[k], p0 + k) << c.name;
    EXPECT_EQ(log.Saw("Path exceeded max lenght of 460"), c.cost < 0) << c.name;
  }
}

TEST(AStar, ReportsAnUnreachableGoal) {
  PlanTrackBuild b(40);
  int p0 = b.Chain(0, 5);
  b.Chain(20, 5);  // a second line nothing leads to
  LogCapture log;
  EXPECT_EQ(Search(*b, p0, 23).cost, -1);
  EXPECT_TRUE(log.Saw("Did not find a path (tile 23 att0) numclosed=5.")) << log.lines.size();
}

// Among open nodes of equal f the one nearest the front is taken, and a removal moves the
// last node into the freed place. From S three pieces a, b, c lead on (a a dead end); both b
// and c reach the goal in two more steps. Popping a moves c to the front, so the path runs
// through c, where taking equal nodes in the order they were found would run through b.
TEST(AStar, EqualCostsFollowTheOpenListOrderAfterRemovals) {
  PlanTrackBuild b(20);
  int s = b.Add(10, 0, 1);
  b.Add(0, 1, 2);           // a: a dead end
  b.Add(0, 1, 3);           // b
  int pc = b.Add(0, 1, 4);  // c
  b.Add(1, 3, 5);           // on from b
  int c2 = b.Add(1, 4, 5);  // on from c
  b.Add(3, 5, 6);           // the goal tile 5, from b's side
  b.Add(4, 5, 6);           // and from c's
  Found f = Search(*b, s, 5);
  EXPECT_EQ(f.cost, 3);
  EXPECT_EQ(f.path, (std::vector<int>{s, pc, c2}));
}

// An attribute goal ends on the first tile that carries every bit of the mask; its cost is one
// more than the path. Goal tile -1 with no bits never matches.
TEST(AStar, AttributeGoalNeedsEveryBit) {
  PlanTrackBuild b(40);
  int p0 = b.Chain(0, 10);
  b.track->mdattrib[p0 + 3] = 0x1;        // one bit only
  b.track->mdattrib[p0 + 6] = 0x1 | 0x8;  // both
  Found f = Search(*b, p0, -1, 0x9);
  EXPECT_EQ(f.cost, 7);
  EXPECT_EQ((int)f.path.size(), 6);
  EXPECT_EQ(Search(*b, p0 + 6, -1, 0x9).cost, 1);
  LogCapture log;
  EXPECT_EQ(Search(*b, p0, -1, 0).cost, -1);
  EXPECT_TRUE(log.Saw("Did not find a path (tile -1 att0)"));
}

// The copy may not hold what it should: the search refuses a freed start and tiles off the
// globe, and never steps onto a piece whose middle tile lies off it.
TEST(AStar, RefusesStartsAndTilesOutsideTheCopy) {
  PlanTrackBuild b(30);
  int p0 = b.Chain(0, 6);
  int freed = b.Add(0, 1, 2);
  b.Free(freed);
  int offGlobe = b.Add(50, 60, 70);
  struct Case {
    const char* name;
    int start;
    int goaltile;
  } cases[] = {
      {"freed start", freed, 4},
      {"start past the table", b.track->m_cnt, 4},
      {"negative start", -1, 4},
      {"start tile off the globe", offGlobe, 4},
      {"goal past the globe", p0, 30},
      {"goal below -1", p0, -2},
  };
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_EQ(Search(*b, c.start, c.goaltile).cost, -1) << c.name;
    EXPECT_EQ(log.lines.size(), 1u) << c.name;
  }
  // The only way on to tile 8 runs over a piece whose middle tile lies off the globe: it is
  // passed by, not indexed, and tile 8 stays out of reach.
  b.Add(6, 7, 99);
  b.Add(7, 99, 8);
  b.Add(99, 8, 9);
  LogCapture log;
  EXPECT_EQ(Search(*b, p0, 8).cost, -1);
  EXPECT_TRUE(log.Saw("Did not find a path (tile 8 att0)"));
  EXPECT_EQ(Search(*b, p0, 7).cost, 6);
}

TEST(AStar, ClosedListOverflowEndsTheSearch) {
  // A long one-way ring that never reaches the goal: the closed list fills first.
  PlanTrackBuild b(1300);
  int n = 1200;
  for (int k = 0; k < n; k++) b.Add(k, (k + 1) % n, (k + 2) % n);
  LogCapture log;
  EXPECT_EQ(Search(*b, 0, 1250).cost, -1);
  EXPECT_TRUE(log.Saw("Closed set overflow. numOpen: 0, numClosed:1000"));
}

// The trace must reach the start node: a chain whose parent left the closed list is a failed
// path, not a short one.
TEST(AStar, BacktraceNeedsToReachTheStart) {
  auto ctx = std::make_unique<AStarContext>();
  ctx->closed[0] = AStarNode{1, 4, 0, 0, 0, nullptr, 4};
  ctx->closedAt[4] = 0;
  ctx->closed[1] = AStarNode{2, 5, 1, 0, 1, "noaction", 4};
  ctx->closedAt[5] = 1;
  ctx->numClosed = 2;
  int path[8];
  int len = 8;
  AStarNode goal{3, 6, 2, 0, 2, "noaction", 5};
  ASSERT_TRUE(AStarBacktrace(*ctx, goal, path, &len));
  EXPECT_EQ(len, 2);
  EXPECT_EQ(path[0], 4);
  EXPECT_EQ(path[1], 5);

  goal.parent = 7;  // not in the closed list
  len = 8;
  LogCapture log;
  EXPECT_FALSE(AStarBacktrace(*ctx, goal, path, &len));
  EXPECT_EQ(len, 8);
  EXPECT_EQ(log.lines.size(), 1u);

  goal.parent = 5;
  len = 1;
  EXPECT_FALSE(AStarBacktrace(*ctx, goal, path, &len));
  EXPECT_TRUE(log.Saw("Path exceeded max lenght of 1"));
}

// On random networks of a generated grid, with the grid's own tile width, the search finds a
// shortest way: its cost is the breadth-first distance to the first piece on the goal tile and
// its path a chain of the network.
TEST(AStar, MatchesBreadthFirstDistanceOnRandomNetworks) {
  PlanGrid g(4);
  ASSERT_GT(g.grid.Size(), 0);
  LogCapture quiet;
  int found = 0, unreachable = 0;
  for (uint32_t seed = 1; seed <= 12; seed++) {
    PlanTrackBuild b(g.centres, g.hexw);
    g.RandomNetwork(b, 200 + (int)seed * 60, seed);
    const PlanTrack& t = *b;
    std::mt19937 rng(seed * 7919);
    for (int q = 0; q < 25; q++) {
      int start = (int)(rng() % t.m_cnt);
      if (!t.live[start]) continue;
      int goal = t.md[rng() % t.m_cnt];
      if (goal < 0) continue;
      int bfs = PlanDistanceBfs(t, start, goal);
      Found f = Search(t, start, goal);
      if (bfs < 0 || bfs > MAXPATHLEN) {
        EXPECT_EQ(f.cost, -1) << "seed " << seed << " query " << q;
        unreachable++;
        continue;
      }
      ASSERT_EQ(f.cost, bfs) << "seed " << seed << " query " << q;
      ASSERT_EQ((int)f.path.size(), bfs);
      ASSERT_TRUE(PlanPathIsChain(t, start, goal, f.path.data(), (int)f.path.size()));
      found++;
    }
  }
  // Both outcomes must have been exercised for the comparison to mean something.
  EXPECT_GT(found, 50);
  EXPECT_GT(unreachable, 10);
}
