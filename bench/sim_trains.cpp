// One simulation step of 40 trains driving on a full network: MAXRAILS pieces laid as
// two-way rings round the tiles of a planet4 grid, one train running round each of 40 rings.
// Rings keep every train moving at cruising speed for as long as the benchmark runs (no stop,
// no dead end, no train in another's way), so the step measured is the steady work of
// driving: speed, progress and the piece changes with their successor scans over the whole
// table. Measured as the World step with and without the trains.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/packet.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "tests/sim/world_build.h"

namespace {

constexpr float kDt = 1.0f / 240.0f;

struct RingWorld {
  Packet out;
  std::unique_ptr<SolarSystem> ss = std::make_unique<SolarSystem>("Sol", false);
  World& w = *ss->m_wlds[WORLD_PLANET];
  Trains& t = w.m_trains;
  std::vector<int32_t> firstPieces;  // one piece of each ring, running one way round

  RingWorld() {
    WorldBuildGlobe(w, 4, 5);
    WorldBuildCover(w, 3);
    SimSetEventQueue(&out, ss.get());
    RingsLay();
    for (size_t k = 0; k < firstPieces.size() && t.m_cnt < MAXTRAINS; k++) {
      int32_t src = firstPieces[k], succ[c_railLinkLimit];
      if (w.m_rails.GetSuccessors(src, succ, c_railLinkLimit) != 1) continue;
      int32_t nr = t.AddTrain(w.m_rails.m_mdtile[src]);
      t.m_src[nr] = src;
      t.m_dst[nr] = succ[0];
      t.m_attrib[nr] &= ~TA_PARKED;
      t.m_stage[nr] = TS_DRIVE;
      t.m_pathgoal[nr].tile = -1;
    }
    w.Update(240, kDt);  // up to speed
    out.Reset();
  }
  // Rings of two-way track round tile after tile, no two rings on one tile, until the table
  // is full.
  void RingsLay() {
    const Globe& g = w.m_globe;
    std::vector<uint8_t> used((size_t)g.m_sz, 0);
    for (int32_t c = 0; c < g.m_sz && w.m_rails.m_cnt + 12 <= MAXRAILS; c++) {
      const TileNode& n = g.m_nodes[c];
      bool free = true;
      for (int e = 0; e < n.cardinality; e++) free = free && !used[(size_t)n.neighbours[e]];
      if (!free) continue;
      int32_t first = -1;
      for (int e = 0; e < n.cardinality; e++) {
        int32_t a = n.neighbours[(e + n.cardinality - 1) % n.cardinality];
        int32_t m = n.neighbours[e], b = n.neighbours[(e + 1) % n.cardinality];
        used[(size_t)m] = 1;
        int32_t p = w.m_rails.AddPiece(a, m, b);
        w.m_rails.AddPiece(b, m, a);
        if (first < 0) first = p;
      }
      if (first >= 0) firstPieces.push_back(first);
    }
  }
};

void BM_WorldStep40TrainsDriving(benchmark::State& state) {
  RingWorld f;
  int64_t changes = 0, ticks = 0, slow = 0;
  for (auto _ : state) {
    int32_t before = f.t.m_dst[7];
    f.w.Update(1, kDt);
    f.out.Reset();
    changes += f.t.m_dst[7] != before;
    ticks++;
  }
  for (int32_t nr = 0; nr < f.t.m_cnt; nr++) slow += f.t.m_speed[nr] < 2.2f;
  state.counters["trains"] = f.t.m_cnt;
  state.counters["pieces"] = f.w.m_rails.CountByAttrib(RA_DELETED, 0);
  state.counters["train7_pieces_per_s"] = (double)changes * 240.0 / (double)ticks;
  state.counters["below_cruising"] = (double)slow;
}
BENCHMARK(BM_WorldStep40TrainsDriving)->Unit(benchmark::kMicrosecond);

// The same trains held at dead ends: the piece ahead of each was taken up, so every train
// stands at the end of its track and tries to go on in every step.
void BM_WorldStep40TrainsAtDeadEnds(benchmark::State& state) {
  RingWorld f;
  for (int32_t nr = 0; nr < f.t.m_cnt; nr++) {
    int32_t succ[c_railLinkLimit];
    if (f.w.m_rails.GetSuccessors(f.t.m_dst[nr], succ, c_railLinkLimit) == 1) {
      f.w.m_rails.Remove(succ[0]);
    }
  }
  f.w.Update(480, kDt);
  f.out.Reset();
  for (auto _ : state) {
    f.w.Update(1, kDt);
    f.out.Reset();
  }
  int64_t held = 0;
  for (int32_t nr = 0; nr < f.t.m_cnt; nr++) held += f.t.m_progress[nr] == 1.0f;
  state.counters["held"] = (double)held;
}
BENCHMARK(BM_WorldStep40TrainsAtDeadEnds)->Unit(benchmark::kMicrosecond);

void BM_WorldStepSameNetworkNoTrains(benchmark::State& state) {
  RingWorld f;
  f.t.m_cnt = 0;
  for (auto _ : state) {
    f.w.Update(1, kDt);
    f.out.Reset();
  }
}
BENCHMARK(BM_WorldStepSameNetworkNoTrains)->Unit(benchmark::kMicrosecond);

}  // namespace
