#include "engine/window.h"

#include "engine/concurrent.h"
#include "engine/fixedstring.h"
#include "engine/log.h"

#include <SDL.h>
#include <SDL_syswm.h>  // the X display: whether a window manager runs, the GLX copy

#include <GL/glx.h>

#include <cstring>

static FixedString windowTitle;
static int windowDriver;
static int windowDisplay;
static int windowGLMajor, windowGLMinor;
static SDL_Window* window;
static SDL_GLContext windowContext;
static bool windowScreenSaverWasOn;

// Desktop full screen is a request to the window manager (the EWMH state
// _NET_WM_STATE_FULLSCREEN), after which SDL waits up to 100 ms for the window to change.
// Where no such window manager runs (a bare X server, Xvfb) nobody answers: the window stays
// as it was and the whole wait runs out. There the window lays itself over its display, which
// is all that full screen can mean without a manager; these keep that state and the windowed
// place and size to return to.
static bool windowCoversDisplay;
static SDL_Rect windowRestore;

// The desktop full-screen bit alone: SDL_WINDOW_FULLSCREEN_DESKTOP also holds the exclusive
// full-screen bit, so it cannot be tested as a whole against masked flags.
static constexpr uint32_t c_windowDesktopBit = SDL_WINDOW_FULLSCREEN_DESKTOP & ~SDL_WINDOW_FULLSCREEN;

// The GL driver's early loading: its thread and the X connection it loaded the driver through.
static Thread* windowDriverThread;
static Display* windowDriverDisplay;

// Asking the server's GLX extensions on a connection makes the vendor library open its
// driver and set up its screen for that connection.
static int WindowDriverLoadRun(void*) {
  windowDriverDisplay = XOpenDisplay(nullptr);
  if (windowDriverDisplay)
    glXQueryExtensionsString(windowDriverDisplay, DefaultScreen(windowDriverDisplay));
  return 0;
}

void WindowDriverLoadStart() {
  if (windowDriverThread) return;
  XInitThreads();  // before a second thread makes any Xlib call; later calls change nothing
  windowDriverThread = new Thread(WindowDriverLoadRun, "driverload", nullptr);
}

bool WindowDriverLoading() { return windowDriverThread != nullptr; }

// The vendor library lets the driver go with the connection's screen: when no window's context
// holds it yet, it is unloaded again.
void WindowDriverLoadEnd() {
  if (!windowDriverThread) return;
  delete windowDriverThread;
  windowDriverThread = nullptr;
  if (windowDriverDisplay) XCloseDisplay(windowDriverDisplay);
  windowDriverDisplay = nullptr;
}

int WindowVideoDriverFind(const char* name) {
  for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
    if (SDL_strcmp(SDL_GetVideoDriver(i), name) == 0) return i;
  }
  LOGW("SDL2 video driver %s is not available.", name);
  return -1;
}

bool WindowInit(int videoDriver, int display, int glMajor, int glMinor, const char* title) {
  int count = SDL_GetNumVideoDrivers();
  for (int i = 0; i < count; i++) LOGI("SDL2 video driver #%d: %s", i, SDL_GetVideoDriver(i));
  if (videoDriver >= count) videoDriver = count - 1;
  if (videoDriver < 0) videoDriver = 0;
  if (display < 0) display = 0;

  windowGLMajor = glMajor;
  windowGLMinor = glMinor;
  windowTitle.Assign(title);
  windowDriver = videoDriver;
  windowDisplay = display;

  const char* name = SDL_GetVideoDriver(windowDriver);
  if (SDL_VideoInit(name) != 0) {
    LOGE("SDL_VideoInit(%s) failed: %s", name ? name : "(none)", SDL_GetError());
    return false;
  }
  LOGI("SDL_Init(%s) succeeded. NumVideoDisplays=%d", name, SDL_GetNumVideoDisplays());
  windowScreenSaverWasOn = SDL_IsScreenSaverEnabled();
  if (windowScreenSaverWasOn) SDL_DisableScreenSaver();
  return true;
}

// The copy of a part of the back buffer to the window, where GLX offers one (an X server with
// GLX_MESA_copy_sub_buffer); rect is null elsewhere.
struct WindowCopy {
  void (*rect)(Display* display, GLXDrawable drawable, int x, int y, int w, int h);
  Display* display;
  GLXDrawable drawable;
};
static WindowCopy windowCopy;

// The window state after creation or exit: no handles, or both.
static void WindowDestroy() {
  windowCopy = WindowCopy{};
  windowCoversDisplay = false;
  if (windowContext) SDL_GL_DeleteContext(windowContext);
  if (window) SDL_DestroyWindow(window);
  windowContext = nullptr;
  window = nullptr;
}

// The window's X display and, in xwindow, its X window; null when it is not on X11.
static Display* WindowXDisplay(::Window* xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  *xwindow = info.info.x11.window;
  return info.info.x11.display;
}

static int WindowXErrorIgnore(Display*, XErrorEvent*) { return 0; }

// The window that property name of window from names, 0 when it names none.
static ::Window WindowXWindowProperty(Display* display, ::Window from, Atom name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window found = 0;
  if (XGetWindowProperty(display, from, name, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data) {
    found = ::Window(*reinterpret_cast<unsigned long*>(data));  // format 32 comes as longs
  }
  if (data) XFree(data);
  return found;
}

// Whether an EWMH window manager runs: the root names its check window, and that window, which
// must still exist, names itself. A manager that died leaves the root's property behind.
static bool WindowManagerRuns() {
  ::Window xwindow = 0;
  Display* display = WindowXDisplay(&xwindow);
  if (!display) return true;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  // A check window gone away is a BadWindow error, which the default handler would end the
  // program for.
  XSync(display, False);
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(WindowXErrorIgnore);
  const ::Window manager = WindowXWindowProperty(display, DefaultRootWindow(display), check);
  const bool runs = manager != 0 && WindowXWindowProperty(display, manager, check) == manager;
  XSync(display, False);
  XSetErrorHandler(previous);
  return runs;
}

// Lays the window over its display, or back to where it was before.
static void WindowCoverDisplay(bool cover) {
  if (cover) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0) {
      LOGE("SDL_GetDisplayBounds failed: %s", SDL_GetError());
      return;
    }
    SDL_GetWindowPosition(window, &windowRestore.x, &windowRestore.y);
    SDL_GetWindowSize(window, &windowRestore.w, &windowRestore.h);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
  } else {
    SDL_SetWindowSize(window, windowRestore.w, windowRestore.h);
    SDL_SetWindowPosition(window, windowRestore.x, windowRestore.y);
  }
  windowCoversDisplay = cover;
}

static bool WindowAdjust(int width, int height, int fullscreen) {
  if (windowCoversDisplay) {
    // As SDL does for a full-screen window: the size is the windowed one, taken on leaving.
    if (!fullscreen) {
      if (windowRestore.w != width || windowRestore.h != height)
        windowRestore = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height};
      return true;
    }
    WindowCoverDisplay(false);
  }
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  if (w != width || h != height) {
    SDL_SetWindowSize(window, width, height);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  bool isFull = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  if (isFull == (fullscreen != 0)) return true;
  return SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN : 0) == 0;
}

// Whether the window that exists was made with an sRGB-capable framebuffer.
static bool windowSRGB = false;

static void WindowCopyFind() {
  windowCopy = WindowCopy{};
  ::Window xwindow = 0;
  Display* display = WindowXDisplay(&xwindow);
  if (!display) return;
  const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
  if (!extensions || !strstr(extensions, "GLX_MESA_copy_sub_buffer")) return;
  windowCopy.rect = reinterpret_cast<decltype(windowCopy.rect)>(
      SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
  windowCopy.display = display;
  windowCopy.drawable = xwindow;
}

// One try at a window and context with the given framebuffer. On failure it leaves nothing
// behind and, on the last try, logs the reason as an error.
static bool WindowTryCreate(int width, int height, int fullscreen, bool sRGB, bool lastTry) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, windowGLMajor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, windowGLMinor);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The game draws into its own multisampled target with depth (WindowTargetFit): the
  // window's buffers only receive the resolved picture.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
  SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, sRGB ? 1 : 0);

  uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen == 1) flags |= SDL_WINDOW_FULLSCREEN;
  window = SDL_CreateWindow(windowTitle.text, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            width, height, flags);
  if (!window) {
    if (lastTry) LOGE("SDL_CreateWindow failed: %s", SDL_GetError());
  } else {
    windowContext = SDL_GL_CreateContext(window);
    if (!windowContext && lastTry) LOGE("SDL_GL_CreateContext failed: %s", SDL_GetError());
  }
  if (window && windowContext) {
    windowSRGB = sRGB;
    WindowCopyFind();
    return true;
  }
  if (!lastTry) {
    LOGW("No window with %s (%s); trying with less.",
         sRGB ? "an sRGB framebuffer" : "a linear framebuffer", SDL_GetError());
  }
  WindowDestroy();
  return false;
}

bool WindowCreate(int width, int height, int fullscreen) {
  if (window && windowContext) {
    const bool adjusted = WindowAdjust(width, height, fullscreen);
    WindowTargetFit();
    return adjusted;
  }
  // Not every X server offers an sRGB-capable visual; the game runs on without one rather
  // than without a window.
  const bool created = WindowTryCreate(width, height, fullscreen, true, false) ||
                       WindowTryCreate(width, height, fullscreen, false, true);
  WindowDriverLoadEnd();
  return created;
}

bool WindowFramebufferSRGB() { return window && windowContext && windowSRGB; }

static bool windowSwapSynced;

void WindowSetSwapInterval(int interval) {
  const bool accepted = SDL_GL_SetSwapInterval(interval) == 0;
  if (!accepted) LOGE("Failed to set swap interval to %d", interval);
  windowSwapSynced = accepted && interval > 0;
}

bool WindowSwapSynced() { return windowSwapSynced; }

int WindowRefreshRate() {
  constexpr int c_unknownRate = 60;
  if (!window) return c_unknownRate;
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0)
    return c_unknownRate;
  return mode.refresh_rate;
}

void WindowGetDesktopSize(int& width, int& height) {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(windowDisplay, &mode) != 0) {
    width = height = 0;
    return;
  }
  width = mode.w;
  height = mode.h;
}

void WindowToggleFullscreen() {
  if (!window) return;
  const uint32_t flags = SDL_GetWindowFlags(window);
  if (windowCoversDisplay || (!(flags & SDL_WINDOW_FULLSCREEN) && !WindowManagerRuns())) {
    WindowCoverDisplay(!windowCoversDisplay);
    return;
  }
  uint32_t rest = flags & ~uint32_t(SDL_WINDOW_FULLSCREEN);
  if (rest & c_windowDesktopBit) {
    SDL_SetWindowFullscreen(window, rest & ~uint32_t(SDL_WINDOW_FULLSCREEN_DESKTOP));
  } else {
    SDL_SetWindowFullscreen(window, rest | SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
}

void WindowSetIcon(int width, int height, const uint32_t* pixels) {
  if (!window || !pixels) return;
  // SDL only reads the pixels, although its interface takes them as writable.
  SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(const_cast<uint32_t*>(pixels), width, height,
                                                  32, 4 * width, 0x00FF0000, 0x0000FF00,
                                                  0x000000FF, 0xFF000000);
  if (!surface) {
    LOGE("SDL_CreateRGBSurfaceFrom failed: %s", SDL_GetError());
    return;
  }
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

void WindowGetSize(int& width, int& height) {
  width = height = 0;
  if (window) SDL_GetWindowSize(window, &width, &height);
}

float WindowGetPixelScale() {
  if (!window) return 0.0f;
  int drawableW = 0, drawableH = 0, w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
  SDL_GetWindowSize(window, &w, &h);
  return w > 0 ? float(drawableW) / float(w) : 0.0f;
}

SDL_Window* WindowGetHandle() { return window; }

static uint64_t windowSwapCount;

void WindowSwap() {
  if (!window) return;
  WindowTargetResolve(nullptr);
  SDL_GL_SwapWindow(window);
  windowSwapCount++;
  WindowTargetBind();
}

void WindowSwapRect(int x, int y, int w, int h) {
  if (!window) return;
  if (!windowCopy.rect || windowSwapSynced) {
    WindowSwap();
    return;
  }
  const int rect[4] = {x, y, w, h};
  WindowTargetResolve(rect);
  windowCopy.rect(windowCopy.display, windowCopy.drawable, x, y, w, h);
  windowSwapCount++;
  WindowTargetBind();
}

uint64_t WindowSwapCount() { return windowSwapCount; }

void WindowExit() {
  WindowDriverLoadEnd();
  WindowTargetExit();
  WindowDestroy();
  windowSwapSynced = false;
  if (windowScreenSaverWasOn) SDL_EnableScreenSaver();
  SDL_VideoQuit();
  windowTitle.Clear();
  windowDriver = windowDisplay = 0;
  windowGLMajor = windowGLMinor = 0;
  windowScreenSaverWasOn = false;
}
