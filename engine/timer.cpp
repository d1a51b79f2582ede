#include "engine/timer.h"

#include "engine/log.h"

#include <SDL.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

static uint64_t timerStart;
static double timerMsPerTick;

bool TimerInit() {
  if (SDL_InitSubSystem(SDL_INIT_TIMER) != 0) {
    LOGE("SDL_InitSubSystem(SDL_INIT_TIMER) failed: %s", SDL_GetError());
    return false;
  }
  timerStart = SDL_GetPerformanceCounter();
  timerMsPerTick = 1000.0 / double(uint64_t(SDL_GetPerformanceFrequency()));
  return true;
}

double TimerGetMs() {
  // The signed difference keeps the clock sane even if the counter were to wrap.
  int64_t ticks = int64_t(SDL_GetPerformanceCounter() - timerStart);
  return double(ticks) * timerMsPerTick;
}

void TimerSleepMs(double ms) {
  if (!(ms > 0.0)) return;
  const double until = TimerGetMs() + ms;
  // A signal cuts a sleep short; the clock says how much is left.
  for (double left = ms; left > 0.0; left = until - TimerGetMs()) {
    timespec rest;
    rest.tv_sec = time_t(left / 1000.0);
    rest.tv_nsec = long((left - double(rest.tv_sec) * 1000.0) * 1e6);
    if (nanosleep(&rest, nullptr) != 0 && errno != EINTR) return;
  }
}

void TimerExit() {
  SDL_QuitSubSystem(SDL_INIT_TIMER);
  timerStart = 0;
  timerMsPerTick = 0.0;
}
