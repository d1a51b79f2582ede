// The Overlay's panels and chart built headless on a generated game: a GUI frame without any
// drawing, the mouse moved and pressed between frames, and the panel rows found where their
// layout puts them at UI scale 0.
#pragma once
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>

#include "engine/files.h"
#include "sim/solarsys.h"
#include "tests/sim/world_build.h"
#include "vis/overlay.h"

inline SolarSystem* OverlayGame() {
  static std::unique_ptr<SolarSystem> ss;
  if (!ss) ss = WorldBuildNewGame(3, 7);
  return ss.get();
}

struct OverlayFixture : testing::Test {
  SolarSystem* ss = nullptr;
  World* w = nullptr;
  ImGuiContext* context = nullptr;
  std::unique_ptr<Overlay> overlay;
  OverlayContent content = {};
  int32_t train = -1, station = -1, depot = -1;
  float mouseX = -100, mouseY = -100;
  bool mouseDown = false;

  void SetUp() override {
    ss = OverlayGame();
    ASSERT_NE(ss, nullptr);
    w = ss->m_wlds[WORLD_PLANET];
    w->m_trains.Reset();
    context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    static const char* const fonts[3] = {"sourcecodepro_regular.ttf", "sans_regular.ttf",
                                         "sans_bold.ttf"};
    static const float sizes[3] = {12, 24, 24};
    for (int i = 0; i < 3; i++) {
      const std::string path = std::string(QM_TEST_DATA_DIR) + "/fonts/" + fonts[i];
      ASSERT_NE(io.Fonts->AddFontFromFileTTF(path.c_str(), sizes[i]), nullptr) << path;
    }
    unsigned char* pixels;
    int width, height;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    io.DisplaySize = ImVec2(1600, 900);
    overlay = std::make_unique<Overlay>(0);
    content = {ss, w, WORLD_PLANET, -1, &train, &station, &depot};
    overlay->Update(0.016f, &content);
  }
  void TearDown() override {
    overlay.reset();
    ImGui::DestroyContext(context);
    w->m_trains.Reset();
  }

  // One GUI frame with the mouse where it is now.
  void Frame() {
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60.0f;
    io.MousePos = ImVec2(mouseX, mouseY);
    io.MouseDown[0] = mouseDown;
    ImGui::NewFrame();
    overlay->m_confirm = 0;
    overlay->DrawEconomyWindow();
    overlay->DrawPanels();
    ImGui::Render();
  }
  // A click at (x, y) over two frames: pressed in one, released in the next. The panels are
  // built once before, so the GUI knows its windows.
  void Click(float x, float y) {
    Frame();
    mouseX = x, mouseY = y;
    mouseDown = true;
    Frame();
    mouseDown = false;
    Frame();
  }
  // The centre of row `row` (0 the first) of a panel whose left edge is at x points, at UI
  // scale 0: title bar 42, rows 14 high spaced 4 apart from 4 below the title.
  static float RowY(int row) { return 8 + 42 + 4 + 18 * row + 7; }

  ImGuiWindow* Window(const char* id) {
    return ImGui::FindWindowByName((std::string("###") + id).c_str());
  }
  // A train from the first depot with stops at stations 0 .. stops - 1.
  int32_t TrainWithStops(int32_t stops) {
    int32_t t = w->m_depots.ReleaseTrain(0);
    for (int32_t i = 0; i < stops; i++) w->m_trains.SetRouteSlot(t, i, i);
    return t;
  }
};
