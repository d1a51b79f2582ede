// A full Overlay frame in play, built and converted by a headless GUI: the three stack
// windows, a train panel with a 12-stop route, a station and a depot panel, tile information
// and the economy chart over a full history.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/files.h"
#include "engine/input.h"
#include "tests/sim/world_build.h"
#include "tests/support/temp_dir.h"
#include "vis/overlay.h"

namespace {

void OverlayPanelsFrame(benchmark::State& state) {
  static std::unique_ptr<SolarSystem> ss = WorldBuildNewGame(3, 7);
  if (!ss) {
    state.SkipWithError("no game");
    return;
  }
  World& w = *ss->m_wlds[WORLD_PLANET];
  w.m_trains.Reset();
  int32_t train = w.m_depots.ReleaseTrain(0);
  for (int32_t i = 0; i < MAXROUTELEN; i++) w.m_trains.SetRouteSlot(train, i, i % w.m_stations.m_cnt);
  Economy& economy = ss->m_economy;
  economy.m_hist_head = 0;
  economy.m_hist_tail = ECONOMY_HISTORY - 1;
  for (int32_t i = 0; i < ECONOMY_HISTORY; i++)
    for (int32_t p = 0; p < NUMPRODUCTS; p++) economy.m_productionhistory[i][p] = uint32_t(i * p % 97);

  FileSetFolders(TempDirShared().c_str(), QM_TEST_DATA_DIR "/..");
  Overlay overlay(int32_t(state.range(0)), true);
  overlay.SetStyle(false);
  overlay.Draw(1920, 1080);
  overlay.m_chart.firstTime = 0;
  overlay.m_debug = (1u << OVERLAY_DEBUG_FPS) | (1u << OVERLAY_DEBUG_TILEINFO);
  for (int32_t id : {OVERLAY_CONSOLE, OVERLAY_OPTIONS, OVERLAY_DEBUG}) overlay.ToggleWindow(id);
  int32_t station = 0, depot = 0;
  InputState input = {};
  input.m_mouseX = 300;
  input.m_mouseY = 61;
  for (auto _ : state) {
    OverlayContent content = {ss.get(), nullptr, WORLD_PLANET, 100, train, station, depot};
    overlay.Update(0.016f, &content);
    overlay.InputBegin();
    overlay.HandleMouseMotion(input);
    overlay.InputEnd();
    overlay.Draw(1920, 1080);
  }
  w.m_trains.Reset();
  OverlayConsoleClear();
}
BENCHMARK(OverlayPanelsFrame)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
