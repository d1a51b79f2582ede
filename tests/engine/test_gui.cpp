#include "engine/gui.h"

#include "engine/files.h"
#include "engine/input.h"
#include "engine/window.h"
#include "tests/engine/gl_context.h"
#include "tests/engine/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>

// Last: the X headers define macros (None, Bool) that would clash with names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

constexpr int c_width = 800, c_height = 600;

// A GUI whose windows are whatever the test builds.
struct TestGui : Gui {
  std::function<void()> build;
  TestGui() : Gui(0) {}
  void Render() override {
    ImGui::SetCurrentContext(m_context);
    if (build) build();
    Gui::Render();
  }
};

class GuiTest : public ::testing::Test {
 protected:
  GLContext gl;
  TestGui* gui = nullptr;
  InputState state = {};
  TempDir user{"qm-gui"};

  void SetUp() override {
    ASSERT_TRUE(GLContextCreate(&gl, c_width, c_height));
    FileSetFolders(user.c_str(), QM_TEST_DATA_DIR "/..");
    gui = new TestGui;
    ASSERT_NE(gui->m_program, 0u);
  }
  void TearDown() override {
    delete gui;
    GLContextDestroy(&gl);
  }
  // One frame as the game runs it: input, then the draw.
  void Frame(const std::function<void()>& events = nullptr) {
    gui->InputBegin();
    gui->HandleMouseMotion(state);
    if (events) events();
    gui->InputEnd();
    gui->Draw(c_width, c_height);
  }
  void MoveTo(float x, float y) {
    state.m_mouseX = x;
    state.m_mouseY = y;
  }
  bool Event(uint32_t code, bool down, uint32_t mods = 0, const char* text = nullptr) {
    return gui->HandleInputEvent(code, mods, text, down, state.m_mouseX, state.m_mouseY);
  }
};

// A window at (100, 100) of 300 x 200 points holding one button.
void BuildWindowWithButton(Gui* gui, int* presses) {
  gui->WindowBegin("Test", "test", 100, 100, 300, 200, ImGuiWindowFlags_NoSavedSettings);
  if (ImGui::Button("Press", ImVec2(120, 40)) && presses) (*presses)++;
  gui->WindowEnd();
}

TEST_F(GuiTest, TakesEventsOnlyOverItsWindowsAndOnlyItsKeys) {
  gui->build = [&] { BuildWindowWithButton(gui, nullptr); };
  Frame();
  struct Case {
    uint32_t code;
    uint32_t mods;
    bool over;
    bool taken;
  } cases[] = {
      {c_inputMouseButtonBase, 0, true, true},       // left button
      {c_inputMouseButtonBase + 2, 0, true, true},   // right button
      {c_inputMouseButtonBase, 0, false, false},
      {c_inputMouseButtonBase + 3, 0, true, false},  // button 4 stays with the game
      {SDL_SCANCODE_C, 0, true, true},               // edit letters, with or without Ctrl
      {SDL_SCANCODE_C, KMOD_LCTRL, true, true},
      {SDL_SCANCODE_C, KMOD_LCTRL, false, false},
      {SDL_SCANCODE_LEFT, KMOD_RCTRL, true, true},
      {SDL_SCANCODE_UP, 0, true, false},             // up and down move the track
      {SDL_SCANCODE_DOWN, 0, true, false},
      {SDL_SCANCODE_RETURN, 0, true, true},
      {SDL_SCANCODE_LSHIFT, 0, true, true},
      {SDL_SCANCODE_ESCAPE, 0, true, false},
      {SDL_SCANCODE_S, 0, true, false},
      {SDL_SCANCODE_BACKSPACE, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + (c.over ? " over" : " off") +
                 (c.mods ? " ctrl" : ""));
    c.over ? MoveTo(150, 150) : MoveTo(600, 500);
    EXPECT_EQ(Event(c.code, true, c.mods), c.taken);
    EXPECT_EQ(Event(c.code, false, c.mods), c.taken);
  }
  MoveTo(150, 150);
  EXPECT_TRUE(Event(0, true, 0, "\xc3\xa9"));
  MoveTo(600, 500);
  EXPECT_FALSE(Event(0, true, 0, "a"));
  EXPECT_FALSE(gui->IsHovered());
  MoveTo(399, 299);
  gui->HandleMouseMotion(state);
  EXPECT_TRUE(gui->IsHovered());
}

TEST_F(GuiTest, OneFrameClickPressesTheButtonOnce) {
  int presses = 0;
  gui->build = [&] { BuildWindowWithButton(gui, &presses); };
  Frame();
  // The window's first button sits below its title bar, near its top left.
  MoveTo(140, 150);
  Frame();
  Frame([&] {
    Event(c_inputMouseButtonBase, true);
    Event(c_inputMouseButtonBase, false);
  });
  Frame();
  Frame();
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(ImGui::GetIO().MouseDown[0]);
}

TEST_F(GuiTest, ReleaseOffEveryWindowReachesTheGui) {
  gui->build = [&] {
    gui->WindowBegin("Slider", "slider", 100, 100, 300, 200, ImGuiWindowFlags_NoSavedSettings);
    static float value = 0.5f;
    ImGui::SliderFloat("v", &value, 0, 1);
    gui->WindowEnd();
  };
  Frame();
  MoveTo(150, 140);
  Frame([&] { EXPECT_TRUE(Event(c_inputMouseButtonBase, true)); });
  Frame();
  EXPECT_TRUE(ImGui::GetIO().MouseDown[0]);
  MoveTo(700, 550);  // dragged off the window, then let go
  Frame([&] { EXPECT_FALSE(Event(c_inputMouseButtonBase, false)); });
  EXPECT_FALSE(ImGui::GetIO().MouseDown[0]);
  EXPECT_EQ(ImGui::GetActiveID(), 0u) << "nothing stays held";
}

constexpr int c_clickX = 140, c_clickY = 150;

// The X server and its pointer are shared with the tests running beside this one: their
// windows coming and going over this one, and pointers warped into them, move the game's
// mouse and take its focus. Only the motion this test sends reaches the game, and no window
// event.
int SentMotionOnly(void*, SDL_Event* ev) {
  if (ev->type == SDL_WINDOWEVENT) return 0;
  if (ev->type == SDL_MOUSEMOTION) return ev->motion.x == c_clickX && ev->motion.y == c_clickY;
  return 1;
}

// Pumps SDL until an event of `type` from the X server waits in its queue.
testing::AssertionResult SdlEventWait(uint32_t type, const char* what) {
  return WaitFor(what, 20, [type] {
    SDL_PumpEvents();
    return SDL_HasEvent(type) == SDL_TRUE;
  });
}

// A click as the X server delivers it: motion, press and release arrive before one frame's
// input is read, and the button must still see its click.
TEST_F(GuiTest, TakesAOneFrameClickFromTheXServer) {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  ASSERT_NE(window, nullptr);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
  ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window xwindow = info.info.x11.window;

  int presses = 0;
  gui->build = [&] { BuildWindowWithButton(gui, &presses); };
  auto gameFrame = [&] {
    InputPump();
    InputGetState(0.1f, state);
    gui->InputBegin();
    gui->HandleMouseMotion(state);
    uint32_t code, mods;
    const char* text;
    bool down;
    while (InputNextEvent(code, mods, text, down))
      gui->HandleInputEvent(code, mods, text, down, state.m_mouseX, state.m_mouseY);
    gui->InputEnd();
    gui->Draw(c_width, c_height);
    WindowSwap();
  };
  for (int i = 0; i < 3; i++) gameFrame();

  auto send = [&](int type, unsigned button) {
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xany.type = type;
    ev.xany.display = display;
    ev.xany.window = xwindow;
    if (type == MotionNotify) {
      ev.xmotion.root = DefaultRootWindow(display);
      ev.xmotion.x = ev.xmotion.x_root = c_clickX;
      ev.xmotion.y = ev.xmotion.y_root = c_clickY;
      ev.xmotion.same_screen = True;
    } else {
      ev.xbutton.root = DefaultRootWindow(display);
      ev.xbutton.x = ev.xbutton.x_root = c_clickX;
      ev.xbutton.y = ev.xbutton.y_root = c_clickY;
      ev.xbutton.same_screen = True;
      ev.xbutton.button = button;
      ev.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    }
    const long mask = type == MotionNotify ? PointerMotionMask
                      : type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
    XSendEvent(display, xwindow, True, mask, &ev);
  };
  // After the round trip the server has passed the sent events on to the game's connection;
  // SDL reads them from there when pumped.
  WindowEventFilterScope sentOnly(SentMotionOnly);
  send(MotionNotify, 0);
  XSync(display, False);
  EXPECT_TRUE(SdlEventWait(SDL_MOUSEMOTION, "the sent motion to reach SDL"));
  gameFrame();
  gameFrame();
  send(ButtonPress, Button1);
  send(ButtonRelease, Button1);
  XSync(display, False);
  EXPECT_TRUE(SdlEventWait(SDL_MOUSEBUTTONUP, "the sent button release to reach SDL"));
  for (int i = 0; i < 4; i++) gameFrame();
  XCloseDisplay(display);
  EXPECT_EQ(presses, 1);
}

TEST(GuiScissorBox, ConvertsAClipRectangleToDrawablePixels) {
  struct Case {
    float clip[4];
    int height;
    float scale;
    int box[4];
  } cases[] = {
      {{10, 20, 110, 70}, 600, 2.0f, {20, 1060, 200, 100}},
      {{10, 20, 110, 70}, 600, 1.0f, {10, 530, 100, 50}},
      {{0.5f, 0.5f, 10.7f, 10.7f}, 100, 1.0f, {0, 89, 10, 10}},
  };
  for (const Case& c : cases) {
    int box[4];
    GuiScissorBox(c.clip, c.height, c.scale, box);
    for (int i = 0; i < 4; i++) EXPECT_EQ(box[i], c.box[i]) << i;
  }
}

TEST_F(GuiTest, DrawColoursOnlyTheWindowAndLeavesTheStateItPromises) {
  ImGuiStyle& style = ImGui::GetStyle();
  style.Colors[ImGuiCol_WindowBg] = ImVec4(1, 0, 0, 1);
  style.Colors[ImGuiCol_TitleBg] = ImVec4(1, 0, 0, 1);
  style.Colors[ImGuiCol_TitleBgActive] = ImVec4(1, 0, 0, 1);
  style.Colors[ImGuiCol_Border] = ImVec4(1, 0, 0, 1);
  style.WindowRounding = 0;
  style.WindowBorderSize = 0;
  gui->build = [&] {
    gui->WindowBegin("", "plain", 100, 100, 200, 150, ImGuiWindowFlags_NoSavedSettings);
    gui->WindowEnd();
  };
  Frame();
  GraphicsClear(0, 0, 0, 1, 1, 0, false);
  Frame();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  auto red = [](int x, int y) { return GLPixelRead(x, c_height - 1 - y).r > 200; };
  EXPECT_TRUE(red(101, 101));
  EXPECT_TRUE(red(200, 175));
  EXPECT_TRUE(red(298, 248));
  EXPECT_FALSE(red(98, 175));
  EXPECT_FALSE(red(302, 175));
  EXPECT_FALSE(red(200, 98));
  EXPECT_FALSE(red(200, 252));
  EXPECT_FALSE(red(600, 400));

  GLint v = -1;
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  // What is bound is what the cache believes: binding the GUI's objects again costs nothing.
  glGetIntegerv(GL_CURRENT_PROGRAM, &v);
  EXPECT_EQ(GraphicsId(v), gui->m_program);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &v);
  EXPECT_EQ(GraphicsId(v), gui->m_vlay);
  const uint64_t binds = GraphicsBindCount();
  ProgramUse(gui->m_program);
  VLayoutBind(gui->m_vlay);
  VBufferBind(gui->m_vbuf);
  TextureBind(gui->m_fontTexture, false);
  EXPECT_EQ(GraphicsBindCount(), binds);
}

TEST_F(GuiTest, OverFullFrameDrawsTheWindowsThatFit) {
  ImGui::GetStyle().Colors[ImGuiCol_WindowBg] = ImVec4(0, 1, 0, 1);
  gui->build = [&] {
    gui->WindowBegin("small", "small", 10, 10, 100, 100, ImGuiWindowFlags_NoSavedSettings);
    gui->WindowEnd();
    gui->WindowBegin("big", "big", 120, 0, 680, 600, ImGuiWindowFlags_NoSavedSettings);
    // Far more vertices than the buffer holds.
    ImDrawList* list = ImGui::GetWindowDrawList();
    for (int i = 0; i < 3000; i++)
      list->AddCircleFilled(ImVec2(float(130 + i % 600), float(20 + i / 6)), 30, 0xff0000ff, 64);
    gui->WindowEnd();
  };
  Frame();
  GraphicsClear(0, 0, 0, 1, 1, 0, false);
  Frame();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  ASSERT_GT(size_t(ImGui::GetDrawData()->TotalVtxCount) * sizeof(ImDrawVert),
            c_guiVertexBufferBytes);
  EXPECT_GT(GLPixelRead(60, c_height - 1 - 60).g, 200);
}

TEST_F(GuiTest, MisuseIsMendedInsteadOfAborting) {
  LogCapture log;
  // Frames in quick succession (no time passes), a 0 x 0 window, a frame never drawn, a
  // window left open, a format character in a label, an empty title.
  gui->build = [&] {
    gui->WindowBegin("", "", 10, 10, 100, 100, 0);
    Gui::Label("100% %s %n");
    gui->SelectFont(GUIFONT_BOLD);
  };
  for (int i = 0; i < 3; i++) {
    gui->InputBegin();
    gui->InputEnd();
    gui->InputEnd();
    gui->Draw(0, 0);
  }
  Frame();
  Frame();
  EXPECT_TRUE(log.Saw("GUI: "));
  gui->build = nullptr;
  Frame();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GuiFonts, MissingFontFileIsLoggedAndTheBuiltInFontStandsIn) {
  GLContext gl;
  ASSERT_TRUE(GLContextCreate(&gl, 320, 240));
  const TempDir user("qm-gui");
  FileSetFolders(user.c_str(), "/nonexistent");
  {
    LogCapture log;
    Gui gui(1);
    EXPECT_TRUE(log.Saw("Cannot open font file 'data/fonts/sans_bold.ttf'"));
    EXPECT_TRUE(log.Saw("Cannot open shader file 'data/shaders/gui_vs.glsl'"));
    for (ImFont* f : gui.m_fonts) EXPECT_NE(f, nullptr);
    gui.InputBegin();
    gui.InputEnd();
    gui.Draw(320, 240);  // no program: nothing drawn, nothing aborted
  }
  GLContextDestroy(&gl);
}

}  // namespace
