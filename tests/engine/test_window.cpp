#include "engine/window.h"

#include "engine/graphics.h"
#include "tests/engine/log_capture.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <optional>
#include <ostream>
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

// The driver loaded ahead on its own connection serves the window made after it; the thread
// and its connection end with the first window, or with the exit when none was made.
TEST_F(Window, DriverLoadedAheadServesTheWindowAndEndsWithIt) {
  WindowDriverLoadEnd();  // none started: nothing
  WindowDriverLoadStart();
  WindowDriverLoadStart();  // one thread, however often asked
  EXPECT_TRUE(WindowDriverLoading());
  ASSERT_TRUE(WindowCreate(640, 480, 0));
  EXPECT_FALSE(WindowDriverLoading());
  ASSERT_TRUE(GraphicsInit());
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  EXPECT_EQ(samples, 4);
  EXPECT_NE(glGetString(GL_RENDERER), nullptr);
  GraphicsResetState();
  WindowExit();

  ASSERT_TRUE(WindowInit(WindowVideoDriverFind("x11"), 0, 3, 3, "Quellmoor v111"));
  WindowDriverLoadStart();
  WindowExit();
  EXPECT_FALSE(WindowDriverLoading());
  ASSERT_TRUE(WindowInit(WindowVideoDriverFind("x11"), 0, 3, 3, "Quellmoor v111"));
  ASSERT_TRUE(WindowCreate(640, 480, 0));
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

// The window's place and size as the X server has them, asked on SDL's own connection so
// that every request SDL made before is answered first.
struct WindowTestPlace {
  int x, y, w, h;
  bool operator==(const WindowTestPlace&) const = default;
};
std::ostream& operator<<(std::ostream& out, const WindowTestPlace& p) {
  return out << p.x << "," << p.y << " " << p.w << "x" << p.h;
}
WindowTestPlace WindowTestPlaceOnServer() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(SDL_GL_GetCurrentWindow(), &info)) return {-1, -1, -1, -1};
  Display* display = info.info.x11.display;
  XWindowAttributes attrs;
  XGetWindowAttributes(display, info.info.x11.window, &attrs);
  ::Window child = 0;
  int x = 0, y = 0;
  XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &x, &y,
                        &child);
  return {x, y, attrs.width, attrs.height};
}

// A stand-in for a window manager on a connection of its own: the root names its check
// window, which names itself, as an EWMH manager's does; or, stale, the root names a window
// that is gone, as a manager that died leaves it. The root's property goes with this.
class WindowTestManager {
 public:
  explicit WindowTestManager(bool stale) : display(XOpenDisplay(nullptr)) {
    if (!display) return;
    check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const ::Window root = DefaultRootWindow(display);
    ::Window own = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XChangeProperty(display, own, check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&own), 1);
    XChangeProperty(display, root, check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&own), 1);
    if (stale) XDestroyWindow(display, own);
    XSync(display, False);
  }
  ~WindowTestManager() {
    if (!display) return;
    XDeleteProperty(display, DefaultRootWindow(display), check);
    XCloseDisplay(display);
  }
  // Whether the root names a check window already: a real manager, whose display the test
  // leaves alone (Xvfb runs none).
  static bool AnotherRuns() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False),
                       0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data);
    if (data) XFree(data);
    XCloseDisplay(d);
    return type != None;
  }

 private:
  Display* display;
  Atom check = None;
};

TEST_F(Window, ToggleGoesToDesktopFullScreenAndBack) {
  if (WindowTestManager::AnotherRuns()) GTEST_SKIP() << "a window manager runs on this display";
  const uint32_t fullMask = SDL_WINDOW_FULLSCREEN_DESKTOP;
  const WindowTestPlace windowed{320, 180, 1280, 720}, display{0, 0, 1920, 1080};

  // No manager, or only the stale property of one that died: nobody would grant the request,
  // so the window covers the display itself and SDL's flags stay windowed.
  for (bool stale : {false, true}) {
    std::optional<WindowTestManager> dead;
    if (stale) dead.emplace(true);
    ASSERT_TRUE(WindowCreate(1280, 720, 0));
    EXPECT_EQ(WindowTestPlaceOnServer(), windowed);
    WindowToggleFullscreen();
    EXPECT_EQ(WindowTestPlaceOnServer(), display) << stale;
    EXPECT_EQ(SDL_GetWindowFlags(Handle()) & fullMask, 0u);
    int w = 0, h = 0;
    WindowGetSize(w, h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    WindowToggleFullscreen();
    EXPECT_EQ(WindowTestPlaceOnServer(), windowed) << stale;
    WindowToggleFullscreen();
    // A size asked for while covering is the windowed size to return to, centred.
    ASSERT_TRUE(WindowCreate(1024, 700, 0));
    EXPECT_EQ(WindowTestPlaceOnServer(), display);
    WindowToggleFullscreen();
    EXPECT_EQ(WindowTestPlaceOnServer(), (WindowTestPlace{448, 190, 1024, 700}));
    WindowExit();
    ASSERT_TRUE(WindowInit(WindowVideoDriverFind("x11"), 0, 3, 3, "Quellmoor v111"));
  }

  // With a manager the request goes to it, as SDL makes it.
  {
    WindowTestManager manager(false);
    ASSERT_TRUE(WindowCreate(1280, 720, 0));
    WindowToggleFullscreen();
    EXPECT_EQ(SDL_GetWindowFlags(Handle()) & fullMask, fullMask);
    WindowToggleFullscreen();
    EXPECT_EQ(SDL_GetWindowFlags(Handle()) & fullMask, 0u);
  }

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

// The window's pixel at x, y (from the top) as the X server shows it, as 0xRRGGBB; -1 when
// it cannot be had.
long WindowTestShownPixel(int x, int y) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(SDL_GL_GetCurrentWindow(), &info)) return -1;
  XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, x, y, 1, 1, AllPlanes,
                            ZPixmap);
  if (!image) return -1;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return long(pixel & 0xFFFFFF);
}

TEST_F(Window, TheDrawingTargetGrowsWithTheWindow) {
  ASSERT_TRUE(WindowCreate(640, 480, 0));
  ASSERT_TRUE(GraphicsInit());
  ASSERT_TRUE(WindowCreate(1024, 700, 0));
  glViewport(0, 0, 1024, 700);
  GraphicsClearColour(0.0f, 1.0f, 0.0f, 1.0f);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  EXPECT_EQ(samples, 4);
  unsigned char read[4] = {};
  WindowReadResolve(1020, 690, 1, 1);
  glReadPixels(1020, 690, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, read);
  EXPECT_EQ(read[1], 255) << "the corner beyond the old size is drawn";
  // The driver sizes the window's own buffers when it next looks at the window, and the
  // server shows the window once it has mapped it: frames are swapped until the corner shows.
  EXPECT_TRUE(WaitFor("the corner beyond the old size to be shown", 30, [] {
    GraphicsClearColour(0.0f, 1.0f, 0.0f, 1.0f);
    WindowSwap();
    return WindowTestShownPixel(1020, 5) == 0x00FF00;
  }));
  GraphicsResetState();
}

// Xvfb's GLX copies a part of the back buffer to the window: a swap of a band shows the band
// of the new picture and leaves the rest as the swap before showed it.
TEST_F(Window, ASwapOfABandShowsTheBandAloneAndCountsAsAFrame) {
  ASSERT_TRUE(WindowCreate(640, 480, 0));
  ASSERT_TRUE(GraphicsInit());
  glViewport(0, 0, 640, 480);
  // A busy server maps the new window a while after the first swaps, which it then drops.
  ASSERT_TRUE(WaitFor("a whole red picture to be shown", 30, [] {
    GraphicsClearColour(1.0f, 0.0f, 0.0f, 1.0f);
    WindowSwap();
    return WindowTestShownPixel(10, 250) == 0xFF0000;
  }));
  const uint64_t swaps = WindowSwapCount();
  GraphicsClearColour(0.0f, 0.0f, 1.0f, 1.0f);
  WindowSwapRect(0, 200, 640, 50);  // rows 230 to 279 from the top
  EXPECT_EQ(WindowSwapCount(), swaps + 1);
  EXPECT_TRUE(WaitFor("the band to be shown", 30,
                      [] { return WindowTestShownPixel(10, 250) == 0x0000FF; }));
  EXPECT_EQ(WindowTestShownPixel(10, 229), 0xFF0000) << "above it";
  EXPECT_EQ(WindowTestShownPixel(10, 280), 0xFF0000) << "below it";
  GraphicsResetState();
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
