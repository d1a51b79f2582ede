// One path search as the planning thread runs it: from a piece to a far tile across a full
// track table (3000 pieces of branching two-way track on a generated planet), and the copy of
// the track the main thread takes at each submission.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "sim/astar.h"
#include "sim/trains_pathing.h"
#include "tests/sim/world_build.h"

namespace {

struct Network {
  std::unique_ptr<World> world;
  std::unique_ptr<PlanBuffer> plan = std::make_unique<PlanBuffer>();
  std::unique_ptr<AStarContext> ctx = std::make_unique<AStarContext>();
  int32_t cnt = 0;
  uint32_t attrib[MAXPLANPIECES] = {};
  int32_t fr[MAXPLANPIECES], md[MAXPLANPIECES], to[MAXPLANPIECES];
  int32_t start = 0, goal = -1, cost = -1, closed = 0;

  Network() {
    world = std::make_unique<World>(WORLD_PLANET, "plntx", nullptr);
    if (!WorldBuildGlobe(*world, 6, 5)) return;
    Lay();
    PlanBufferFill(*plan, View(), 0, 0, PathGoal{-1, 0, 0}, "Train00");
    // The goal: the tile the longest successful search from piece 0 ends on.
    int32_t path[MAXPATHLEN];
    for (int32_t s = 0; s < cnt; s += 7) {
      int32_t len = MAXPATHLEN;
      int32_t c = AStarSearch(*ctx, plan->track, 0, md[s], 0, path, &len);
      if (c > cost) {
        cost = c;
        goal = md[s];
      }
    }
  }
  PathTrackView View() { return {cnt, attrib, fr, md, to, &world->m_globe}; }

  // Two-way lines that mostly run straight, each branching off the end of a piece laid
  // before: one network with a junction at every branch.
  void Lay() {
    const Globe& g = world->m_globe;
    std::mt19937 rng(11);
    int32_t prev = 5000, cur = g.m_nodes[prev].neighbours[0];
    while (cnt < MAXPLANPIECES) {
      if (cnt > 0) {
        int32_t s = (int32_t)(rng() % cnt);
        prev = md[s];
        cur = to[s];
      }
      for (int i = 0, n = 10 + (int)(rng() % 50); i < n && cnt + 2 <= MAXPLANPIECES; i++) {
        // Mostly straight on, now and then a turn, as players lay track.
        uint32_t r = rng() % 8;
        int32_t next = g.GetRotatedNeighbour(cur, prev, r == 0 ? 2 : r == 1 ? 4 : 3);
        if (next < 0) break;
        Add(prev, cur, next);
        Add(next, cur, prev);
        prev = cur;
        cur = next;
      }
      if (cnt + 2 > MAXPLANPIECES) break;
    }
  }
  void Add(int32_t f, int32_t m, int32_t t) {
    fr[cnt] = f;
    md[cnt] = m;
    to[cnt] = t;
    cnt++;
  }
};

Network& TheNetwork() {
  static Network n;
  return n;
}

void BM_AStarSearchAcrossFullTable(benchmark::State& state) {
  Network& n = TheNetwork();
  int32_t path[MAXPATHLEN];
  int32_t len = 0, cost = -1;
  for (auto _ : state) {
    len = MAXPATHLEN;
    cost = AStarSearch(*n.ctx, n.plan->track, 0, n.goal, 0, path, &len);
    benchmark::DoNotOptimize(path);
  }
  state.counters["pieces"] = n.cnt;
  state.counters["pathlen"] = len;
  state.counters["cost"] = cost;
}
BENCHMARK(BM_AStarSearchAcrossFullTable)->Unit(benchmark::kMicrosecond);

// The main thread's share of one submission: the track copy (the centres stay).
void BM_PlanBufferFill(benchmark::State& state) {
  Network& n = TheNetwork();
  for (auto _ : state) {
    PlanBufferFill(*n.plan, n.View(), 0, 0, PathGoal{n.goal, 0, 0}, "Train00");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlanBufferFill)->Unit(benchmark::kMicrosecond);

}  // namespace
