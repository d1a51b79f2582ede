#include "app/reports.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/msgbox.h"
#include "engine/log.h"

#ifndef QM_SUPPORT_ADDRESS
#define QM_SUPPORT_ADDRESS "support@quellmoor.example"
#endif

char crashText[CRASHTEXT_SIZE];

static constexpr int c_assertSitesMax = 256;

struct AssertSite {
  const char* file;  // the compiler's file name literal: it lives for the whole run
  int line;
};
static AssertSite assertSites[c_assertSitesMax];
static int assertSiteCount;
static pid_t assertBoxThread;

void MainReportsInstall() {
  assertBoxThread = gettid();
  assertHook = MainAssertHook;
}

// True the first time a place is seen. Once the table is full no more boxes are shown: that
// many failing places are better read in the log than clicked through.
static bool AssertSiteFirstTime(const char* file, int line) {
  for (int i = 0; i < assertSiteCount; i++) {
    if (assertSites[i].line == line && strcmp(assertSites[i].file, file) == 0) return false;
  }
  if (assertSiteCount == c_assertSitesMax) return false;
  assertSites[assertSiteCount++] = AssertSite{file, line};
  return true;
}

void MainAssertHook(const char* condition, const char* file, int line) {
  // The planning thread's assertions are logged only: a modal box there would stall it with
  // no window of its own to show on.
  if (gettid() != assertBoxThread || !file) return;
  if (!AssertSiteFirstTime(file, line)) return;
  char text[512];
  snprintf(text, sizeof text, "Assertion failed:\n%s\n%s(%d)", condition ? condition : "", file,
           line);
  MessageBoxShow("Quellmoor Assertion Failure", text);
}

void MainShowCrash(const char* text) {
  MessageBoxShow("Quellmoor Crash. Please report to " QM_SUPPORT_ADDRESS, text);
  if (logFile) {
    fputs(text, logFile);
    fflush(logFile);
  }
}
