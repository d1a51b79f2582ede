// The game's log goes to stdout; a benchmark that starts games or builds planets would print
// hundreds of lines between its figures. While a QuietStdout lives, stdout goes to /dev/null.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

struct QuietStdout {
  int saved;
  QuietStdout() {
    fflush(stdout);
    saved = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~QuietStdout() {
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;
};
