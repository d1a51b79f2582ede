// A game start as the menu acts on it, on a real GL context (Xvfb will do): NEW GAME at each
// planet size (generation, topology, the surface models built and uploaded, the first
// events), RESUME from the saved game of a size-4 game, and the save at exit of that game.
// The player waits for each between two frames.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/gamestart.h"
#include "bench/quiet_stdout.h"
#include "engine/files.h"
#include "sim/solarsys.h"
#include "tests/engine/gl_context.h"
#include "tests/sim/world_build.h"
#include "tests/support/temp_dir.h"
#include "vis/vis.h"

namespace {

// Every game of a size has the same land and sea, so runs measure the same planets.
constexpr int32_t c_variant = 5;

bool WindowReady() {
  static bool open = GLContextShared(320, 200);
  return open;
}

// The user folder, the program folder with its data and the Vis, as the game has them.
struct Shell {
  TempDir user{"qmbench-start"};
  FileFoldersScope folders{user.path(), TestProgramFolder()};
  std::unique_ptr<Vis> vis = std::make_unique<Vis>(1920, 1080);
  Game game;
  ~Shell() { GameDestroy(game); }
};

void BM_GameStartNew(benchmark::State& state) {
  if (!WindowReady()) return state.SkipWithError("no GL context");
  Shell shell;
  QuietStdout quiet;
  for (auto _ : state) {
    if (!GameStart(shell.game, *shell.vis, WorldBuildSettings(int32_t(state.range(0)), c_variant)))
      state.SkipWithError("no new game");
    state.PauseTiming();
    GameDestroy(shell.game);
    FileRemove(c_gameSaveFile, true);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GameStartNew)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_GameStartResume(benchmark::State& state) {
  if (!WindowReady()) return state.SkipWithError("no GL context");
  Shell shell;
  QuietStdout quiet;
  if (!GameStart(shell.game, *shell.vis, WorldBuildSettings(4, c_variant)) ||
      !GameSaveAtExit(shell.game))
    return state.SkipWithError("no saved game");
  for (auto _ : state) {
    state.PauseTiming();
    GameDestroy(shell.game);
    state.ResumeTiming();
    if (!GameStart(shell.game, *shell.vis, WorldBuildSettings(4, c_variant)))
      state.SkipWithError("no resume");
  }
}
BENCHMARK(BM_GameStartResume)->Unit(benchmark::kMillisecond);

void BM_GameSaveAtExit(benchmark::State& state) {
  if (!WindowReady()) return state.SkipWithError("no GL context");
  Shell shell;
  QuietStdout quiet;
  if (!GameStart(shell.game, *shell.vis, WorldBuildSettings(4, c_variant)))
    return state.SkipWithError("no new game");
  for (auto _ : state) {
    if (!GameSaveAtExit(shell.game)) state.SkipWithError("not saved");
  }
}
BENCHMARK(BM_GameSaveAtExit)->Unit(benchmark::kMillisecond);

}  // namespace
