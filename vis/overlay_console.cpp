// The console and messages rings, fed by the log. A line may be logged by any thread (the
// path planner logs its searches on its own), so each ring write and each copy of the shown
// lines runs under the ring's lock; the console window is built from such a copy. Nothing
// inside the lock logs, so a log line can never wait on itself.
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "vis/overlay.h"

struct OverlayRing {
  std::mutex lock;
  FixedString lines[c_overlayConsoleLines];
  int32_t head = 0;
};

static OverlayRing consoleRing;
static OverlayRing messageRing;

// Formats the line (outside the lock) and stores it at the head, which then advances; the
// console also empties the line now at the head, which is never shown.
static void OverlayRingPut(OverlayRing& ring, int32_t size, bool clearNext, const char* format,
                           va_list args) {
  char line[256];
  vsnprintf(line, sizeof line, format, args);
  std::lock_guard<std::mutex> hold(ring.lock);
  ring.lines[ring.head].Assign(line);
  ring.head = (ring.head + 1) % size;
  if (clearNext) ring.lines[ring.head].Clear();
}

void OverlayLogToConsole(const char* format, ...) {
  va_list args;
  va_start(args, format);
  OverlayRingPut(consoleRing, c_overlayConsoleLines, true, format, args);
  va_end(args);
}

void OverlayLogToMessages(const char* format, ...) {
  va_list args;
  va_start(args, format);
  OverlayRingPut(messageRing, c_overlayMessageLines, false, format, args);
  va_end(args);
}

void OverlayConsoleCopy(FixedString out[c_overlayConsoleShown]) {
  std::lock_guard<std::mutex> hold(consoleRing.lock);
  for (int32_t i = 0; i < c_overlayConsoleShown; i++)
    out[i] = consoleRing.lines[(consoleRing.head + 1 + i) % c_overlayConsoleLines];
}

void OverlayConsoleClear() {
  std::lock_guard<std::mutex> hold(consoleRing.lock);
  for (FixedString& l : consoleRing.lines) l.Clear();
  consoleRing.head = 0;
}

void OverlayMessagesCopy(FixedString out[c_overlayMessageLines]) {
  std::lock_guard<std::mutex> hold(messageRing.lock);
  for (int32_t i = 0; i < c_overlayMessageLines; i++)
    out[i] = messageRing.lines[(messageRing.head + i) % c_overlayMessageLines];
}
