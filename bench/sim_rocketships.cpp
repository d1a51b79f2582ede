// One tick of the rockets: two ships flying round trips between a planet4 planet and a planet4
// moon (each with a launch-tower tile), and a trail ring held full at 2047 segments, so every
// tick ages the whole ring. A ship back on its pad takes its train on again at once, and the
// ring is topped up after each tick, so the measured tick stays the steady work of flight.
#include <benchmark/benchmark.h>

#include <memory>

#include "sim/solarsys.h"
#include "tests/sim/world_build.h"

namespace {

constexpr float kDt = 1.0f / 240.0f;

// The land hexagon nearest the equator: the pad of the world's launch tower.
int32_t PadTile(const Globe& g) {
  int32_t best = -1;
  float bestY = 1e9f;
  for (int32_t t = 12; t < g.m_sz; t++) {
    float y = g.GetTilePos(t).y;
    if (g.m_nodes[t].cardinality == 6 && g.m_nodes[t].height >= 1 && y * y < bestY) {
      bestY = y * y;
      best = t;
    }
  }
  return best;
}

struct Fleet {
  std::unique_ptr<SolarSystem> ss = std::make_unique<SolarSystem>("Sol", true);
  Rocketships& rs = ss->m_rocketships;

  Fleet() {
    World* planet = ss->m_wlds[WORLD_PLANET];
    World* moon = ss->m_wlds[WORLD_MOON];
    WorldBuildGlobe(*planet, 4, 5);
    WorldBuildMoon(*moon, 4);
    int32_t pads[2];
    for (int32_t w : {WORLD_PLANET, WORLD_MOON}) {
      Globe& g = ss->m_wlds[w]->m_globe;
      pads[w] = PadTile(g);
      g.m_nodes[pads[w]].attrib |= TA_LAUNCHTOWER;
      ss->m_wlds[w]->m_stations.AddSpaceport(-1, pads[w], -1);
    }
    rs.AddRocket(WORLD_PLANET, pads[WORLD_PLANET], WORLD_MOON, -1);
    rs.AddRocket(WORLD_MOON, pads[WORLD_MOON], WORLD_PLANET, -1);
    // Into flight: the ships lift off and climb before the measurement starts.
    for (int i = 0; i < 240 * 10; i++) Tick();
  }
  void Tick() {
    for (int32_t s = 0; s < rs.m_cnt; s++) {
      if (rs.m_stage[s] == RS_WAIT) rs.m_payload[s] = 0;
    }
    rs.Update(kDt);
    Trajectories& t = rs.m_trajectories;
    while (t.Count() < MAXTRAJECT - 1) t.Add(rs.m_ping[0], rs.m_ping[1]);
  }
};

void BM_RocketshipsTick(benchmark::State& state) {
  static Fleet* fleet = new Fleet;
  for (auto _ : state) {
    fleet->Tick();
    benchmark::DoNotOptimize(fleet->rs.m_trfs[0].m[12]);
  }
  state.counters["segments"] = fleet->rs.m_trajectories.Count();
}
BENCHMARK(BM_RocketshipsTick)->Unit(benchmark::kMicrosecond);

}  // namespace
