// The Overlay on a headless GUI (no GL): its window stack, the console fed by the log, the
// options window driven by clicks through the Vis's input, the options kept in the settings
// file, and the style table.
#include <AL/al.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/packet.h"
#include "sim/solarsys.h"
#include "sim/wld.h"
#include "tests/support/temp_dir.h"
#include "tests/vis/screenshot.h"
#include "tests/vis/sim_queue.h"
#include "vis/overlay.h"
#include "vis/vis.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t c_escapeKey = 41, c_f10 = 67, c_left = c_inputMouseButtonBase;
constexpr int c_overlayWidth = 1280, c_overlayHeight = 800;

std::vector<int32_t> Stack(const Overlay& o) {
  return std::vector<int32_t>(o.m_windowStack, o.m_windowStack + o.m_windowCount);
}

// One frame of a GUI as the game runs it, the mouse at (x, y) points from the top.
void GuiFrame(Gui& gui, float x, float y, const std::function<void()>& events = nullptr) {
  gui.InputBegin();
  InputState state = {};
  state.m_mouseX = x;
  state.m_mouseY = y;
  gui.HandleMouseMotion(state);
  if (events) events();
  gui.InputEnd();
  gui.Draw(c_overlayWidth, c_overlayHeight);
}

struct OverlayTest : testing::Test {
  TempDir user{"qm-overlay"};
  std::unique_ptr<Overlay> overlay;

  void SetUp() override {
    FileSetFolders(user.c_str(), QM_TEST_DATA_DIR "/..");
    overlay = std::make_unique<Overlay>(0, true);
    overlay->SetStyle(false);
    overlay->Draw(c_overlayWidth, c_overlayHeight);  // the frame size, before any frame is open
    OverlayConsoleClear();
  }
  void TearDown() override { OverlayConsoleClear(); }
};

TEST_F(OverlayTest, WindowStackTogglesClosesAndEscapes) {
  enum Op { TOGGLE, CLOSE, ESC_DOWN, ESC_UP };
  struct Step {
    Op op;
    int32_t id;
    std::vector<int32_t> stack;  // after the step
    bool taken;                  // for Escape: the overlay consumed it
  } steps[] = {
      {ESC_DOWN, 0, {}, false},  // nothing open: Escape goes on to the GUI and the game
      {TOGGLE, OVERLAY_CONSOLE, {0}, false},
      {TOGGLE, OVERLAY_OPTIONS, {0, 1}, false},
      {TOGGLE, OVERLAY_DEBUG, {0, 1, 2}, false},
      {TOGGLE, OVERLAY_CONSOLE, {1, 2}, false},  // the later ones move down
      {TOGGLE, OVERLAY_CONSOLE, {1, 2, 0}, false},
      {ESC_UP, 0, {1, 2, 0}, false},  // a release never closes a window
      {ESC_DOWN, 0, {1, 2}, true},    // the top one goes
      {CLOSE, OVERLAY_CONSOLE, {1, 2}, false},  // not open: nothing changes
      {CLOSE, OVERLAY_OPTIONS, {2}, false},
      {ESC_DOWN, 0, {}, true},
      {TOGGLE, 7, {}, false},  // no such window
  };
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
    const Step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    bool taken = false;
    switch (s.op) {
      case TOGGLE: overlay->ToggleWindow(s.id); break;
      case CLOSE: overlay->CloseWindow(s.id); break;
      case ESC_DOWN: taken = overlay->HandleInputEvent(c_escapeKey, 0, nullptr, true, 5, 5); break;
      case ESC_UP: taken = overlay->HandleInputEvent(c_escapeKey, 0, nullptr, false, 5, 5); break;
    }
    EXPECT_EQ(Stack(*overlay), s.stack);
    EXPECT_EQ(taken, s.taken);
  }
}

// At every UI scale each window is built, its title bar is the scale's title height, and its
// rows fit inside it without a scroll.
TEST_F(OverlayTest, WindowsHoldTheirRowsAtEveryScale) {
  const float titles[3] = {42, 52, 64};
  for (int32_t scale = 0; scale < 3; scale++) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    Overlay o(scale, true);
    o.SetStyle(false);
    o.Draw(3840, 2160);
    for (int i = 0; i < 30; i++) OverlayLogToConsole("line %d", i);
    for (int32_t id : {OVERLAY_OPTIONS, OVERLAY_DEBUG, OVERLAY_CONSOLE}) o.ToggleWindow(id);
    for (int frame = 0; frame < 3; frame++) {
      o.InputBegin();
      o.InputEnd();
      o.Draw(3840, 2160);
    }
    ImGui::SetCurrentContext(o.m_context);
    for (const char* name : {"Options###options", "Debug###debug", "Console###console"}) {
      SCOPED_TRACE(name);
      ImGuiWindow* w = ImGui::FindWindowByName(name);
      ASSERT_NE(w, nullptr);
      EXPECT_TRUE(w->Active || w->WasActive);
      EXPECT_FLOAT_EQ(w->InnerRect.Min.y - w->Pos.y, titles[scale]);
      EXPECT_LE(w->ContentSize.y + 2 * w->WindowPadding.y, w->InnerRect.GetHeight() + 0.5f);
      EXPECT_LE(w->ContentSize.x + 2 * w->WindowPadding.x, w->InnerRect.GetWidth() + 0.5f);
    }
  }
}

// The frame-time box and the Debug window that switches it on share the bottom right corner:
// at every scale and frame size neither covers the other.
TEST_F(OverlayTest, TheDebugWindowStandsClearOfTheFrameTimeBox) {
  for (int32_t scale = 0; scale < 3; scale++) {
    for (const auto& size : {std::pair<int, int>{1280, 720}, {1920, 1080}, {3840, 2160}}) {
      SCOPED_TRACE("scale " + std::to_string(scale) + " at " + std::to_string(size.first));
      Overlay o(scale, true);
      o.SetStyle(false);
      o.m_debug = 1u << OVERLAY_DEBUG_FPS;
      o.ToggleWindow(OVERLAY_DEBUG);
      for (int frame = 0; frame < 2; frame++) {
        o.InputBegin();
        o.InputEnd();
        o.Draw(size.first, size.second);
      }
      ImGui::SetCurrentContext(o.m_context);
      ImGuiWindow* debug = ImGui::FindWindowByName("Debug###debug");
      ImGuiWindow* box = ImGui::FindWindowByName("FPS###fps");
      ASSERT_NE(debug, nullptr);
      ASSERT_NE(box, nullptr);
      EXPECT_FALSE(debug->Rect().Overlaps(box->Rect()));
      EXPECT_LE(debug->Rect().Max.x, float(size.first));
      EXPECT_GE(debug->Rect().Min.y, 0.0f);
    }
  }
}

TEST_F(OverlayTest, ConsoleKeepsTheLast23LinesOldestFirst) {
  for (int i = 1; i <= 30; i++) LOGI("line %d", i);
  FixedString shown[c_overlayConsoleShown];
  OverlayConsoleCopy(shown);
  for (int i = 0; i < c_overlayConsoleShown; i++)
    EXPECT_EQ(std::string(shown[i].text), "line " + std::to_string(i + 8));

  const std::string longLine(300, 'x');
  LOGW("%s", longLine.c_str());
  LOGE("100%% of %s", "it");  // the hook gets the text, never a format
  OverlayConsoleCopy(shown);
  EXPECT_EQ(std::string(shown[c_overlayConsoleShown - 2].text), longLine.substr(0, 254));
  EXPECT_EQ(std::string(shown[c_overlayConsoleShown - 1].text), "100% of it");
  overlay->ToggleWindow(OVERLAY_CONSOLE);
  GuiFrame(*overlay, 1, 1);  // a '%' in a shown line is drawn as it is
}

TEST_F(OverlayTest, ConsoleUnhooksWhenTheOverlayGoes) {
  EXPECT_EQ(logHook, &OverlayLogToConsole);
  overlay.reset();
  EXPECT_EQ(logHook, nullptr);
  EXPECT_EQ(messageHook, nullptr);
}

TEST(OverlayStyle, LinearColoursForAnSRGBFramebuffer) {
  struct Case {
    OverlayColour colour;
    bool alert, linear;
    uint8_t rgba[4];
  } cases[] = {
      {OVCOL_TEXT, false, true, {255, 255, 255, 255}},
      {OVCOL_WINDOW, false, true, {13, 13, 13, 192}},
      {OVCOL_BUTTON, false, true, {13, 13, 134, 255}},
      {OVCOL_WINDOW, false, false, {64, 64, 64, 192}},
      {OVCOL_HEADER, true, false, {192, 64, 64, 255}},
      {OVCOL_BORDER, true, false, {96, 16, 16, 128}},
      {OVCOL_BUTTON, true, false, {64, 64, 192, 255}},  // alert changes header and border only
  };
  for (const Case& c : cases) {
    uint8_t out[4];
    OverlayStyleColour(c.colour, c.alert, c.linear, out);
    EXPECT_EQ(std::vector<int>(out, out + 4), std::vector<int>(c.rgba, c.rgba + 4))
        << "colour " << c.colour;
  }
  EXPECT_EQ(OverlayToLinear(0), 0);
  EXPECT_EQ(OverlayToLinear(10), 0);  // the straight part of the curve
  EXPECT_EQ(OverlayToLinear(255), 255);
}

TEST_F(OverlayTest, StyleFollowsTheFramebufferNotTheTickedOption) {
  overlay->m_sRGB = 1;  // ticked in this run: takes effect at the next start
  overlay->SetStyle(false);
  ImGui::SetCurrentContext(overlay->m_context);
  EXPECT_FLOAT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, 64.0f / 255.0f);
  overlay->m_sRGBFramebuffer = 1;
  overlay->SetStyle(false);
  EXPECT_FLOAT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, 13.0f / 255.0f);
  EXPECT_FLOAT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w, 192.0f / 255.0f);
}

// A headless Vis whose input goes through its Overlay first, as in the game.
struct OverlayInVis : testing::Test {
  TempDir user{"qm-overlay-vis"};
  std::unique_ptr<Vis> vis;

  void SetUp() override {
    FileSetFolders(user.c_str(), QM_TEST_DATA_DIR "/..");
    vis = std::make_unique<Vis>(1920, 1080, VIS_START_HEADLESS);
    vis->m_menuMode = VIS_MENU_GAME;
    vis->m_winWidth = c_overlayWidth;
    vis->m_winHeight = c_overlayHeight;
    vis->m_overlay->Draw(c_overlayWidth, c_overlayHeight);
  }
  // A frame whose events go through the Vis, the mouse at (x, y) from the top.
  void Frame(float x, float y, std::vector<std::pair<uint32_t, bool>> events = {}) {
    vis->m_mouseX = int32_t(x);
    vis->m_mouseY = c_overlayHeight - 1 - int32_t(y);
    GuiFrame(*vis->m_overlay, x, y, [&] {
      for (auto [code, down] : events) vis->InputEvent(nullptr, code, 0, nullptr, down, false);
    });
  }
  // Points of the Options window as it is laid out at UI scale 0: x from the left of its rows
  // (304 points wide), the middle of row n (0 the first check box, 9 the buttons' row).
  static float OptionsX(float x) { return float((c_overlayWidth - 320) / 2) + 4.0f + x; }
  static float OptionsRowY(int row) {
    return float((c_overlayHeight - 404) / 2) + 42.0f + 4.0f + float(row) * 34.0f +
           (row == 9 ? 20.0f : 15.0f);
  }
  // The centre of "Quit Game" or "Continue", side by side in the last row.
  static void ButtonCentre(bool continueButton, float* x, float* y) {
    const float width = float(int((312.0f - 8.0f) / 2.0f - 4.0f));
    *x = OptionsX((continueButton ? width + 8.0f : 0.0f) + width / 2);
    *y = OptionsRowY(9);
  }
  void Click(float x, float y) {
    Frame(x, y);
    Frame(x, y);
    Frame(x, y, {{c_left, true}, {c_left, false}});
    Frame(x, y);
  }
};

TEST_F(OverlayInVis, F10OpensOptionsAndOneClickOnContinueClosesThem) {
  Frame(10, 10, {{c_f10, true}, {c_f10, false}});
  EXPECT_EQ(Stack(*vis->m_overlay), std::vector<int32_t>{OVERLAY_OPTIONS});
  float x, y;
  ButtonCentre(true, &x, &y);
  Frame(x, y);
  Frame(x, y);  // the window is where the mouse is: clicks go to the GUI, not the game
  EXPECT_TRUE(vis->m_overlay->IsHoveredAt(x, y));
  Frame(x, y, {{c_left, true}, {c_left, false}});
  Frame(x, y);
  EXPECT_TRUE(Stack(*vis->m_overlay).empty());
  EXPECT_EQ(vis->m_overlay->m_quitRequest, 0);
  EXPECT_EQ(vis->m_selectedTile, -1);  // the click never reached the globe
  ImGui::SetCurrentContext(vis->m_overlay->m_context);
  EXPECT_FALSE(ImGui::GetIO().MouseDown[0]);  // nothing held after the window went

  Frame(10, 10, {{c_f10, true}});  // F10 again: open, and once more: closed
  EXPECT_EQ(Stack(*vis->m_overlay), std::vector<int32_t>{OVERLAY_OPTIONS});
  Frame(10, 10, {{c_f10, false}, {c_f10, true}});
  EXPECT_TRUE(Stack(*vis->m_overlay).empty());
}

TEST_F(OverlayInVis, QuitGameAsksToQuitAndLeavesTheWindowOpen) {
  vis->m_overlay->ToggleWindow(OVERLAY_OPTIONS);
  float x, y;
  ButtonCentre(false, &x, &y);
  Click(x, y);
  EXPECT_EQ(vis->m_overlay->m_quitRequest, 1);
  EXPECT_EQ(Stack(*vis->m_overlay), std::vector<int32_t>{OVERLAY_OPTIONS});
}

// A panel button's command goes out once, with the shown globe; "Quit Game" ends the frames.
TEST_F(OverlayInVis, GameFramePostsTheCommandOnceAndHonoursQuit) {
  PacketQueueReset();
  vis->m_shownGlobe = 1;
  vis->m_overlay->m_command.Assign("routeclear train=2");
  EXPECT_TRUE(vis->Update(0.016f, 4, 1.0f / 240, nullptr, nullptr));
  EXPECT_EQ(SimQueueTake(), std::vector<std::string>{"routeclear train=2 globe=1"});
  EXPECT_EQ(vis->m_overlay->m_command.length, 0);
  EXPECT_TRUE(vis->Update(0.016f, 4, 1.0f / 240, nullptr, nullptr));
  EXPECT_TRUE(SimQueueTake().empty());
  vis->m_overlay->m_quitRequest = 1;
  EXPECT_FALSE(vis->Update(0.016f, 4, 1.0f / 240, nullptr, nullptr));
  PacketQueueReset();
}

TEST_F(OverlayInVis, VolumeArrowsStepByATenthAndSetTheListenerAtOnce) {
  ASSERT_TRUE(AudioInit(nullptr, 0.16f));
  Overlay& o = *vis->m_overlay;
  o.m_masterVolume = 0.5f;
  AudioSetListenerGain(o.m_masterVolume);
  o.ToggleWindow(OVERLAY_OPTIONS);
  const uint32_t changes = o.m_optionsChanges;
  Click(OptionsX(304 - 15), OptionsRowY(3));  // the right arrow of "Master Volume"
  EXPECT_FLOAT_EQ(o.m_masterVolume, 0.6f);
  float gain = 0;
  alGetListenerf(AL_GAIN, &gain);
  EXPECT_NEAR(gain, 0.6f * 0.6f * 0.6f, 1e-5);
  EXPECT_GT(o.m_optionsChanges, changes);

  o.m_musicVolume = 0.05f;
  Click(OptionsX(15), OptionsRowY(4));  // the left arrow of "Music Volume": never below 0
  EXPECT_FLOAT_EQ(o.m_musicVolume, 0.0f);
  Click(OptionsX(15), OptionsRowY(4));
  EXPECT_FLOAT_EQ(o.m_musicVolume, 0.0f);
  AudioExit();
}

TEST_F(OverlayInVis, ChangedOptionsAreWrittenWhenTheWindowCloses) {
  vis->m_overlay->ToggleWindow(OVERLAY_OPTIONS);
  ASSERT_EQ(vis->m_overlay->m_sunCycle, 0);
  Click(OptionsX(15), OptionsRowY(6));  // "Day/Night Cycle"
  EXPECT_EQ(vis->m_overlay->m_sunCycle, 1);
  vis->SettingsKeep();  // still open: the player may change more
  EXPECT_FALSE(FileExists("settings.dat", true));
  Frame(10, 10, {{c_escapeKey, true}, {c_escapeKey, false}});
  EXPECT_TRUE(Stack(*vis->m_overlay).empty());
  EXPECT_EQ(vis->m_menuMode, VIS_MENU_GAME);  // the Escape closed the window, nothing more
  vis->SettingsKeep();
  ASSERT_TRUE(FileExists("settings.dat", true));
  Vis again(1920, 1080, VIS_START_HEADLESS);
  EXPECT_EQ(again.m_overlay->m_sunCycle, 1);
}

TEST_F(OverlayInVis, OptionsSurviveARestartThroughTheSettingsFile) {
  Overlay& o = *vis->m_overlay;
  o.m_vsync = 0;
  o.m_sRGB = 0;
  o.m_showTicker = 1;
  o.m_masterVolume = 0.3f;
  o.m_musicVolume = 0.7f;
  o.m_musicFF = 0;
  o.m_sunCycle = 1;
  o.m_debug = 5;
  vis->SettingsWrite();
  vis.reset();
  EXPECT_TRUE(FileExists("settings.dat", true));

  Vis again(1920, 1080, VIS_START_HEADLESS);
  const Overlay& p = *again.m_overlay;
  EXPECT_EQ(p.m_vsync, 0);
  EXPECT_EQ(p.m_sRGB, 0);
  EXPECT_EQ(p.m_showTicker, 1);
  EXPECT_FLOAT_EQ(p.m_masterVolume, 0.3f);
  EXPECT_FLOAT_EQ(p.m_musicVolume, 0.7f);
  EXPECT_EQ(p.m_musicFF, 0);
  EXPECT_EQ(p.m_sunCycle, 1);
  EXPECT_EQ(p.m_debug, 5u);
  EXPECT_EQ(p.m_SDOF, 0);  // depth of field stays off whatever the file says
}

// The planning thread logs while the main thread builds the console from the ring.
TEST(OverlayConsoleThreaded, LinesLoggedOnAnotherThreadArriveWhole) {
  TempDir user{"qm-overlay-thread"};
  FileSetFolders(user.c_str(), QM_TEST_DATA_DIR "/..");
  Overlay overlay(0, true);
  overlay.Draw(c_overlayWidth, c_overlayHeight);
  overlay.ToggleWindow(OVERLAY_CONSOLE);
  OverlayConsoleClear();
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 3000; i++) OverlayLogToConsole("planner line %05d %s", i, "xxxxxxxxxx");
    done = true;
  });
  int frames = 0;
  while (!done || frames < 5) {
    GuiFrame(overlay, 1, 1);
    FixedString shown[c_overlayConsoleShown];
    OverlayConsoleCopy(shown);
    for (const FixedString& l : shown) {
      if (!l.length) continue;
      int n = -1;
      char tail[32] = {};
      ASSERT_EQ(sscanf(l.text, "planner line %d %31s", &n, tail), 2) << l.text;
      ASSERT_STREQ(tail, "xxxxxxxxxx");
      ASSERT_EQ(l.length, 29);
    }
    frames++;
  }
  writer.join();
  FixedString shown[c_overlayConsoleShown];
  OverlayConsoleCopy(shown);
  EXPECT_STREQ(shown[c_overlayConsoleShown - 1].text, "planner line 02999 xxxxxxxxxx");
  OverlayConsoleClear();
}

}  // namespace

namespace {

// The game over planet4 with the console and the options open, drawn by the real GUI. The
// picture is kept in test-output/ of the build tree for a person to look at.
TEST(OverlayScreenshot, ConsoleAndOptionsOverTheGame) {
  constexpr int w = 1280, h = 720;
  ScreenshotWindow shot(w, h);
  const fs::path user = shot.out / "overlay-screenshot-user";
  fs::create_directories(user);
  ASSERT_TRUE(shot.Open(user));

  SolarSystem ss("Sol", false);
  World& world = *ss.m_wlds[WORLD_PLANET];
  ASSERT_TRUE(shot.PlanetLoad(world));
  {
    Vis vis(1920, 1080);
    ASSERT_TRUE(ScreenshotWindow::GameView(vis, world, 1.8f));
    Overlay& o = *vis.m_overlay;
    o.m_masterVolume = 0.8f;
    o.m_musicVolume = 0.4f;
    o.m_vsync = 1;
    o.m_showTicker = 1;
    LOGI("Loaded planet4: %d tiles.", world.m_globe.m_sz);
    LOGW("Could not write the settings file settings.dat: disk full (100%% used)");
    for (int i = 0; i < 6; i++)
      LOGI("Path search for train %d: %d pieces, %d ms", i, 40 + 7 * i, i);
    o.ToggleWindow(OVERLAY_CONSOLE);
    o.ToggleWindow(OVERLAY_OPTIONS);
    o.ToggleWindow(OVERLAY_DEBUG);
    o.m_debug = 1u << OVERLAY_DEBUG_FPS;  // the frame-time box beside the Debug window

    for (int frame = 0; frame < 2; frame++) {
      o.InputBegin();
      InputState state = {};
      state.m_mouseX = 2;
      state.m_mouseY = h - 2;
      o.HandleMouseMotion(state);
      o.InputEnd();
      vis.Draw(&ss, nullptr);
      vis.GuiDraw();
    }
    EXPECT_TRUE(shot.Save("overlay-windows.png"));
    // The options' title bar is the header blue; the console's title bar too, at the top left.
    const uint8_t* optionsTitle = shot.At(w / 2, (h - 404) / 2 + 30);
    EXPECT_GT(optionsTitle[2], optionsTitle[0] + 60);
    const uint8_t* consoleTitle = shot.At(400, 30);
    EXPECT_GT(consoleTitle[2], consoleTitle[0] + 60);
    // White text in the console body.
    auto white = [](const uint8_t* p) { return p[0] > 230 && p[1] > 230; };
    EXPECT_GT(shot.Count(4, 50, 400, 200, white), 200);
  }
}

}  // namespace
