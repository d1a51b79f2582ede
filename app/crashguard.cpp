#include "app/crashguard.h"

#include <setjmp.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>

#include "app/reports.h"
#include "app/stacktrace.h"
#include "engine/log.h"

static const int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

static sigjmp_buf guardJump;
static volatile sig_atomic_t guardArmed;  // 1 while a guarded frame runs on the main thread
static pid_t guardThread;                 // kernel id of the main thread
static volatile sig_atomic_t crashSignal;
static void* volatile crashAddress;

// 64 KiB is well above what the handler needs and survives a main stack that is used up.
alignas(16) static char guardStack[1 << 16];

static void CrashSignalHandler(int sig, siginfo_t* info, void* ucontext) {
  if (guardArmed && gettid() == guardThread) {
    guardArmed = 0;
    crashSignal = sig;
    // Now, while the faulting frames are still on the stack: the jump below leaves them.
    StackTraceCaptureSignal(ucontext);
    // Only a fault the kernel raised has an address; a sent signal's field holds the sender.
    crashAddress = info && info->si_code > 0 ? info->si_addr : nullptr;
    siglongjmp(guardJump, 1);
  }
  // Not ours: restore the default action and deliver the signal again. A fault re-executes
  // its instruction when the handler returns; a sent signal stays pending until then.
  struct sigaction dfl;
  memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

void CrashGuardInstall() {
  guardThread = gettid();
  StackTracePrime();
  stack_t altStack;
  memset(&altStack, 0, sizeof altStack);
  altStack.ss_sp = guardStack;
  altStack.ss_size = sizeof guardStack;
  if (sigaltstack(&altStack, nullptr) != 0) LOGW("Crash guard: no alternate signal stack.");

  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = CrashSignalHandler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int sig : crashSignals) {
    if (sigaction(sig, &action, nullptr) != 0) LOGE("Crash guard: cannot handle signal %d.", sig);
  }
}

// The "STACK FRAME" line and what happened go to the log at once (flushed), the report with
// the call stack after the player has closed its box; then the process ends without
// unwinding.
[[noreturn]] static void CrashReportExit(int code, const char* what) {
  // The fault may have struck inside the log hook's lock (the console ring): unhook first, so
  // the report's own lines cannot wait on it.
  logHook = nullptr;
  LOGE("=================== STACK FRAME(%x) =======================", code);
  LOGE("Quellmoor crashed in a game frame: %s", what);
  int n = snprintf(crashText, sizeof crashText, "Quellmoor crashed in a game frame: %s\n", what);
  if (n > 0 && size_t(n) < sizeof crashText)
    StackTraceFormat(crashText + n, sizeof crashText - size_t(n));
  if (logFile) fflush(logFile);
  MainShowCrash(crashText);
  _exit(1);
}

[[noreturn]] static void CrashReportSignal() {
  char what[160];
  snprintf(what, sizeof what, "signal %d (%s), fault address %p.", int(crashSignal),
           strsignal(crashSignal), crashAddress);
  CrashReportExit(crashSignal, what);
}

static bool CrashGuardCall(bool (*body)(void*), void* context) {
  try {
    return body(context);
  } catch (...) {
    guardArmed = 0;
    StackTraceCaptureHere();
    CrashReportExit(0, "an exception left the frame.");
  }
}

bool CrashGuardRun(bool (*body)(void* context), void* context) {
  if (sigsetjmp(guardJump, 1) != 0) CrashReportSignal();
  guardArmed = gettid() == guardThread;
  bool result = CrashGuardCall(body, context);
  guardArmed = 0;
  return result;
}
