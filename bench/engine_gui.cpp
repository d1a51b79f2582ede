// The GUI layer under an overlay's load: three windows, sixty lines of text, twenty buttons
// and a chart of ten series of 56 points, built, converted and drawn each frame. Needs an X
// display (Xvfb will do). Reports the GUI library's live allocations, which must stay flat.
#include "engine/files.h"
#include "engine/gui.h"
#include "engine/input.h"
#include "tests/engine/gl_context.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>

namespace {

long liveAllocations = 0;
void* CountedAlloc(size_t size, void*) {
  liveAllocations++;
  return malloc(size);
}
void CountedFree(void* p, void*) {
  if (p) liveAllocations--;
  free(p);
}

// One window and context for the whole run; false when no display is at hand.
bool ContextReady() {
  return GLContextShared(1920, 1080);
}

struct OverlayLoad : Gui {
  float values[10][56];
  OverlayLoad() : Gui(0) {
    for (int s = 0; s < 10; s++)
      for (int i = 0; i < 56; i++) values[s][i] = float((s * 7 + i * 13) % 50);
  }
  void Render() override {
    Build();
    Gui::Render();
  }
  // A panel of 30 lines over 10 buttons: `label` formats line i from i and i * 17 (it may use
  // the first alone), `button` the label of button i.
  void ListWindow(const char* title, const char* id, float x, const char* label,
                  const char* button) {
    char line[64];
    WindowBegin(title, id, x, 8, 240, 400, 0);
    for (int i = 0; i < 30; i++) {
      snprintf(line, sizeof line, label, i, i * 17);
      Label(line);
    }
    for (int i = 0; i < 10; i++) {
      snprintf(line, sizeof line, button, i);
      ImGui::Button(line);
    }
    WindowEnd();
  }
  // The windows alone, as the library builds and tessellates them, without any GL.
  void Build() {
    ImGui::SetCurrentContext(m_context);
    ListWindow("Train07", "train", 8, "- Coal %d: %d", "SET##%d");
    ListWindow("Station", "station", 256, "Passenger-%02d waits", "SHOW##%d");
    char line[64];
    WindowBegin("Economy", "economy", 722, 8, 672, 336, 0);
    for (int s = 0; s < 10; s++) {
      snprintf(line, sizeof line, "##series%d", s);
      ImGui::PlotLines(line, values[s], 56, 0, nullptr, -0.2f, 51.0f, ImVec2(640, 24));
    }
    WindowEnd();
  }
};

void GuiOverlayFrame(benchmark::State& state) {
  if (!ContextReady()) {
    state.SkipWithError("no GL context (set DISPLAY)");
    return;
  }
  FileSetFolders(TempDirShared().c_str(), QM_TEST_DATA_DIR "/..");
  ImGui::SetAllocatorFunctions(CountedAlloc, CountedFree);
  OverlayLoad gui;
  InputState input = {};
  input.m_mouseX = 300;
  input.m_mouseY = 200;
  auto frame = [&] {
    gui.InputBegin();
    gui.HandleMouseMotion(input);
    gui.InputEnd();
    gui.Draw(1920, 1080);
  };
  for (int i = 0; i < 3; i++) frame();
  const long settled = liveAllocations;
  for (auto _ : state) frame();
  glFinish();
  state.counters["live_allocs_grown"] = double(liveAllocations - settled);
  int cmds = 0;
  if (ImDrawData* d = ImGui::GetDrawData())
    for (int l = 0; l < d->CmdListsCount; l++) cmds += d->CmdLists[l]->CmdBuffer.Size;
  state.counters["draw_cmds"] = cmds;
}
BENCHMARK(GuiOverlayFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The library's share of the frame: input, windows built, draw lists made; no GL.
void GuiOverlayFrameLibraryOnly(benchmark::State& state) {
  if (!ContextReady()) {
    state.SkipWithError("no GL context (set DISPLAY)");
    return;
  }
  FileSetFolders(TempDirShared().c_str(), QM_TEST_DATA_DIR "/..");
  OverlayLoad gui;
  InputState input = {};
  gui.m_frameWidth = 1920;
  gui.m_frameHeight = 1080;
  for (auto _ : state) {
    gui.InputBegin();
    gui.HandleMouseMotion(input);
    gui.InputEnd();
    gui.Build();
    ImGui::Render();
  }
}
BENCHMARK(GuiOverlayFrameLibraryOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
