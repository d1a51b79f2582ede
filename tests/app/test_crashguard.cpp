/*
 * Makes frames fail on purpose and checks how the crash guard ends the process and what it leaves
 * in the log. Faults run inside EXPECT_EXIT, so a child process dies while the parent checks its
 * exit status and then reads the log file. A fault in a guarded frame must log a report and exit
 * with 1; one outside a frame, or on another thread, must kill the process by its signal.
 */
#include "app/crashguard.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "app/msgbox.h"
#include "engine/log.h"
#include "tests/support/temp_dir.h"

namespace {

// Faults made on purpose; the sanitizers must not step in before the signal does.
__attribute__((no_sanitize("address", "undefined"), noinline)) void WriteToAddress(uintptr_t at) {
  *reinterpret_cast<volatile int*>(at) = 1;
}

// The volatile page makes each call use real stack, and adding page[0] after the call keeps it
// from being a tail call that could become a loop.
__attribute__((no_sanitize("address", "undefined"), noinline)) int Recurse(int depth) {
  volatile char page[4096];
  page[0] = char(depth);
  return depth > 1000000000 ? page[0] : Recurse(depth + 1) + page[0];
}

bool FrameRaising(void* sig) {
  raise(*static_cast<int*>(sig));
  return true;
}
bool FrameWritingNull(void*) {
  WriteToAddress(0);
  return true;
}
bool FrameOverflowingItsStack(void*) { return Recurse(0) != 0; }
bool FrameThrowing(void*) { throw 42; }
bool FrameFaultingOnAnotherThread(void*) {
  // raise signals the calling thread, so the fault hits this thread while the guarded one waits in
  // join.
  std::thread other([] { raise(SIGSEGV); });
  other.join();
  return true;
}
// A log hook that takes a lock, and a frame that faults while holding it: the report's own
// log lines must not wait for the lock.
std::mutex hookLock;
void LockingHook(const char*, ...) { std::lock_guard<std::mutex> hold(hookLock); }
bool FrameFaultingInsideTheHookLock(void*) {
  // Locked by hand and still held at the fault; std::mutex is not recursive, so a report that
  // called LockingHook would hang the child.
  hookLock.lock();
  WriteToAddress(0);
  return true;
}
bool FrameGoingOn(void* ran) {
  *static_cast<bool*>(ran) = true;
  return true;
}

// The child opens a log file the parent reads once the child has ended.
class CrashGuardDeathTest : public ::testing::Test {
 protected:
  // Must stay declared before logPath, whose initialiser uses it.
  TempDir dir{"qmcrashlog"};
  std::string logPath = dir / "log.txt";
  void SetUp() override { ASSERT_TRUE(dir); }
  void InstallWithLogFile() {
    // Mode "w" empties the file, so each child's log starts afresh.
    logFile = fopen(logPath.c_str(), "w");
    messageBoxCall = nullptr;  // the report's box is the reports test's business
    CrashGuardInstall();
  }
  std::string LogText() {
    std::stringstream s;
    s << std::ifstream(logPath).rdbuf();
    return s.str();
  }
};

TEST_F(CrashGuardDeathTest, FaultInAGuardedFrameIsReportedAndExitsWithOne) {
  struct Case {
    const char* name;
    bool (*frame)(void*);
    int sig;
    const char* header;
  };
  // The header holds the signal number in hex: SIGSEGV is 11, so "b"; a C++ exception has no
  // signal and gives 0.
  const Case cases[] = {
      {"null write", FrameWritingNull, 0, "STACK FRAME(b)"},
      {"stack overflow", FrameOverflowingItsStack, 0, "STACK FRAME(b)"},
      {"SIGBUS", FrameRaising, SIGBUS, "STACK FRAME(7)"},
      {"SIGFPE", FrameRaising, SIGFPE, "STACK FRAME(8)"},
      {"SIGILL", FrameRaising, SIGILL, "STACK FRAME(4)"},
      {"exception", FrameThrowing, 0, "STACK FRAME(0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A writable copy, since c is const and the frame's argument is a plain void pointer.
    int sig = c.sig;
    EXPECT_EXIT(
        {
          InstallWithLogFile();
          CrashGuardRun(c.frame, &sig);
        },
        testing::ExitedWithCode(1), "");
    std::string log = LogText();
    EXPECT_NE(log.find(std::string("ERR =================== ") + c.header), std::string::npos)
        << log;
    EXPECT_NE(log.find("ERR Quellmoor crashed in a game frame: "), std::string::npos) << log;
  }
}

TEST_F(CrashGuardDeathTest, FaultInsideTheLogHooksLockStillReports) {
  EXPECT_EXIT(
      {
        InstallWithLogFile();
        logHook = LockingHook;
        CrashGuardRun(FrameFaultingInsideTheHookLock, nullptr);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_NE(LogText().find("ERR Quellmoor crashed in a game frame: "), std::string::npos);
}

TEST_F(CrashGuardDeathTest, FaultOutsideAGuardedFrameTakesTheDefaultAction) {
  EXPECT_EXIT(
      {
        InstallWithLogFile();
        WriteToAddress(0);
      },
      testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EXIT(
      {
        InstallWithLogFile();
        raise(SIGFPE);
      },
      testing::KilledBySignal(SIGFPE), "");
  EXPECT_EXIT(
      {
        InstallWithLogFile();
        CrashGuardRun(FrameFaultingOnAnotherThread, nullptr);
      },
      testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EQ(LogText().find("STACK FRAME"), std::string::npos);
}

// No child here: the guard is installed in the test process itself.
TEST(CrashGuard, QuietFrameReturnsItsResult) {
  CrashGuardInstall();
  bool ran = false;
  EXPECT_TRUE(CrashGuardRun(FrameGoingOn, &ran));
  EXPECT_TRUE(ran);
}

}  // namespace
