/*
 * Formats each line separately for standard output, the log file and the hook, and builds
 * assertion reports on the same path. LogLine and both assertion functions end in LogWrite; the
 * assertion hook runs after the line is out.
 */
#include "engine/log.h"

#include <cstdarg>

FILE* logFile = nullptr;
LogHookFn logHook = nullptr;
LogHookFn messageHook = nullptr;
AssertHookFn assertHook = nullptr;

// The hook takes printf-style arguments; we forward a va_list by formatting once more into
// a buffer, since a variadic function pointer cannot be called with a va_list.
static void LogToHook(const char* hookFmt, va_list args) {
  if (!logHook) return;
  char text[4096];
  vsnprintf(text, sizeof text, hookFmt, args);
  // Passed as an argument, not as the format, so a percent sign in the finished text is not read
  // again. The hook's text is cut at 4095 characters.
  logHook("%s", text);
}

static void LogWrite(const char* prefixedFmt, const char* hookFmt, va_list args) {
  va_list copy;
  // Each formatting pass uses up its va_list, so every output gets a fresh copy.
  va_copy(copy, args);
  vfprintf(stdout, prefixedFmt, copy);
  va_end(copy);
  fputs("\n", stdout);
  fflush(stdout);
  if (logFile) {
    va_copy(copy, args);
    vfprintf(logFile, prefixedFmt, copy);
    va_end(copy);
    fputs("\n", logFile);
  }
  va_copy(copy, args);
  LogToHook(hookFmt, copy);
  va_end(copy);
}

void LogLine(const char* prefixedFmt, const char* hookFmt, ...) {
  va_list args;
  va_start(args, hookFmt);
  LogWrite(prefixedFmt, hookFmt, args);
  va_end(args);
}

static void LogAssertCall(const char* condition, const char* file, int line) {
  if (assertHook) assertHook(condition, file, line);
}

void LogAssertFailed(const char* condition, const char* file, int line) {
  LogLine("ERR ASSERT FAILED at %s(%d):  %s", "ASSERT FAILED at %s(%d):  %s", file, line,
          condition);
  // The hook gets the bare condition; a detail text goes to the log line alone.
  LogAssertCall(condition, file, line);
}

void LogAssertFailedDetail(const char* condition, const char* file, int line,
                           const char* detailFmt, ...) {
  char detail[2048];
  va_list args;
  va_start(args, detailFmt);
  vsnprintf(detail, sizeof detail, detailFmt, args);
  va_end(args);
  LogLine("ERR ASSERT FAILED at %s(%d): %s / %s", "ASSERT FAILED at %s(%d): %s / %s", file, line,
          condition, detail);
  LogAssertCall(condition, file, line);
}
