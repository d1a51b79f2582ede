// Logging and assertions: one line goes to standard output, to the log file once the shell
// has opened it, and to an optional hook (the overlay's console). A failed assertion is a
// report, not a stop: the code after it must cope with the failed condition.
#pragma once
#include <cstdio>

typedef void (*LogHookFn)(const char* fmt, ...);
typedef void (*AssertHookFn)(const char* condition, const char* file, int line);

extern FILE* logFile;          // null until the shell opens "quellmoorlog.txt"; never closed
extern LogHookFn logHook;      // receives the format without its "ERR "/"WRN " prefix
extern LogHookFn messageHook;  // set by the overlay; the macros never call it
extern AssertHookFn assertHook;

// The printf checking of the macros; the hook gets the same arguments.
void LogLine(const char* prefixedFmt, const char* hookFmt, ...)
    __attribute__((format(printf, 2, 3)));
void LogAssertFailed(const char* condition, const char* file, int line);
void LogAssertFailedDetail(const char* condition, const char* file, int line,
                           const char* detailFmt, ...) __attribute__((format(printf, 4, 5)));

#ifdef __FILE_NAME__
#define LOG_FILE_NAME __FILE_NAME__
#else
#define LOG_FILE_NAME (__builtin_strrchr(__FILE__, '/') ? __builtin_strrchr(__FILE__, '/') + 1 : __FILE__)
#endif

// Call sites give the bare text; the macro puts "ERR " or "WRN " in front of what is written.
#define LOGI(fmt, ...) LogLine(fmt, fmt __VA_OPT__(, ) __VA_ARGS__)
#define LOGW(fmt, ...) LogLine("WRN " fmt, fmt __VA_OPT__(, ) __VA_ARGS__)
#define LOGE(fmt, ...) LogLine("ERR " fmt, fmt __VA_OPT__(, ) __VA_ARGS__)

// ASSERT(cond) or ASSERT(cond, "detail %d", value). Evaluates to the condition's truth, so a
// guard can read `if (!ASSERT(i >= 0 && i < n)) return -1;`.
#define ASSERT(cond, ...) ASSERT_IMPL_(cond, #cond __VA_OPT__(, ) __VA_ARGS__)
#define ASSERT_IMPL_(cond, text, ...)                                                              \
  ((cond) ? true                                                                                   \
          : (ASSERT_REPORT_##__VA_OPT__(DETAIL)(text __VA_OPT__(, ) __VA_ARGS__), false))
#define ASSERT_REPORT_(text) LogAssertFailed(text, LOG_FILE_NAME, __LINE__)
#define ASSERT_REPORT_DETAIL(text, fmt, ...)                                                       \
  LogAssertFailedDetail(text, LOG_FILE_NAME, __LINE__, fmt __VA_OPT__(, ) __VA_ARGS__)
