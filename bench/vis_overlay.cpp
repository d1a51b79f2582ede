// The Overlay's per-frame costs: one console line through its lock, the stack windows built
// and converted by a headless GUI, and a main-menu frame drawn with the real text path, without
// and with its swap. The menu needs an X display (Xvfb will do).
#include "engine/files.h"
#include "engine/input.h"
#include "engine/window.h"
#include "tests/engine/gl_context.h"
#include "tests/support/temp_dir.h"
#include "vis/overlay.h"
#include "vis/vis.h"

#include <benchmark/benchmark.h>

namespace {

void OverlayConsoleLine(benchmark::State& state) {
  int i = 0;
  for (auto _ : state)
    OverlayLogToConsole("Path search for train %d: %d pieces, %d ms", i++, 40, 3);
  OverlayConsoleClear();
}
BENCHMARK(OverlayConsoleLine);

void OverlayStackWindowsFrame(benchmark::State& state) {
  FileSetFolders(TempDirShared().c_str(), QM_TEST_DATA_DIR "/..");
  Overlay overlay(int32_t(state.range(0)), true);
  overlay.SetStyle(false);
  overlay.Draw(1920, 1080);
  for (int i = 0; i < 30; i++)
    OverlayLogToConsole("Loaded %d models from data/props (line %d)", 95, i);
  for (int32_t id : {OVERLAY_CONSOLE, OVERLAY_OPTIONS, OVERLAY_DEBUG}) overlay.ToggleWindow(id);
  InputState input = {};
  input.m_mouseX = 960;
  input.m_mouseY = 540;
  for (auto _ : state) {
    overlay.InputBegin();
    overlay.HandleMouseMotion(input);
    overlay.InputEnd();
    overlay.Draw(1920, 1080);
  }
  OverlayConsoleClear();
}
BENCHMARK(OverlayStackWindowsFrame)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// A menu page's frames. The main menu as the player gets it is also swapped (`presented`): the
// swap resolves the multisampled 1080p buffer and hands the picture to the X server, which on
// a software renderer costs several times the drawing; that frame's wall time is the
// driver's, not the menu's CPU.
void MenuFrames(benchmark::State& state, VisMenuPage page, bool presented) {
  if (!GLContextShared(1920, 1080)) {
    state.SkipWithError("no GL context (set DISPLAY)");
    return;
  }
  FileSetFolders(TempDirShared().c_str(), QM_TEST_DATA_DIR "/..");
  Vis vis(1920, 1080);
  vis.UpdateWindowSize();
  vis.m_menuMode = page;
  vis.m_menu.mouseY = 300;
  for (auto _ : state) {
    vis.MenuDraw(0.016f, nullptr);
    if (presented) {
      WindowSwap();
    } else {
      glFlush();
    }
  }
}

void MenuFrame(benchmark::State& state) { MenuFrames(state, VisMenuPage(state.range(0)), false); }
BENCHMARK(MenuFrame)->Arg(VIS_MENU_MAIN)->Arg(VIS_MENU_CUSTOMISE)->Unit(benchmark::kMicrosecond);

void MenuFramePresented(benchmark::State& state) { MenuFrames(state, VIS_MENU_MAIN, true); }
BENCHMARK(MenuFramePresented)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
