/*
 * Checks where log text and failed assertions end up. The LOG macros write to stdout and logFile
 * and hand the text to logHook, while a failed ASSERT logs by the same path and then calls
 * assertHook. Recorders stand in for both hooks and append to shared vectors, which the fixture
 * clears before each test.
 */
#include "engine/log.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace {

// The hooks are plain function pointers without a context argument, so the recorders leave their
// results in globals. Both add to order, which shows who ran first.
std::vector<std::string> hookLines;
std::vector<std::string> asserts;
std::vector<std::string> order;

void RecordHook(const char* fmt, ...) {
  char buf[1024];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  hookLines.push_back(buf);
  order.push_back("log");
}

void RecordAssert(const char* cond, const char* file, int line) {
  asserts.push_back(std::string(cond) + "|" + file + "|" + std::to_string(line));
  order.push_back("assert");
}

class Log : public ::testing::Test {
 protected:
  void SetUp() override {
    hookLines.clear();
    asserts.clear();
    order.clear();
    logFile = tmpfile();
    logHook = RecordHook;
    assertHook = RecordAssert;
  }
  void TearDown() override {
    fclose(logFile);
    logFile = nullptr;
    logHook = nullptr;
    assertHook = nullptr;
  }
  std::string FileText() {
    // The flush is needed before the same stream switches from writing to reading.
    fflush(logFile);
    rewind(logFile);
    std::string s;
    int c;
    while ((c = fgetc(logFile)) != EOF) s += char(c);
    return s;
  }
};

TEST_F(Log, PrefixGoesToOutputsButNotToHook) {
  testing::internal::CaptureStdout();
  LOGW("Sim send packet overflowed.");
  LOGE("There is no event queue %d.", 7);
  LOGI("plain");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "WRN Sim send packet overflowed.\nERR There is no event queue 7.\nplain\n");
  EXPECT_EQ(FileText(), out);
  ASSERT_EQ(hookLines.size(), 3u);
  EXPECT_EQ(hookLines[0], "Sim send packet overflowed.");
  EXPECT_EQ(hookLines[1], "There is no event queue 7.");
}

TEST_F(Log, WithoutFileOrHookOnlyStdoutIsWritten) {
  fclose(logFile);
  logFile = nullptr;
  logHook = nullptr;
  testing::internal::CaptureStdout();
  LOGI("before the log file opens");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "before the log file opens\n");
  // TearDown closes logFile without a null check, so a stream must be in place again.
  logFile = tmpfile();
}

TEST_F(Log, FailedAssertionLogsThenCallsHookOnce) {
  int g = -1;
  testing::internal::CaptureStdout();
  // The expected number is __LINE__ - 1, so the next statement must stay directly below this one.
  bool ok = ASSERT(g >= 0);
  int line = __LINE__ - 1;
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(ok);
  EXPECT_EQ(out, "ERR ASSERT FAILED at test_log.cpp(" + std::to_string(line) + "):  g >= 0\n");
  ASSERT_EQ(asserts.size(), 1u);
  EXPECT_EQ(asserts[0], "g >= 0|test_log.cpp|" + std::to_string(line));
  EXPECT_EQ(order, (std::vector<std::string>{"log", "assert"}));
}

TEST_F(Log, FailedAssertionWithDetailUsesOneBlankAndDetail) {
  int i = 9;
  testing::internal::CaptureStdout();
  // Here too the line variable must follow directly. The detail comes after a slash with its
  // arguments filled in, 9 and 4.
  ASSERT(i < 4, "index %d out of bounds for [0,%d)", i, 4);
  int line = __LINE__ - 1;
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "ERR ASSERT FAILED at test_log.cpp(" + std::to_string(line) +
                     "): i < 4 / index 9 out of bounds for [0,4)\n");
  EXPECT_EQ(hookLines.at(0), "ASSERT FAILED at test_log.cpp(" + std::to_string(line) +
                                 "): i < 4 / index 9 out of bounds for [0,4)");
  EXPECT_EQ(asserts.size(), 1u);
}

TEST_F(Log, PassingAssertionIsSilent) {
  testing::internal::CaptureStdout();
  EXPECT_TRUE(ASSERT(1 + 1 == 2));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(asserts.empty());
}

}  // namespace
