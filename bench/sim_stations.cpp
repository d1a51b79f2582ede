// The stations' production round with a full table of 40 served stations of every kind,
// whose connection lists hold the records of 40 trains, and the economy's history step and
// chart. On a generated planet4 world.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "engine/log.h"
#include "engine/packet.h"
#include "sim/solarsys.h"
#include "tests/sim/world_build.h"

namespace {

struct Economies {
  std::unique_ptr<SolarSystem> ss;
  Packet events;
  int32_t stock[MAXSTATIONS][NUMPRODUCTS];
  uint32_t attrib[MAXSTATIONS];

  Economies() {
    logHook = nullptr;
    ss = std::make_unique<SolarSystem>("Sol", false);
    World& w = *ss->m_wlds[WORLD_PLANET];
    if (!WorldBuildGlobe(w, 4, 0)) return;
    w.m_eventqueue = &events;
    Stations& st = w.m_stations;
    for (int32_t tile = 12, kind = 0; tile < w.m_globe.m_sz && st.m_cnt < MAXSTATIONS; tile++) {
      if (st.AddStation(kind, tile) >= 0) kind = (kind + 1) % NUMSTATIONKINDS;
    }
    // Every station served, half of the stock limit of everything, and each of the 40
    // trains taught a connection from every station to the next one of its route.
    for (int32_t nr = 0; nr < st.m_cnt; nr++) {
      st.m_attrib[nr] |= SA_SERVED;
      for (int32_t p = 0; p < NUMPRODUCTS; p++) st.m_inventory[nr][p] = 500;
      for (int32_t train = 0; train < MAXSTATIONS; train++) {
        st.m_connections[nr][st.m_numconnections[nr]++] = {train, (nr + train) % st.m_cnt, 9.0f};
      }
    }
    memcpy(stock, st.m_inventory, sizeof stock);
    memcpy(attrib, st.m_attrib, sizeof attrib);
  }
};

Economies& Full() {
  static Economies e;
  return e;
}

void BM_StationsProductionRound(benchmark::State& state) {
  Economies& e = Full();
  Stations& st = e.ss->m_wlds[WORLD_PLANET]->m_stations;
  for (auto _ : state) {
    // The same round every time: stock and flags as they were, the news of the last dropped.
    memcpy(st.m_inventory, e.stock, sizeof e.stock);
    memcpy(st.m_attrib, e.attrib, sizeof e.attrib);
    e.events.Reset();
    st.m_ticks = 0;
    st.Update();
    benchmark::DoNotOptimize(st.m_service);
  }
  state.counters["stations"] = st.m_cnt;
}
BENCHMARK(BM_StationsProductionRound);

void BM_EconomyHistoryStep(benchmark::State& state) {
  Economy& econ = Full().ss->m_economy;
  uint32_t units = 0;
  for (auto _ : state) {
    for (uint32_t& p : econ.m_production) p = units++;
    econ.PushHistory();
    benchmark::DoNotOptimize(econ.m_hist_tail);
  }
}
BENCHMARK(BM_EconomyHistoryStep);

// What the economy window asks each frame: 56 buckets of every product 1 to 10.
void BM_EconomyChart(benchmark::State& state) {
  Economy& econ = Full().ss->m_economy;
  for (int i = 0; i < 3000; i++) econ.PushHistory();
  float values[56];
  for (auto _ : state) {
    float top = 0.0f;
    for (int32_t p = 1; p < NUMPRODUCTS; p++) top += econ.GetHistory(56, 4, values, p);
    benchmark::DoNotOptimize(top);
  }
}
BENCHMARK(BM_EconomyChart);

}  // namespace
