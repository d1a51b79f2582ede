#include "engine/timer.h"

#include "engine/log.h"

#include <SDL.h>

#include <cstdint>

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

void TimerExit() {
  SDL_QuitSubSystem(SDL_INIT_TIMER);
  timerStart = 0;
  timerMsPerTick = 0.0;
}
