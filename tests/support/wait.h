// Waiting in tests for what another process, a thread or the X server does: the condition
// itself is polled until it holds, never a guessed time, and a wait that runs out names what
// it waited for. Deadlines are generous: they cost nothing when the condition comes, and a
// sanitizer build on two busy cores is slow.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

// Polls `done` until it returns true; a failed result "waited N s for <what>" once `seconds`
// have passed. Use as ASSERT_TRUE(WaitFor(...)). The pause between polls starts at a
// millisecond and grows to 20, so a quick condition is seen at once and a slow one costs
// the busy machine little.
inline testing::AssertionResult WaitFor(const char* what, double seconds,
                                        const std::function<bool()>& done) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int pauseMs = 1;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return testing::AssertionFailure() << "waited " << seconds << " s for " << what;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    if (pauseMs < 20) pauseMs *= 2;
  }
  return testing::AssertionSuccess();
}
