// The real game executable under Xvfb: it must open its window, keep running frames, and end
// with exit code 0 when the window is closed the way a window manager closes it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace {

// Windows come and go while the tree is walked (SDL probes visuals with windows of its own);
// Xlib's default handler would end the test on the first BadWindow.
int XErrorIgnore(Display*, XErrorEvent*) { return 0; }

long WindowPid(Display* display, Window window) {
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                     XA_CARDINAL, &type, &format, &count, &after, &data);
  long pid = (data && count == 1) ? *reinterpret_cast<long*>(data) : -1;
  if (data) XFree(data);
  return pid;
}

// A window's title: the EWMH name in UTF-8 when it has one (SDL's message boxes set only that
// kind), else the old WM_NAME.
std::string WindowTitle(Display* display, Window window) {
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  std::string title;
  XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 256, False,
                     XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                     &data);
  if (data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  char* name = nullptr;
  if (title.empty() && XFetchName(display, window, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

// The window of that process (any process for pid 0) with that title, searched through the
// whole tree.
Window WindowFind(Display* display, Window parent, const char* title, pid_t pid) {
  Window root, up, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; i++) {
    if (WindowTitle(display, children[i]) == title &&
        (pid == 0 || WindowPid(display, children[i]) == pid))
      found = children[i];
    if (!found) found = WindowFind(display, children[i], title, pid);
  }
  if (children) XFree(children);
  return found;
}

// What a window manager sends when the player clicks the close button.
void WindowSendClose(Display* display, Window window) {
  XEvent ev;
  memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &ev);
  XFlush(display);
}

// Clicks away the assertion boxes the game shows over its window, as a player would, so that
// a failed assertion elsewhere cannot hold this test up; the failures themselves are in the
// log. Returns how many were closed so far.
struct BoxCloser {
  std::set<Window> closed;
  int Poll(Display* display) {
    while (Window box = WindowFind(display, DefaultRootWindow(display),
                                   "Quellmoor Assertion Failure", 0)) {
      if (!closed.insert(box).second) break;  // still closing
      WindowSendClose(display, box);
    }
    return int(closed.size());
  }
};

long IconItemCount(Display* display, Window window) {
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20,
                     False, XA_CARDINAL, &type, &format, &count, &after, &data);
  if (data) XFree(data);
  return long(count);
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts the game with its user data folder and its output in a scratch directory, on the
// X server `display` (null: the test's own).
struct GameRun {
  TempDir dir{"qm-main"};
  const char* home = dir.c_str();
  std::string out;
  pid_t child = -1;

  bool Start(const char* display) {
    if (!dir) return false;
    out = std::string(home) + "/stdout.txt";
    child = fork();
    if (child != 0) return child > 0;
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that failed half-way
    setenv("XDG_DATA_HOME", home, 1);
    if (display) setenv("DISPLAY", display, 1);
    if (!freopen(out.c_str(), "w", stdout)) _exit(120);
    dup2(fileno(stdout), 2);
    execl(QM_GAME_EXE, QM_GAME_EXE, (char*)nullptr);
    _exit(121);
  }
  // Whether the game has ended (then reaped, with its exit code in `code`); never waits.
  bool Ended() {
    int status = 0;
    if (child > 0 && waitpid(child, &status, WNOHANG) == child) {
      child = -1;  // reaped: the id is no longer ours
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return child <= 0;
  }
  int code = -1;
  ~GameRun() {
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }
};

TEST(GameExecutable, OpensItsWindowAndQuitsWithCodeZeroWhenClosed) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "needs an X server (Xvfb) in DISPLAY";
  XSetErrorHandler(XErrorIgnore);
  GameRun game;
  ASSERT_TRUE(game.Start(nullptr));
  const pid_t child = game.child;
  const std::string& out = game.out;

  BoxCloser boxes;
  Window window = 0;
  // Sanitizer builds start slowly.
  ASSERT_TRUE(WaitFor("the game's window", 60, [&] {
    window = WindowFind(display, DefaultRootWindow(display), "Quellmoor v111", child);
    return window != 0 || game.Ended();
  })) << FileText(out);
  ASSERT_NE(window, 0u) << "the game ended with code " << game.code << ": " << FileText(out);

  // Let it run frames, full screen and with its icon, before closing it.
  XWindowAttributes attributes = {};
  EXPECT_TRUE(WaitFor("the game's GL version in its log and its icon on the window", 60, [&] {
    boxes.Poll(display);
    return game.Ended() || (FileText(out).find("GL_VERSION") != std::string::npos &&
                            IconItemCount(display, window) > 0);
  }));
  XGetWindowAttributes(display, window, &attributes);
  EXPECT_EQ(attributes.width, 1920);
  EXPECT_EQ(attributes.height, 1080);
  EXPECT_EQ(IconItemCount(display, window), 2 + 128 * 128);
  EXPECT_FALSE(game.Ended()) << "the game ended before it was closed";

  WindowSendClose(display, window);
  EXPECT_TRUE(WaitFor("the game to end after its window was closed", 60, [&] {
    boxes.Poll(display);
    return game.Ended();
  }));
  EXPECT_EQ(game.code, 0);
  if (boxes.Poll(display) > 0) printf("The game showed %d assertion boxes.\n", boxes.Poll(display));
  std::string log = FileText(out);
  EXPECT_EQ(log.rfind("CPU Vendor ", 0), 0u) << "the processor is the first thing logged";
  EXPECT_NE(log.find("\nAVX["), std::string::npos) << log;
  EXPECT_NE(log.find("SDL_Init(x11) succeeded"), std::string::npos) << log;
  EXPECT_NE(log.find("Core Profile"), std::string::npos) << log;
  // The run's own log and the statistics stored at shut-down are in the user data folder.
  std::string folder = std::string(game.home) + "/quellmoor";
  std::string logFile = FileText(folder + "/quellmoorlog.txt");
  EXPECT_EQ(logFile.rfind("Opened log file at " + folder + "/quellmoorlog.txt.\n", 0), 0u)
      << logFile;
  EXPECT_NE(logFile.find("stats successfully stored on server."), std::string::npos) << logFile;
  EXPECT_EQ(FileText(folder + "/storestats.txt").rfind("quellmoor storestats 1\n", 0), 0u);
  // The options are kept for the next start, with the keys that are always written fixed.
  std::string settings = FileText(std::string(game.home) + "/quellmoor/settings.dat");
  EXPECT_EQ(settings.find("\\Debug\\"), 0u) << settings;
  EXPECT_NE(settings.find("\\VidSDOF\\0\\ShowTicker\\"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\\UIScale\\-1\\SunCycle\\0"), std::string::npos) << settings;
  XCloseDisplay(display);
}

// Without an X server there is no GL for the game's GLX-built loader: the game must stop
// by itself, cleanly, rather than draw through null entry points.
TEST(GameExecutable, WithoutGraphicsStopsWithCodeOne) {
  GameRun game;
  ASSERT_TRUE(game.Start(":9999"));
  EXPECT_TRUE(WaitFor("the game without an X server to stop", 60, [&] { return game.Ended(); }));
  EXPECT_EQ(game.code, 1);
  EXPECT_NE(FileText(game.out).find("the game cannot draw and stops"), std::string::npos)
      << FileText(game.out);
}

}  // namespace
