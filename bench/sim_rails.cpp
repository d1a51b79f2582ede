// Track work on a full network: laying and removing pieces among 3000, renumbering the blocks
// of 3000 pieces, and laying one piece as the "addrails" command does (conflict flag, then
// the next tick's block renumbering and signal update). On a generated planet4 world.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/log.h"
#include "sim/rails.h"
#include "sim/wld.h"
#include "tests/sim/world_build.h"

namespace {

struct Network {
  std::unique_ptr<World> world;
  std::unique_ptr<Rails> rails;
  int spareFr = -1, spareMd = -1, spareTo = -1;  // a piece that fits but is not laid

  explicit Network(int pieces) {
    logHook = nullptr;
    world = std::make_unique<World>(0, "plntx", nullptr);
    if (!WorldBuildGlobe(*world, 4, 0)) return;
    rails = std::make_unique<Rails>(&world->m_parts);
    const Globe& g = world->m_globe;
    // Two-way pairs tile by tile: every turn and crossing of each hexagon, so most tiles are
    // junctions with signals, as in a busy network.
    for (int md = 12; md < g.m_sz && rails->m_cnt < pieces; md++) {
      const int32_t* nb = g.m_nodes[md].neighbours;
      for (int i = 0; i < 6; i++) {
        for (int j = i + 2; j < 6 && j - i < 5 && rails->m_cnt < pieces; j++) {
          rails->AddPiece(nb[i], md, nb[j]);
          rails->AddPiece(nb[j], md, nb[i]);
        }
      }
    }
    int md = g.m_sz - 1;
    while (g.m_nodes[md].cardinality != 6) md--;
    spareFr = g.m_nodes[md].neighbours[0], spareMd = md, spareTo = g.m_nodes[md].neighbours[3];
    rails->Update();
  }
};

Network& FullNetwork() {
  static Network net(MAXRAILS - 2);
  return net;
}

void BM_RailsAddRemove(benchmark::State& state) {
  Network& net = FullNetwork();
  Rails& r = *net.rails;
  for (auto _ : state) {
    int p = r.AddPiece(net.spareFr, net.spareMd, net.spareTo);
    r.Remove(p);
    benchmark::DoNotOptimize(p);
  }
  state.counters["pieces"] = r.m_cnt;
}
BENCHMARK(BM_RailsAddRemove)->Unit(benchmark::kMicrosecond);

void BM_RailsComputeBlocks(benchmark::State& state) {
  Network& net = FullNetwork();
  Rails& r = *net.rails;
  for (auto _ : state) benchmark::DoNotOptimize(r.ComputeBlocks());
  state.counters["pieces"] = r.m_cnt;
  state.counters["blocks"] = r.m_blockcnt;
}
BENCHMARK(BM_RailsComputeBlocks)->Unit(benchmark::kMicrosecond);

// The signal update runs every tick.
void BM_RailsUpdateSignals(benchmark::State& state) {
  Network& net = FullNetwork();
  for (auto _ : state) benchmark::DoNotOptimize(net.rails->UpdateSignals());
}
BENCHMARK(BM_RailsUpdateSignals)->Unit(benchmark::kMicrosecond);

// Laying one piece as a command does, then the tick that renumbers the blocks; the removal
// that resets the network is timed with it (BM_RailsAddRemove gives its share).
void BM_RailsLayOnePiece(benchmark::State& state) {
  Network& net = FullNetwork();
  Rails& r = *net.rails;
  for (auto _ : state) {
    int p = r.AddPiece(net.spareFr, net.spareMd, net.spareTo);
    r.UpdateConflictFlag(p);
    r.Update();
    r.Remove(p);
  }
}
BENCHMARK(BM_RailsLayOnePiece)->Unit(benchmark::kMicrosecond);

}  // namespace
