// One simulation tick of a World whose rail table is full (MAXRAILS pieces in two-way pairs
// over a planet4 grid): the steady tick, where the signals are updated, and the tick after
// the network changed, where the blocks are numbered again as well. Also one command frame
// that lays a piece through the mailbox.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/packet.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "tests/sim/world_build.h"

namespace {

struct FullWorld {
  Packet out;
  std::unique_ptr<SolarSystem> ss = std::make_unique<SolarSystem>("Sol", false);
  World& w = *ss->m_wlds[WORLD_PLANET];
  FullWorld() {
    WorldBuildGlobe(w, 4, 5);
    WorldBuildCover(w, 3);
    SimSetEventQueue(&out, ss.get());
    WorldBuildFullRails(w);
    for (int i = 0; i < 500; i++) w.m_billows.Add({0, 0, 1}, {0, 0.1f, 0});
    w.Update(1, 1.0f / 240.0f);
  }
};

void BM_WorldStepFullNetwork(benchmark::State& state) {
  FullWorld f;
  for (auto _ : state) {
    f.w.Update(1, 1.0f / 240.0f);
    f.out.Reset();
  }
  state.counters["pieces"] = f.w.m_rails.CountByAttrib(RA_DELETED, 0);
}
BENCHMARK(BM_WorldStepFullNetwork)->Unit(benchmark::kMicrosecond);

void BM_WorldStepAfterTrackChanged(benchmark::State& state) {
  FullWorld f;
  for (auto _ : state) {
    f.w.m_rails.m_blocksdirty = 1;
    f.w.Update(1, 1.0f / 240.0f);
    f.out.Reset();
  }
}
BENCHMARK(BM_WorldStepAfterTrackChanged)->Unit(benchmark::kMicrosecond);

// A frame of 4 ticks with one "addrails" command, the piece taken up again outside the
// timing so every frame lays into the same full-but-one table.
void BM_SimFrameLayingOnePiece(benchmark::State& state) {
  FullWorld f;
  const int32_t last = f.w.m_rails.m_cnt - 1;
  const int32_t fr = f.w.m_rails.m_frtile[last], md = f.w.m_rails.m_mdtile[last];
  const int32_t to = f.w.m_rails.m_totile[last];
  char command[128];
  snprintf(command, sizeof command, "addrails globe=0 fr=%d md=%d to=%d", fr, md, to);
  for (auto _ : state) {
    state.PauseTiming();
    f.w.m_rails.Remove(f.w.m_rails.Find(fr, md, to));
    PacketQueueReset();
    Packet in;
    in.Append(command);
    PacketQueueSend(PACKET_SIDE_VIS, in);
    state.ResumeTiming();
    SimUpdate(&f.out, 4, 1.0f / 240.0f, f.ss.get());
  }
}
BENCHMARK(BM_SimFrameLayingOnePiece)->Unit(benchmark::kMicrosecond);

}  // namespace
