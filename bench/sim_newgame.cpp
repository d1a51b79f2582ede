// A whole headless new game as the menu starts it (both worlds built from their dumps, their
// files written, topology and tile frames set, everything generated), and the saved game of
// the largest one: its image made in memory, the whole save with its flush to disk, and the
// load with every check.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/memory.h"
#include "sim/solarsys.h"
#include "tests/sim/world_build.h"

namespace {

// The heap keeps large blocks as the game sets it up, so each build measures the build and
// not the state an earlier benchmark left the allocator in.
[[maybe_unused]] const bool c_memoryKept = (MemoryKeepLargeBlocks(), true);

// Generation logs a few hundred lines per game; they go to /dev/null while the clock runs.
struct QuietStdout {
  int saved;
  QuietStdout() {
    fflush(stdout);
    saved = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~QuietStdout() {
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }
};

void BM_NewGame(benchmark::State& state) {
  TempDir user("qmbench");
  FileFoldersScope folders(user.path(), std::string(QM_TEST_DATA_DIR) + "/..");
  NewGameSettings s;
  s.size = (int32_t)state.range(0);
  s.variant = 5;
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
    FileFoldersScope folders(user.path(), std::string(QM_TEST_DATA_DIR) + "/..");
    QuietStdout quiet;
    NewGameSettings s;
    s.size = 5;
    s.variant = 5;
    ss.reset(SolarSystemGenerate(s));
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
  FileFoldersScope folders(g.user.path(), std::string(QM_TEST_DATA_DIR) + "/..");
  QuietStdout quiet;
  for (auto _ : state) {
    if (!SolarSystemSave(*g.ss, "autosave.dat")) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveWholeSize5)->Unit(benchmark::kMillisecond);

void BM_LoadSize5(benchmark::State& state) {
  Size5& g = Size5Get();
  if (!g.ss) return state.SkipWithError("no game");
  FileFoldersScope folders(g.user.path(), std::string(QM_TEST_DATA_DIR) + "/..");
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
