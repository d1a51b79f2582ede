// One simulation step of 40 trains driving on a full network (MAXRAILS pieces over a patch
// of a planet4 grid, a junction on every tile). With no planning service the trains steer by paths
// made here: a random walk of 460 pieces ahead of each train, so every junction finds its
// next piece in the path; a train that runs off its walk is given a new one outside the
// timing. Measured: the whole World step with its signals, with and without the trains.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/packet.h"
#include "engine/rng.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "tests/sim/world_build.h"

namespace {

constexpr float kDt = 1.0f / 240.0f;

// A full table laid over one compact patch of tiles: every pair of edges of each tile that a
// piece can join (straight on, or turning by one edge), two ways, tile after tile outward from `centre`, so the inner tiles are junctions in every
// direction and only the rim leads off the track.
void RailsFillBlob(World& w, int32_t centre) {
  const Globe& g = w.m_globe;
  std::vector<int32_t> order{centre};
  std::vector<uint8_t> seen((size_t)g.m_sz, 0);
  seen[(size_t)centre] = 1;
  for (size_t at = 0; at < order.size() && w.m_rails.m_cnt < MAXRAILS; at++) {
    const TileNode& n = g.m_nodes[order[at]];
    for (int i = 0; i < n.cardinality; i++) {
      if (!seen[(size_t)n.neighbours[i]]) {
        seen[(size_t)n.neighbours[i]] = 1;
        order.push_back(n.neighbours[i]);
      }
      for (int j = i + 2; j < n.cardinality && w.m_rails.m_cnt < MAXRAILS; j++) {
        if (i == 0 && j == n.cardinality - 1) continue;  // neighbouring edges: no such piece
        w.m_rails.AddPiece(n.neighbours[i], order[at], n.neighbours[j]);
        w.m_rails.AddPiece(n.neighbours[j], order[at], n.neighbours[i]);
      }
    }
  }
}

struct DrivingWorld {
  Packet out;
  std::unique_ptr<SolarSystem> ss = std::make_unique<SolarSystem>("Sol", false);
  World& w = *ss->m_wlds[WORLD_PLANET];
  Trains& t = w.m_trains;
  Rng rng;

  DrivingWorld() {
    WorldBuildGlobe(w, 4, 5);
    WorldBuildCover(w, 3);
    SimSetEventQueue(&out, ss.get());
    RailsFillBlob(w, 500);
    for (int32_t tile = 0; t.m_cnt < MAXTRAINS && tile < w.m_globe.m_sz; tile++) {
      int32_t nr = t.AddTrain(tile);
      if (nr >= 0 && !(Inner(t.m_src[nr]) && Inner(t.m_dst[nr]))) t.m_cnt--;
    }
    for (int32_t nr = 0; nr < t.m_cnt; nr++) PathWalk(nr);
    w.Update(1, kDt);
  }
  // A piece from which the track goes on for two more pieces: the full table's edge tiles
  // lead off into dead ends, which a driving train must not be sent to.
  bool Inner(int32_t piece) const {
    int32_t succ[c_railLinkLimit], next[c_railLinkLimit];
    int32_t n = w.m_rails.GetSuccessors(piece, succ, c_railLinkLimit);
    for (int32_t k = 0; k < n; k++) {
      if (w.m_rails.GetSuccessors(succ[k], next, c_railLinkLimit) == 0) return false;
    }
    return n > 0;
  }
  // Drives on: a fresh random walk over inner pieces from the piece ahead, no goal.
  void PathWalk(int32_t nr) {
    int32_t at = t.m_dst[nr], len = 0;
    while (len < MAXPATHLEN) {
      t.m_path[nr][len++] = at;
      int32_t succ[c_railLinkLimit], inner[c_railLinkLimit], n = 0;
      int32_t count = w.m_rails.GetSuccessors(at, succ, c_railLinkLimit);
      for (int32_t k = 0; k < count; k++) {
        if (Inner(succ[k])) inner[n++] = succ[k];
      }
      if (n == 0) break;
      at = inner[rng.Next() % (uint64_t)n];
    }
    t.m_pathlen[nr] = len;
    t.m_pathgoal[nr].tile = -1;
    t.m_followingPath[nr] = 1;
    t.m_pathRequested[nr] = t.m_pathFormulated[nr] = 0;
    t.m_attrib[nr] &= ~TA_PARKED;
    t.m_stage[nr] = TS_DRIVE;
  }
  int64_t replans = 0;
  void Replan(benchmark::State& state) {
    bool any = false;
    for (int32_t nr = 0; nr < t.m_cnt; nr++) any = any || t.m_stage[nr] != TS_DRIVE;
    if (!any) return;
    state.PauseTiming();
    for (int32_t nr = 0; nr < t.m_cnt; nr++) {
      if (t.m_stage[nr] != TS_DRIVE) {
        PathWalk(nr);
        replans++;
      }
    }
    out.Reset();
    state.ResumeTiming();
  }
};

// The whole World step, so the signals the trains wait at change as they move; the same step
// without trains below gives the trains' share.
void BM_WorldStep40TrainsDriving(benchmark::State& state) {
  DrivingWorld f;
  int64_t pieces = 0, waiting = 0, ticks = 0;
  for (auto _ : state) {
    int32_t before = f.t.m_dst[7];
    f.w.Update(1, kDt);
    f.out.Reset();
    pieces += f.t.m_dst[7] != before;
    for (int32_t nr = 0; nr < f.t.m_cnt; nr++) waiting += (f.t.m_attrib[nr] & TA_BLOCKED) != 0;
    ticks++;
    f.Replan(state);
  }
  state.counters["trains"] = f.t.m_cnt;
  state.counters["pieces"] = f.w.m_rails.CountByAttrib(RA_DELETED, 0);
  state.counters["train7_pieces_per_s"] = (double)pieces * 240.0 / (double)ticks;
  state.counters["waiting_at_signals"] = (double)waiting / (double)ticks;
  state.counters["replans"] = (double)f.replans;
}
BENCHMARK(BM_WorldStep40TrainsDriving)->Unit(benchmark::kMicrosecond);

void BM_WorldStepSameNetworkNoTrains(benchmark::State& state) {
  DrivingWorld f;
  f.t.m_cnt = 0;
  for (auto _ : state) {
    f.w.Update(1, kDt);
    f.out.Reset();
  }
}
BENCHMARK(BM_WorldStepSameNetworkNoTrains)->Unit(benchmark::kMicrosecond);

}  // namespace
