// What the play-through script needs from the X server beyond xdotool: which top-level windows
// are showing (a second one is a message box), how fast the game presents its frames, and the
// close button a window manager would send.
//
//   xprobe windows               one line per mapped top-level window: id, then its title
//   xprobe frames ID N SECONDS   waits until window ID has presented N frames; prints the
//                                milliseconds they took; exit status 1 when the time runs out
//   xprobe count ID SECONDS      how many frames window ID presents within SECONDS
//   xprobe quiet ID QUIET SECONDS
//                                waits until window ID has presented no frame for QUIET
//                                seconds (an idle window); prints the milliseconds that took;
//                                exit status 1 when SECONDS run out first
//   xprobe close ID              asks window ID to close (WM_DELETE_WINDOW)
//   xprobe pixel ID X Y          the colour of window ID at X,Y: "r g b", each 0..255
//   xprobe shows WINDOW X Y W H COUNT SECONDS
//                                waits until the rectangle X,Y,W,H of the window (W or H 0: all
//                                of it) shows something drawn: COUNT of its pixels differ from
//                                its commonest colour, which a cleared window, the menu's
//                                background or the sky is. WINDOW is an id or the start of a
//                                title, whose window need not be mapped yet. Prints when it was
//                                seen, in nanoseconds of the system clock (as `date +%s%N`
//                                counts); exit status 1 when the time runs out. So a frame is
//                                seen by its pixels, never by the window's mapping, which DAMAGE
//                                reports before anything is drawn. The pixels are read only when
//                                DAMAGE reports a change, so the probe neither lags the screen
//                                nor loads the server between frames.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>

static std::string WindowTitle(Display* display, Window window) {
  XTextProperty prop;
  std::string title;
  if (XGetWMName(display, window, &prop) && prop.value) {
    title.assign(reinterpret_cast<const char*>(prop.value), prop.nitems);
    XFree(prop.value);
  }
  return title;
}

static int ListWindows(Display* display) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return 1;
  for (unsigned i = 0; i < count; i++) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable || attributes.c_class == InputOnly) continue;
    printf("0x%lx\t%s\n", children[i], WindowTitle(display, children[i]).c_str());
  }
  if (children) XFree(children);
  return 0;
}

// Every presented frame damages the window; the damage is cleared after each report, so each
// report is at least one new frame.
struct FrameWatch {
  Display* display;
  int eventBase;
  Damage damage;
};

// A new damage object reports the window's whole contents once, drawn or not: `frames` takes
// that report for the frame already shown, `count` and `quiet` drop it (FrameWatchSettle).
static bool FrameWatchStart(FrameWatch& watch, Display* display, Window window) {
  int errorBase = 0;
  watch.display = display;
  if (!XDamageQueryExtension(display, &watch.eventBase, &errorBase)) {
    fprintf(stderr, "xprobe: the X server has no DAMAGE extension\n");
    return false;
  }
  watch.damage = XDamageCreate(display, window, XDamageReportNonEmpty);
  XSync(display, False);
  return true;
}

// The frames presented since the last look.
static int FrameWatchTake(FrameWatch& watch) {
  int seen = 0;
  while (XPending(watch.display)) {
    XEvent event;
    XNextEvent(watch.display, &event);
    if (event.type == watch.eventBase + XDamageNotify) {
      seen++;
      XDamageSubtract(watch.display, watch.damage, None, None);
    }
  }
  return seen;
}

static void FrameWatchSettle(FrameWatch& watch) {
  XSync(watch.display, False);
  FrameWatchTake(watch);
}

static void FrameWatchEnd(FrameWatch& watch) { XDamageDestroy(watch.display, watch.damage); }

using Clock = std::chrono::steady_clock;
static Clock::time_point After(Clock::time_point start, double seconds) {
  return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}
static double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

static int CountFrames(Display* display, Window window, int frames, double seconds) {
  FrameWatch watch;
  if (!FrameWatchStart(watch, display, window)) return 2;
  const auto start = Clock::now();
  const auto deadline = After(start, seconds);
  int seen = 0;
  while (seen < frames) {
    if (Clock::now() > deadline) {
      fprintf(stderr, "xprobe: %d of %d frames within %.1f s\n", seen, frames, seconds);
      return 1;
    }
    seen += FrameWatchTake(watch);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  printf("%.0f\n", MsSince(start));
  FrameWatchEnd(watch);
  return 0;
}

static int FramesWithin(Display* display, Window window, double seconds) {
  FrameWatch watch;
  if (!FrameWatchStart(watch, display, window)) return 2;
  FrameWatchSettle(watch);
  const auto end = After(Clock::now(), seconds);
  int seen = 0;
  while (Clock::now() < end) {
    seen += FrameWatchTake(watch);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  seen += FrameWatchTake(watch);
  printf("%d\n", seen);
  FrameWatchEnd(watch);
  return 0;
}

static int AwaitQuiet(Display* display, Window window, double quiet, double seconds) {
  FrameWatch watch;
  if (!FrameWatchStart(watch, display, window)) return 2;
  FrameWatchSettle(watch);
  const auto start = Clock::now();
  const auto deadline = After(start, seconds);
  auto lastFrame = start;
  while (Clock::now() < After(lastFrame, quiet)) {
    if (Clock::now() > deadline) {
      fprintf(stderr, "xprobe: the window presented frames within every %.1f s for %.1f s\n",
              quiet, seconds);
      return 1;
    }
    if (FrameWatchTake(watch) > 0) lastFrame = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  printf("%.0f\n", MsSince(start));
  FrameWatchEnd(watch);
  return 0;
}

static int Close(Display* display, Window window) {
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

// One channel of a pixel, 0..255, by the image's mask for it.
static unsigned long Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0ul;
  int shift = 0;
  while (!((mask >> shift) & 1)) shift++;
  return ((pixel & mask) >> shift) * 255 / (mask >> shift);
}

// Read from the window itself: the root's image leaves a window of another depth undefined.
static int Pixel(Display* display, Window window, int x, int y) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 1;
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 1;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  printf("%lu %lu %lu\n", Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
         Channel(pixel, image->blue_mask));
  XDestroyImage(image);
  return 0;
}

// The first mapped top-level window whose title starts with prefix, or 0.
static Window FindByTitle(Display* display, const std::string& prefix) {
  Window root, parent, *children = nullptr, found = 0;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; i++) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable || attributes.c_class == InputOnly) continue;
    if (WindowTitle(display, children[i]).rfind(prefix, 0) == 0) found = children[i];
  }
  if (children) XFree(children);
  return found;
}

// The X errors seen so far (IgnoreErrors counts them).
static int errorCount = 0;

// The rectangle's pixels, read through shared memory where the server offers it (one copy in
// the X server, none of the 8 MB of a whole window through the socket), else by XGetImage.
struct RectReader {
  Display* display;
  Window window;
  int w, h;
  XImage* image;
  XShmSegmentInfo shm;
  bool shared;
};

static void RectReaderEnd(RectReader& reader) {
  if (reader.image && reader.shared) {
    XShmDetach(reader.display, &reader.shm);
    XSync(reader.display, False);
    shmdt(reader.shm.shmaddr);
  }
  if (reader.image) XDestroyImage(reader.image);
  reader.image = nullptr;
  reader.w = reader.h = 0;
}

// Sets up a shared image of w x h; false leaves the reader to XGetImage.
static bool RectReaderShare(RectReader& reader, const XWindowAttributes& attributes) {
  if (!XShmQueryExtension(reader.display)) return false;
  XImage* image = XShmCreateImage(reader.display, attributes.visual, unsigned(attributes.depth),
                                  ZPixmap, nullptr, &reader.shm, unsigned(reader.w),
                                  unsigned(reader.h));
  if (!image) return false;
  const size_t bytes = size_t(image->bytes_per_line) * size_t(image->height);
  reader.shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (reader.shm.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  reader.shm.shmaddr = image->data = static_cast<char*>(shmat(reader.shm.shmid, nullptr, 0));
  reader.shm.readOnly = False;
  // The server refuses a segment it cannot reach (another machine) with an error, not a result.
  errorCount = 0;
  const bool attached = image->data != reinterpret_cast<char*>(-1) &&
                        XShmAttach(reader.display, &reader.shm) &&
                        (XSync(reader.display, False), errorCount == 0);
  // Marked for removal at once: the segment goes with the last detach, however xprobe ends.
  shmctl(reader.shm.shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (image->data != reinterpret_cast<char*>(-1)) shmdt(image->data);
    image->data = nullptr;
    XDestroyImage(image);
    return false;
  }
  reader.image = image;
  return true;
}

// Reads the rectangle (W or H 0: the whole window as it is now, so a resize starts the reader
// anew); false when the window cannot be read (yet).
static bool RectReaderRead(RectReader& reader, int x, int y, int w, int h) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(reader.display, reader.window, &attributes)) return false;
  if (w <= 0 || h <= 0) x = 0, y = 0, w = attributes.width, h = attributes.height;
  if (w != reader.w || h != reader.h) {
    RectReaderEnd(reader);
    reader.w = w, reader.h = h;
    reader.shared = RectReaderShare(reader, attributes);
  }
  if (reader.shared)
    return XShmGetImage(reader.display, reader.window, reader.image, x, y, AllPlanes);
  if (reader.image) XDestroyImage(reader.image);
  reader.image = XGetImage(reader.display, reader.window, x, y, unsigned(w), unsigned(h),
                           AllPlanes, ZPixmap);
  return reader.image != nullptr;
}

// How many pixels of the image differ from its commonest colour.
static long DrawnPixels(const XImage* image, int w, int h) {
  // Counted by runs of one colour: a cleared or mostly plain window is a few long runs.
  std::unordered_map<unsigned long, long> counts;
  const bool words = image->bits_per_pixel == 32;
  XImage* pixels = const_cast<XImage*>(image);
  for (int row = 0; row < h; row++) {
    const uint32_t* line = reinterpret_cast<const uint32_t*>(image->data + long(row) * image->bytes_per_line);
    unsigned long run = words ? line[0] : XGetPixel(pixels, 0, row);
    long length = 0;
    for (int col = 0; col < w; col++) {
      const unsigned long pixel = words ? line[col] : XGetPixel(pixels, col, row);
      if (pixel != run) {
        counts[run] += length;
        run = pixel;
        length = 0;
      }
      length++;
    }
    counts[run] += length;
  }
  long commonest = 0;
  for (const auto& c : counts) commonest = c.second > commonest ? c.second : commonest;
  return long(w) * h - commonest;
}

// Sleeps until the X server sends something or the deadline passes; false at the deadline.
static bool AwaitServer(Display* display, Clock::time_point deadline) {
  while (XEventsQueued(display, QueuedAfterFlush) == 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd socket = {ConnectionNumber(display), POLLIN, 0};
    if (poll(&socket, 1, int(left.count()) + 1) < 0 && errno != EINTR) return false;
  }
  return true;
}

// Whether the queue holds a damage report the server sent before it handled request `serial`.
static bool DamageQueuedBefore(Display* display, int damageEvent, unsigned long serial) {
  struct Query {
    int type;
    unsigned long serial;
    bool found;
  } query = {damageEvent, serial, false};
  XEvent event;
  XCheckIfEvent(display, &event, [](Display*, XEvent* e, XPointer arg) {
    Query* q = reinterpret_cast<Query*>(arg);
    if (e->type == q->type && e->xany.serial < q->serial) q->found = true;
    return False;  // only looked at: the queue stays as it is
  }, reinterpret_cast<XPointer>(&query));
  return query.found;
}

static long long SystemNs(std::chrono::system_clock::time_point when) {
  const auto since = when.time_since_epoch();
  return (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}

// The pixels are looked at only when DAMAGE reports a change, never by polling: a look at a
// whole window costs the X server a copy of it, taken from the game it measures. The report is
// subtracted before the look, so a change during the look brings a new report and none is
// missed. The moment seen is the report's arrival: the server sends it once the drawing is in
// place. A report of a change made between the subtract and the look means the pixels may be
// that later change's, which came during the look: then the look's end is the moment, never
// earlier than the frame.
static int AwaitShown(Display* display, const std::string& which, int x, int y, int w, int h,
                      long count, double seconds) {
  const auto deadline = After(Clock::now(), seconds);
  const Window root = DefaultRootWindow(display);
  Window window = 0;
  if (which.rfind("0x", 0) == 0) {
    window = Window(strtoul(which.c_str(), nullptr, 0));
  } else {
    // Told of each new and mapped top-level window; a title set after the mapping comes as a
    // property change of the new window.
    XSelectInput(display, root, SubstructureNotifyMask);
    window = FindByTitle(display, which);
  }
  FrameWatch watch = {};
  if (window && !FrameWatchStart(watch, display, window)) return 2;
  RectReader reader = {display, window, 0, 0, nullptr, {}, false};
  long best = 0;
  while (AwaitServer(display, deadline)) {
    const auto arrival = std::chrono::system_clock::now();
    bool damaged = false, search = false;
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (window && event.type == watch.eventBase + XDamageNotify) damaged = true;
      if (event.type == CreateNotify)
        XSelectInput(display, event.xcreatewindow.window, PropertyChangeMask);
      if (event.type == MapNotify ||
          (event.type == PropertyNotify && event.xproperty.atom == XA_WM_NAME))
        search = true;
    }
    if (!window && search && (window = FindByTitle(display, which))) {
      // The new damage object reports the whole window once: the first look.
      if (!FrameWatchStart(watch, display, window)) return 2;
      reader.window = window;
      continue;
    }
    if (!damaged) continue;
    XDamageSubtract(display, watch.damage, None, None);
    const bool read = RectReaderRead(reader, x, y, w, h);
    const unsigned long lookSerial = LastKnownRequestProcessed(display);
    const long drawn = read ? DrawnPixels(reader.image, reader.w, reader.h) : -1;
    if (drawn >= count) {
      XEventsQueued(display, QueuedAfterReading);
      const bool later = DamageQueuedBefore(display, watch.eventBase + XDamageNotify, lookSerial);
      printf("%lld\n", SystemNs(later ? std::chrono::system_clock::now() : arrival));
      RectReaderEnd(reader);
      return 0;
    }
    if (drawn > best) best = drawn;
  }
  fprintf(stderr, "xprobe: at most %ld of %ld pixels drawn within %.1f s\n", best, count, seconds);
  RectReaderEnd(reader);
  return 1;
}

// A window that goes away while we look at it is not our failure.
static int IgnoreErrors(Display*, XErrorEvent*) {
  errorCount++;
  return 0;
}

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    fprintf(stderr, "xprobe: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  const std::string command = argc > 1 ? argv[1] : "";
  int status = 2;
  if (command == "windows" && argc == 2) {
    status = ListWindows(display);
  } else if (command == "frames" && argc == 5) {
    status = CountFrames(display, Window(strtoul(argv[2], nullptr, 0)), atoi(argv[3]), atof(argv[4]));
  } else if (command == "count" && argc == 4) {
    status = FramesWithin(display, Window(strtoul(argv[2], nullptr, 0)), atof(argv[3]));
  } else if (command == "quiet" && argc == 5) {
    status = AwaitQuiet(display, Window(strtoul(argv[2], nullptr, 0)), atof(argv[3]), atof(argv[4]));
  } else if (command == "pixel" && argc == 5) {
    status = Pixel(display, Window(strtoul(argv[2], nullptr, 0)), atoi(argv[3]), atoi(argv[4]));
  } else if (command == "shows" && argc == 9) {
    status = AwaitShown(display, argv[2], atoi(argv[3]), atoi(argv[4]), atoi(argv[5]),
                      atoi(argv[6]), atol(argv[7]), atof(argv[8]));
  } else if (command == "close" && argc == 3) {
    status = Close(display, Window(strtoul(argv[2], nullptr, 0)));
  } else {
    fprintf(stderr,
            "usage: xprobe windows | frames ID N SECONDS | count ID SECONDS |\n"
            "       quiet ID QUIET SECONDS | close ID | pixel ID X Y |\n"
            "       shows WINDOW X Y W H COUNT SECONDS\n");
  }
  XCloseDisplay(display);
  return status;
}
