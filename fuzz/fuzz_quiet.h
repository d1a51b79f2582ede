// A fuzz target runs millions of inputs, and the readers log a line for most bad ones.
// FuzzQuiet sends standard output to /dev/null (once; libFuzzer reports on stderr) and gives
// the log hook a receiver that drops every line, so the hook's path is taken too.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include "engine/log.h"

inline void FuzzLogDrop(const char*, ...) {}

inline void FuzzQuiet() {
  static const bool quiet = [] {
    int null = open("/dev/null", O_WRONLY);
    if (null < 0) return false;
    dup2(null, STDOUT_FILENO);
    close(null);
    return true;
  }();
  (void)quiet;
  logHook = FuzzLogDrop;
}
