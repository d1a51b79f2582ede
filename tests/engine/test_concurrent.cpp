#include "engine/concurrent.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include <SDL2/SDL.h>

namespace {

// Ends the process when a handshake stalls, so a lost wake-up or a mutex that a wait did not
// release fails the run at once instead of hanging it until the CTest timeout.
class Watchdog {
 public:
  explicit Watchdog(int seconds)
      : m_thread([this, seconds] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; })) {
            fprintf(stderr, "thread handshake stalled for %d s\n", seconds);
            _exit(3);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_finished = true;
    }
    m_done.notify_one();
    m_thread.join();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_finished = false;
  std::thread m_thread;
};

// Two threads take turns; each round is handed over through the mutex and one condition per
// direction, the way the path-planning ring hands requests and results back and forth.
struct PingPong {
  static constexpr int c_rounds = 2000;
  Mutex mutex;
  Cond toWorker;
  Cond toMain;
  int turn = 0;  // 0 main, 1 worker
  std::string trace;
  int waitFailures = 0;
};

int PongThread(void* data) {
  PingPong* pp = static_cast<PingPong*>(data);
  for (int i = 0; i < PingPong::c_rounds; i++) {
    pp->mutex.Lock();
    while (pp->turn != 1)
      if (pp->toWorker.Wait(pp->mutex) != 0) pp->waitFailures++;
    pp->trace += 'w';
    pp->turn = 0;
    pp->toMain.Signal();
    pp->mutex.Unlock();
  }
  return 0;
}

TEST(ConcurrentThreaded, MutexAndConditionsAlternateTwoThreads) {
  Watchdog watchdog(20);
  PingPong pp;
  {
    Thread worker(PongThread, "pong", &pp);
    ASSERT_NE(worker.m_thread, nullptr);
    for (int i = 0; i < PingPong::c_rounds; i++) {
      pp.mutex.Lock();
      while (pp.turn != 0)
        if (pp.toMain.Wait(pp.mutex) != 0) pp.waitFailures++;
      pp.trace += 'm';
      pp.turn = 1;
      pp.toWorker.Signal();
      pp.mutex.Unlock();
    }
  }  // joins the worker
  EXPECT_EQ(pp.waitFailures, 0);
  ASSERT_EQ(pp.trace.size(), size_t(2 * PingPong::c_rounds));
  std::string expected;
  for (int i = 0; i < PingPong::c_rounds; i++) expected += "mw";
  EXPECT_EQ(pp.trace, expected);
}

int SlowWrite(void* data) {
  SDL_Delay(50);
  static_cast<std::atomic<int>*>(data)->store(42, std::memory_order_relaxed);
  return 7;
}

int ReturnAtOnce(void*) { return 0; }

TEST(ConcurrentThreaded, DestructorWaitsForTheThreadFunction) {
  Watchdog watchdog(20);
  std::atomic<int> value{0};
  { Thread t(SlowWrite, "slow", &value); }
  EXPECT_EQ(value.load(std::memory_order_relaxed), 42);
  for (int i = 0; i < 50; i++) Thread quick(ReturnAtOnce, "quick", nullptr);
}

TEST(Concurrent, SignalWithoutWaiterIsSilent) {
  Cond cond;
  testing::internal::CaptureStdout();
  cond.Signal();
  cond.Signal();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Concurrent, SecondLockByTheHolderIsRefused) {
  // SDL's mutex would count the second lock; a wait would then release one level of two
  // and sleep holding the mutex. The wrapper refuses the second lock instead.
  Mutex mutex;
  Cond cond;
  mutex.Lock();
  testing::internal::CaptureStdout();
  mutex.Lock();
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("ASSERT FAILED"), std::string::npos) << log;

  // One unlock must free it for another thread.
  mutex.Unlock();
  bool taken = false;
  std::thread other([&] {
    mutex.Lock();
    taken = true;
    mutex.Unlock();
  });
  other.join();
  EXPECT_TRUE(taken);
}

}  // namespace
