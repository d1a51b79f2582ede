#include "engine/window.h"

#include "engine/graphics.h"
#include "tests/engine/log_capture.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

namespace {

// Every test here runs the real window code on the X server named by DISPLAY (Xvfb).
class Window : public ::testing::Test {
 protected:
  LogCapture log;
  void SetUp() override {
    ASSERT_EQ(SDL_Init(0), 0);
    ASSERT_TRUE(WindowInit(WindowVideoDriverFind("x11"), 0, 3, 3, "Quellmoor v111"));
  }
  void TearDown() override {
    WindowExit();
    SDL_Quit();
  }
  static SDL_Window* Handle() { return SDL_GL_GetCurrentWindow(); }
};

TEST_F(Window, OpensCoreContextWithDepthAndFourSamples) {
  EXPECT_EQ(WindowGetPixelScale(), 0.0f);
  ASSERT_TRUE(WindowCreate(1920, 1080, 0));
  ASSERT_TRUE(GraphicsInit());
  GLint major = 0, minor = 0, profile = 0, samples = 0, depthBits = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  glGetIntegerv(GL_SAMPLES, &samples);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                        GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
  EXPECT_GE(major * 10 + minor, 33);
  EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
  EXPECT_EQ(samples, 4);
  EXPECT_GE(depthBits, 24);
  int w = 0, h = 0;
  WindowGetSize(w, h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_EQ(WindowGetPixelScale(), 1.0f);
  EXPECT_EQ(std::string(SDL_GetWindowTitle(Handle())), "Quellmoor v111");
  EXPECT_TRUE(log.Saw("SDL_Init(x11) succeeded."));
  GraphicsResetState();
}

TEST_F(Window, SecondCreateKeepsOrResizesTheSameWindow) {
  ASSERT_TRUE(WindowCreate(800, 600, 0));
  SDL_Window* first = Handle();
  SDL_GLContext context = SDL_GL_GetCurrentContext();
  ASSERT_TRUE(WindowCreate(800, 600, 0));
  EXPECT_EQ(Handle(), first);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), context);
  int w = 0, h = 0;
  WindowGetSize(w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);

  ASSERT_TRUE(WindowCreate(1024, 700, 0));
  EXPECT_EQ(Handle(), first);
  WindowGetSize(w, h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 700);
  int x = 0, y = 0;
  SDL_GetWindowPosition(Handle(), &x, &y);
  EXPECT_EQ(x, (1920 - 1024) / 2);  // centred again on the 1920 x 1080 screen
  EXPECT_EQ(y, (1080 - 700) / 2);
}

TEST_F(Window, ToggleGoesToDesktopFullScreenAndBack) {
  ASSERT_TRUE(WindowCreate(1280, 720, 0));
  const uint32_t fullMask = SDL_WINDOW_FULLSCREEN_DESKTOP;
  EXPECT_EQ(SDL_GetWindowFlags(Handle()) & fullMask, 0u);
  WindowToggleFullscreen();
  EXPECT_EQ(SDL_GetWindowFlags(Handle()) & fullMask, fullMask);
  WindowToggleFullscreen();
  EXPECT_EQ(SDL_GetWindowFlags(Handle()) & fullMask, 0u);

  // From exclusive full screen the toggle goes to desktop full screen. The screen's own size,
  // so that the X server, which other tests share, keeps its mode.
  ASSERT_TRUE(WindowCreate(1920, 1080, 1));
  EXPECT_EQ(SDL_GetWindowFlags(Handle()) & fullMask, uint32_t(SDL_WINDOW_FULLSCREEN));
  WindowToggleFullscreen();
  EXPECT_EQ(SDL_GetWindowFlags(Handle()) & fullMask, fullMask);
}

TEST_F(Window, SwapIntervalRefusalOnlyLogs) {
  ASSERT_TRUE(WindowCreate(640, 480, 0));
  // Xvfb refuses every interval; a driver that takes one logs nothing.
  for (int interval : {1, 0, -1}) {
    log.Clear();
    WindowSetSwapInterval(interval);
    EXPECT_LE(log.lines.size(), 1u);
    if (!log.lines.empty()) {
      EXPECT_EQ(log.lines[0], "Failed to set swap interval to " + std::to_string(interval));
    }
    EXPECT_TRUE(log.asserts.empty());
    WindowSwap();
    EXPECT_EQ(WindowGetPixelScale(), 1.0f);
  }
}

TEST_F(Window, DesktopSizeIsTheScreen) {
  int w = 0, h = 0;
  WindowGetDesktopSize(w, h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
}

TEST_F(Window, ExitLeavesNoWindow) {
  ASSERT_TRUE(WindowCreate(640, 480, 0));
  uint32_t icon[4 * 4];
  for (uint32_t& p : icon) p = 0xFF336699;
  WindowSetIcon(4, 4, icon);
  WindowExit();
  EXPECT_EQ(WindowGetPixelScale(), 0.0f);
  EXPECT_EQ(SDL_GL_GetCurrentWindow(), nullptr);
  WindowSetIcon(4, 4, icon);  // without a window: nothing
  ASSERT_TRUE(WindowInit(0, 0, 3, 3, "again"));
}

TEST(WindowStart, DriverIndexIsClampedAndFailedCreateLeavesNothing) {
  LogCapture log;
  ASSERT_EQ(SDL_Init(0), 0);
  int count = SDL_GetNumVideoDrivers();
  ASSERT_GT(count, 0);
  struct Case {
    int index;
    const char* expect;
  };
  const Case cases[] = {{-1, SDL_GetVideoDriver(0)}, {count + 3, SDL_GetVideoDriver(count - 1)}};
  for (const Case& c : cases) {
    log.Clear();
    bool ok = WindowInit(c.index, -3, 3, 3, "t");
    std::string name = c.expect;
    EXPECT_TRUE(log.Saw(ok ? "SDL_Init(" + name + ") succeeded." : "SDL_VideoInit(" + name + ") failed"))
        << c.index;
    WindowExit();
  }

  // Display -3 is display 0; without video the desktop query gives 0 x 0.
  ASSERT_TRUE(WindowInit(0, -3, 3, 3, "t"));
  int w = -1, h = -1;
  WindowGetDesktopSize(w, h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  WindowExit();
  WindowGetDesktopSize(w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);

  // A context version no driver offers: neither the window nor a context may stay behind.
  ASSERT_TRUE(WindowInit(WindowVideoDriverFind("x11"), 0, 9, 9, "t"));
  log.Clear();
  EXPECT_FALSE(WindowCreate(640, 480, 0));
  EXPECT_TRUE(log.Saw("SDL_GL_CreateContext failed"));
  EXPECT_EQ(WindowGetPixelScale(), 0.0f);
  EXPECT_EQ(SDL_GL_GetCurrentWindow(), nullptr);
  WindowExit();
  SDL_Quit();
}

}  // namespace
