/*
 * Checks the engine's millisecond clock against a real SDL delay, and that TimerExit shuts SDL's
 * timer subsystem down again.
 */
#include "engine/timer.h"

#include <gtest/gtest.h>

#include <SDL.h>

TEST(Timer, StartsNearZeroAndCountsMilliseconds) {
  ASSERT_TRUE(TimerInit());
  double start = TimerGetMs();
  EXPECT_GE(start, 0.0);
  EXPECT_LT(start, 50.0);
  SDL_Delay(120);
  double later = TimerGetMs();
  EXPECT_GE(later - start, 115.0);
  EXPECT_LT(later - start, 1000.0);
  TimerExit();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_TIMER), 0u);
}
