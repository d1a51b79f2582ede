// Path searches as the planning thread runs them, across a full track table on a generated
// planet: a double-track main line a hundred tiles long with crossovers and dead-end sidings,
// and a dense yard elsewhere, where every tile is a junction, filling the table to its 3000
// pieces. Also the main thread's share of a submission, the copy of the track.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "sim/astar.h"
#include "sim/trains_pathing.h"
#include "tests/sim/world_build.h"

namespace {

constexpr int c_length = 100;  // tiles along the main line

struct Network {
  std::unique_ptr<World> world;
  std::unique_ptr<PlanBuffer> plan = std::make_unique<PlanBuffer>();
  std::unique_ptr<AStarContext> ctx = std::make_unique<AStarContext>();
  int32_t start = -1;
  int32_t goal = -1;  // the far end of the main line
  int32_t yardStart = -1;

  Network() {
    world = std::make_unique<World>(WORLD_PLANET, "plntx", nullptr);
    if (!WorldBuildGlobe(*world, 7, 5)) return;
    Globe& g = world->m_globe;
    Rails& r = world->m_rails;
    int32_t o = 4000;
    std::vector<int32_t> main = Straight(o, g.m_nodes[o].neighbours[0], c_length);
    std::vector<int32_t> side = Straight(Rot(main[1], main[0], 2), Rot(main[2], main[1], 2),
                                         c_length - 2);
    LayLine(main);
    LayLine(side);
    for (int k = 3; k + 3 < c_length; k++) {
      if (k % 5 == 0) {  // a crossover to the second track and back
        LayTwoWay(main[k - 1], main[k], side[k - 1]);
        LayTwoWay(main[k], side[k - 1], side[k]);
      } else if (k % 3 == 0) {  // a siding off the other side
        int32_t u = Rot(main[k], main[k - 1], 4);
        LayTwoWay(main[k - 1], main[k], u);
        LayLine(Straight(main[k], u, 5));
      }
    }
    start = r.Find(main[0], main[1], main[2]);
    goal = main[c_length - 2];
    yardStart = r.m_cnt;
    Yard(9000);
    PlanBufferFill(*plan, PathTrackOf(r), 0, start, PathGoal{goal, 0, 0}, "Train00");
  }

  int32_t Rot(int32_t t, int32_t from, int32_t delta) {
    return world->m_globe.GetRotatedNeighbour(t, from, delta);
  }
  std::vector<int32_t> Straight(int32_t a, int32_t b, int n) {
    std::vector<int32_t> t{a, b};
    while ((int)t.size() < n) t.push_back(Rot(t.back(), t[t.size() - 2], 3));
    return t;
  }
  // Both directions, when a train can take the piece (its exit two to four edges round from
  // its entry).
  void LayTwoWay(int32_t fr, int32_t md, int32_t to) {
    const Globe& g = world->m_globe;
    int32_t card = g.m_nodes[md].cardinality;
    int32_t turn = (g.FindEdge(md, to) - g.FindEdge(md, fr) + card) % card;
    if (turn < 2 || turn > 4 || world->m_rails.m_cnt + 2 > MAXRAILS) return;
    world->m_rails.AddPiece(fr, md, to);
    world->m_rails.AddPiece(to, md, fr);
  }
  void LayLine(const std::vector<int32_t>& t) {
    for (size_t k = 1; k + 1 < t.size(); k++) LayTwoWay(t[k - 1], t[k], t[k + 1]);
  }
  // Track in every direction on tiles around `centre`, ring by ring, until the table is full.
  void Yard(int32_t centre) {
    const Globe& g = world->m_globe;
    std::vector<int32_t> tiles{centre};
    for (size_t i = 0; i < tiles.size() && world->m_rails.m_cnt + 2 <= MAXRAILS; i++) {
      const TileNode& n = g.m_nodes[tiles[i]];
      for (int a = 0; a < n.cardinality; a++) {
        for (int d = 2; d <= 3; d++) {
          LayTwoWay(n.neighbours[a], tiles[i], n.neighbours[(a + d) % n.cardinality]);
        }
        bool known = false;
        for (int32_t t : tiles) known |= t == n.neighbours[a];
        if (!known) tiles.push_back(n.neighbours[a]);
      }
    }
  }
};

Network& TheNetwork() {
  static Network n;
  return n;
}

void SearchBench(benchmark::State& state, int32_t start, int32_t goal) {
  Network& n = TheNetwork();
  int32_t path[MAXPATHLEN];
  int32_t len = 0, cost = -1;
  for (auto _ : state) {
    len = MAXPATHLEN;
    cost = AStarSearch(*n.ctx, n.plan->track, start, goal, 0, path, &len);
    benchmark::DoNotOptimize(path);
  }
  state.counters["pieces"] = n.plan->track.m_cnt;
  state.counters["cost"] = cost;
}

// From one end of the band to the other.
void BM_AStarSearchAcrossFullTable(benchmark::State& state) {
  SearchBench(state, TheNetwork().start, TheNetwork().goal);
}
BENCHMARK(BM_AStarSearchAcrossFullTable)->Unit(benchmark::kMicrosecond);

// From the yard to a tile no track reaches: the search runs until its closed list is full,
// the most any search can cost.
void BM_AStarSearchUnreachable(benchmark::State& state) {
  SearchBench(state, TheNetwork().yardStart, 10);
}
BENCHMARK(BM_AStarSearchUnreachable)->Unit(benchmark::kMicrosecond);

// The main thread's share of one submission: the track copy (the centres stay).
void BM_PlanBufferFill(benchmark::State& state) {
  Network& n = TheNetwork();
  for (auto _ : state) {
    PlanBufferFill(*n.plan, PathTrackOf(n.world->m_rails), 0, n.start, PathGoal{n.goal, 0, 0},
                   "Train00");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlanBufferFill)->Unit(benchmark::kMicrosecond);

}  // namespace
