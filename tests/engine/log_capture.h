// Records the log lines (without their "ERR "/"WRN " prefix) and failed assertions of the
// code under test, for tests that check what was reported.
#pragma once
#include "engine/log.h"

#include <cstdarg>
#include <string>
#include <vector>

struct LogCapture {
  std::vector<std::string> lines;
  std::vector<std::string> asserts;

  LogCapture() {
    Active() = this;
    logHook = LineRecord;
    assertHook = AssertRecord;
  }
  ~LogCapture() {
    logHook = nullptr;
    assertHook = nullptr;
    Active() = nullptr;
  }
  bool Saw(const std::string& text) const {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  void Clear() {
    lines.clear();
    asserts.clear();
  }

 private:
  static LogCapture*& Active() {
    static LogCapture* active = nullptr;
    return active;
  }
  static void LineRecord(const char* fmt, ...) {
    char text[4096];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    if (Active()) Active()->lines.push_back(text);
  }
  static void AssertRecord(const char* condition, const char*, int) {
    if (Active()) Active()->asserts.push_back(condition);
  }
};
