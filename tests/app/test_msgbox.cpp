// The shell's error boxes: a box the desktop cannot show is still reported in the log.
#include "app/msgbox.h"

#include <gtest/gtest.h>

#include "engine/memory.h"
#include "engine/window.h"
#include "tests/engine/log_capture.h"

namespace {

int BoxRefused(uint32_t, const char*, const char*, SDL_Window*) { return -1; }
int BoxShown(uint32_t, const char*, const char*, SDL_Window*) { return 0; }

struct BoxCase {
  MessageBoxFn call;
  bool logged;
};

TEST(MessageBox, LogsOneLineOnlyWhenTheBoxCannotBeShown) {
  const BoxCase cases[] = {{BoxRefused, true}, {BoxShown, false}};
  for (const BoxCase& c : cases) {
    LogCapture log;
    MessageBoxFn saved = messageBoxCall;
    messageBoxCall = c.call;
    MessageBoxShow("Quellmoor", "The game could not be saved.");
    messageBoxCall = saved;
    EXPECT_EQ(log.Saw("Could not show the message box 'Quellmoor'"), c.logged);
    EXPECT_EQ(log.lines.size(), c.logged ? 1u : 0u);
  }
}

// A box on X11 forks a child: the start-up's heap warming and GL driver loading must have
// ended by then, or the child can inherit the allocator's or the loader's lock held by their
// thread and wait for ever.
bool startThreadsWhenShown = true;
int BoxNotingTheStartThreads(uint32_t, const char*, const char*, SDL_Window*) {
  startThreadsWhenShown = MemoryWarmRunning() || WindowDriverLoading();
  return 0;
}

TEST(MessageBox, ShowsOnlyOnceTheStartThreadsHaveEnded) {
  MemoryWarmStart(size_t(64) << 20);
  WindowDriverLoadStart();
  MessageBoxFn saved = messageBoxCall;
  messageBoxCall = BoxNotingTheStartThreads;
  MessageBoxShow("Quellmoor", "Missing user data folder");
  messageBoxCall = saved;
  EXPECT_FALSE(startThreadsWhenShown);
  MemoryWarmEnd();
}

}  // namespace
