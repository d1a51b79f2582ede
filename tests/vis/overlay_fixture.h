// The Overlay's panels and chart built by a headless Overlay on a generated game: frames as
// the game runs them, without drawing, the mouse moved and pressed between them, and the
// panel rows found where their layout puts them at UI scale 0.
#pragma once
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>

#include "engine/files.h"
#include "engine/input.h"
#include "sim/solarsys.h"
#include "tests/sim/world_build.h"
#include "tests/support/temp_dir.h"
#include "vis/overlay.h"

inline SolarSystem* OverlayGame() {
  static std::unique_ptr<SolarSystem> ss;
  if (!ss) ss = WorldBuildNewGame(3, 7);
  return ss.get();
}

struct OverlayFixture : testing::Test {
  static constexpr int c_width = 1600, c_height = 900;
  TempDir user{"qm-overlay-panels"};
  SolarSystem* ss = nullptr;
  World* w = nullptr;
  std::unique_ptr<Overlay> overlay;
  OverlayContent content = {};
  int32_t train = -1, station = -1, depot = -1, tile = -1;
  float mouseX = -100, mouseY = -100;

  void SetUp() override {
    ss = OverlayGame();
    ASSERT_NE(ss, nullptr);
    w = ss->m_wlds[WORLD_PLANET];
    w->m_trains.Reset();
    FileSetFolders(user.c_str(), QM_TEST_DATA_DIR "/..");
    overlay = std::make_unique<Overlay>(0, true);
    overlay->SetStyle(false);
    overlay->Draw(c_width, c_height);  // the frame size, before any frame is open
  }
  void TearDown() override {
    overlay.reset();
    w->m_trains.Reset();
  }

  // One frame as the game runs it, the mouse at (mouseX, mouseY), with the left button
  // pressed or released when asked. The Vis hands over fresh content each frame.
  void Frame(int button = -1, OverlayContent* given = nullptr) {
    content = {ss, nullptr, WORLD_PLANET, tile, train, station, depot};
    overlay->Update(0.016f, given ? given : &content);
    overlay->InputBegin();
    InputState state = {};
    state.m_mouseX = mouseX;
    state.m_mouseY = mouseY;
    overlay->HandleMouseMotion(state);
    if (button >= 0)
      overlay->HandleInputEvent(c_inputMouseButtonBase, 0, nullptr, button == 1, mouseX, mouseY);
    overlay->InputEnd();
    overlay->Draw(c_width, c_height);
  }
  // A click at (x, y) over two frames, pressed in one and released in the next, after a frame
  // that shows the panels with the mouse there.
  void Click(float x, float y) {
    mouseX = x, mouseY = y;
    Frame();
    Frame(1);
    Frame(0);
  }
  // The centre of row `row` (0 the first) of a panel at the top, at UI scale 0: title bar 42
  // below the top margin of 8, rows 14 high spaced 4 apart starting 4 below the title.
  static float RowY(int row) { return 8 + 42 + 4 + 18 * row + 7; }

  ImGuiWindow* Window(const char* id) {
    ImGui::SetCurrentContext(overlay->m_context);
    ImGuiWindow* found = ImGui::FindWindowByName((std::string("###") + id).c_str());
    return found && found->Active ? found : nullptr;
  }
  // A train from the first depot with stops at stations 0 .. stops - 1.
  int32_t TrainWithStops(int32_t stops) {
    int32_t t = w->m_depots.ReleaseTrain(0);
    for (int32_t i = 0; i < stops; i++) w->m_trains.SetRouteSlot(t, i, i);
    return t;
  }
};
