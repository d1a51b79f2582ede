// Thread, Mutex and Cond: one SDL handle each, made in the constructor and released in the
// destructor. Failures are logged ("ERR ... failed with <SDL error>"), never thrown. None is
// copied.
//
// The owner makes the Mutex and Cond before the Thread that uses them and deletes the Thread
// first: its destructor waits until the thread function has returned.
#pragma once
#include <atomic>
#include <cstdint>

struct SDL_Thread;
struct SDL_mutex;
struct SDL_cond;

class Thread {
 public:
  typedef int (*ThreadFn)(void* data);
  Thread(ThreadFn fn, const char* name, void* data);  // asserts when no thread starts
  ~Thread();                                          // waits for the function to return
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  SDL_Thread* m_thread;
};

// Not recursive: a thread that locks a Mutex it already holds gets an assertion and the lock
// is not taken again. (SDL's mutex would count the second lock, and Cond::Wait would then
// release only one level and wait forever holding the other.)
class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock();
  void Unlock();

  SDL_mutex* m_mutex;
  std::atomic<uint64_t> m_owner{0};  // SDL thread id of the holder, 0 when free
};

class Cond {
 public:
  Cond();
  ~Cond();
  Cond(const Cond&) = delete;
  Cond& operator=(const Cond&) = delete;

  void Signal();  // wakes one waiter; nothing when none waits
  // Called with `mutex` locked: releases it, waits for a signal, locks it again. Returns 0 on
  // a wake-up. Wake-ups may be spurious: re-check the condition in a loop.
  int Wait(Mutex& mutex);

  SDL_cond* m_cond;
};
