// Crash and assertion reports, each run in a child process: a crash ends the process, and an
// assertion's box is shown once per place in a whole run.
#include "app/reports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/crashguard.h"
#include "app/mainloop.h"
#include "app/msgbox.h"
#include "app/stacktrace.h"
#include "engine/log.h"
#include "tests/support/temp_dir.h"

// Outside any namespace and not inlined, so the report can name it from the exported symbols.
__attribute__((noinline, no_sanitize("address", "undefined"))) void QmTestFaultInGameFrame(
    volatile int* at) {
  *at = 7;
}

namespace {

// A game frame whose simulation half writes through a null pointer.
struct NullWritePort : FramePort {
  // The clock stands still, so the frame measures zero elapsed time, for which the step count is
  // still 1.
  double TimeMs() override { return 0; }
  void UpdateWindowSize() override {}
  // The game page makes MainLoopFrame take its game branch; on a menu page SimUpdate would not run
  // and nothing would fault.
  VisMenuPage MenuMode() override { return VIS_MENU_GAME; }
  void SetMenuMode(VisMenuPage) override {}
  bool Accelerated() override { return false; }
  bool SlowMotion() override { return false; }
  const char* MenuUpdate(float) override { return ""; }
  bool SimUpdate(int, float) override {
    QmTestFaultInGameFrame(nullptr);
    return true;
  }
  bool VisUpdate(float, int, float) override { return true; }
  bool TutorRunning() override { return false; }
  bool TutorUpdate(float) override { return true; }
  void StorePump() override {}
  void SolarSystemDestroy() override {}
  bool StartTutorial() override { return true; }
  bool StartGame() override { return true; }
};

// Stands in for the box: notes in the log file (and on standard error) that it was shown.
int BoxNoteInLog(uint32_t, const char* title, const char*, SDL_Window*) {
  // Writing into the same log file places the box among the report's lines, so a test can check
  // what came before and after it. The copy on standard error is what EXPECT_EXIT matches.
  if (logFile) fprintf(logFile, "BOX SHOWN: %s\n", title);
  fprintf(stderr, "BOX SHOWN\n");
  return 0;
}

// Tests call OpenLogAndInstall inside the EXPECT_EXIT statement, so the handlers, the log file and
// the box hook change in the child alone. The parent then reads the child's log back from disk
// through LogText.
class Reports : public ::testing::Test {
 protected:
  TempDir dir{"qmreports"};
  // Built from dir, so it must stay declared after it.
  std::string logPath = dir / "log.txt";
  void SetUp() override { ASSERT_TRUE(dir); }
  void OpenLogAndInstall() {
    logFile = fopen(logPath.c_str(), "w");
    messageBoxCall = BoxNoteInLog;
    CrashGuardInstall();
    MainReportsInstall();
  }
  std::string LogText() {
    std::stringstream s;
    s << std::ifstream(logPath).rdbuf();
    return s.str();
  }
};

// Joins the command's standard output from pieces of up to 511 characters; empty if the command
// could not be started.
std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, p)) out += buffer;
  pclose(p);
  return out;
}

TEST_F(Reports, FaultInAGameFrameLogsItsStackAfterTheBoxAndExitsWithOne) {
  EXPECT_EXIT(
      {
        OpenLogAndInstall();
        NullWritePort port;
        MainLoop loop;
        MainLoopStart(&loop, port);
        MainLoopFrame(&loop, port);
      },
      testing::ExitedWithCode(1), "BOX SHOWN");
  std::string log = LogText();
  size_t header = log.find("ERR =================== STACK FRAME(b) =======================\n");
  size_t box = log.find("BOX SHOWN: Quellmoor Crash. Please report to ");
  // Each search starts where the previous match was found, so a hit also proves the order: box,
  // then report, then frame. The header is searched from the start of the log and needs its own
  // comparison with the box.
  size_t report = log.find("Quellmoor crashed in a game frame: signal 11", box);
  size_t frame = log.find("#0 QmTestFaultInGameFrame(int volatile*)+0x", report);
  ASSERT_NE(header, std::string::npos) << log;
  ASSERT_NE(box, std::string::npos) << log;
  ASSERT_NE(report, std::string::npos) << log;
  ASSERT_NE(frame, std::string::npos) << log;
  EXPECT_LT(header, box);
  // The callers follow, down through the frame loop.
  EXPECT_NE(log.find("MainLoopFrame(MainLoop*, FramePort&)+0x", frame), std::string::npos) << log;

  // The module-relative address reads back to the same function with addr2line.
  size_t open = log.find("(test_app+0x", frame);
  ASSERT_NE(open, std::string::npos) << log;
  // Skips the 10 characters of "(test_app+" and stops before the bracket: for "(test_app+0x1a2b)"
  // the bracket is at open + 16, which leaves the 6 characters "0x1a2b".
  std::string offset = log.substr(open + 10, log.find(')', open) - open - 10);
  // The process id is written out because /proc/self would mean addr2line itself once the command
  // runs. With -f the function's name comes on the first line, and -C demangles it.
  std::string resolved =
      CommandOutput("addr2line -f -C -e /proc/" + std::to_string(getpid()) + "/exe " + offset);
  EXPECT_EQ(resolved.rfind("QmTestFaultInGameFrame(int volatile*)\n", 0), 0u)
      << offset << ": " << resolved;
}

TEST_F(Reports, AnAssertionFailingInALoopShowsOneBoxAndIsLoggedEveryTime) {
  EXPECT_EXIT(
      {
        OpenLogAndInstall();
        for (int i = 0; i < 5; i++) {
          // Both conditions are false for every i from 0 to 4, so two places fail five times each:
          // 2 boxes, but 10 log lines.
          ASSERT(i < 0, "round %d", i);
          ASSERT(i < -1);
        }
        fflush(logFile);
        exit(0);
      },
      testing::ExitedWithCode(0), "");
  std::string log = LogText();
  auto count = [&](const std::string& what) {
    int n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) n++;
    return n;
  };
  EXPECT_EQ(count("BOX SHOWN: Quellmoor Assertion Failure\n"), 2) << log;
  EXPECT_EQ(count("ERR ASSERT FAILED at test_reports.cpp("), 10) << log;
  EXPECT_NE(log.find("): i < 0 / round 4\n"), std::string::npos) << log;
}

TEST_F(Reports, AssertionBoxNamesConditionAndPlaceOnThreeLines) {
  EXPECT_EXIT(
      {
        OpenLogAndInstall();
        messageBoxCall = [](uint32_t, const char* title, const char* text, SDL_Window*) {
          // The box's title and text go to standard error, where the expected pattern finds them;
          // that pattern is a regular expression, hence its escaped brackets and bar.
          fprintf(stderr, "[%s|%s]", title, text);
          return 0;
        };
        MainAssertHook("g>=0", "sim.cpp", 42);
        exit(0);
      },
      testing::ExitedWithCode(0),
      "\\[Quellmoor Assertion Failure\\|Assertion failed:\ng>=0\nsim.cpp\\(42\\)\\]");
}

TEST(StackTrace, ReportIsCutToItsCapacity) {
  StackTracePrime();
  StackTraceCaptureHere();
  char full[CRASHTEXT_SIZE];
  size_t n = StackTraceFormat(full, sizeof full);
  // The full report must be longer than 40 characters, or the small buffer below would cut
  // nothing.
  ASSERT_GT(n, 40u);
  EXPECT_EQ(full[n], 0);
  EXPECT_EQ(full[n - 1], '\n');
  char cut[41];
  // Filled with a non-zero byte, so the terminator found at cut[40] must have been written by the
  // formatter. Of the 41 bytes, 40 hold text, and the returned length leaves the terminator out.
  memset(cut, 'x', sizeof cut);
  EXPECT_EQ(StackTraceFormat(cut, sizeof cut), 40u);
  EXPECT_EQ(cut[40], 0);
  EXPECT_EQ(std::string(cut), std::string(full, 40));
}

}  // namespace
