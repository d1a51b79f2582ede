// A whole headless new game as the menu starts it (both worlds built from their dumps, their
// files written, topology and tile frames set, everything generated), and the saved game of
// the largest one: its image made in memory, the whole save with its flush to disk, and the
// load with every check.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/quiet_stdout.h"
#include "sim/solarsys.h"
#include "tests/sim/world_build.h"

namespace {

// The heap keeps large blocks as the game sets it up, so each build measures the build and
// not the state an earlier benchmark left the allocator in.

// Every game of a size has the same land and sea, so runs measure the same planets.
constexpr int32_t c_variant = 5;

void BM_NewGame(benchmark::State& state) {
  TempDir user("qmbench");
  FileFoldersScope folders(user.path(), TestProgramFolder());
  const NewGameSettings s = WorldBuildSettings(int32_t(state.range(0)), c_variant);
  QuietStdout quiet;
  for (auto _ : state) {
    std::unique_ptr<SolarSystem> ss(SolarSystemGenerate(s));
    if (!ss) state.SkipWithError("no new game");
    state.PauseTiming();
    ss.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NewGame)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

// The largest game, made once.
struct Size5 {
  TempDir user{"qmbench"};
  std::unique_ptr<SolarSystem> ss;
  Size5() {
    FileFoldersScope folders(user.path(), TestProgramFolder());
    QuietStdout quiet;
    ss.reset(SolarSystemGenerate(WorldBuildSettings(5, c_variant)));
  }
};

Size5& Size5Get() {
  static Size5 game;
  return game;
}

void BM_SaveImageSize5(benchmark::State& state) {
  Size5& g = Size5Get();
  if (!g.ss) return state.SkipWithError("no game");
  QuietStdout quiet;
  for (auto _ : state) {
    FileHandle image = FileOpenMemory();
    benchmark::DoNotOptimize(g.ss->Serialize(image, true));
    FileClose(image);
  }
}
BENCHMARK(BM_SaveImageSize5)->Unit(benchmark::kMillisecond);

void BM_SaveWholeSize5(benchmark::State& state) {
  Size5& g = Size5Get();
  if (!g.ss) return state.SkipWithError("no game");
  FileFoldersScope folders(g.user.path(), TestProgramFolder());
  QuietStdout quiet;
  for (auto _ : state) {
    if (!SolarSystemSave(*g.ss, "autosave.dat")) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveWholeSize5)->Unit(benchmark::kMillisecond);

void BM_LoadSize5(benchmark::State& state) {
  Size5& g = Size5Get();
  if (!g.ss) return state.SkipWithError("no game");
  FileFoldersScope folders(g.user.path(), TestProgramFolder());
  QuietStdout quiet;
  if (!SolarSystemSave(*g.ss, "autosave.dat")) return state.SkipWithError("save failed");
  for (auto _ : state) {
    std::unique_ptr<SolarSystem> back(SolarSystemLoad("autosave.dat"));
    if (!back) state.SkipWithError("load failed");
    state.PauseTiming();
    back.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadSize5)->Unit(benchmark::kMillisecond);

}  // namespace
