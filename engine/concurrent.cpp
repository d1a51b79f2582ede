#include "engine/concurrent.h"

#include <SDL2/SDL.h>

#include "engine/log.h"

Thread::Thread(ThreadFn fn, const char* name, void* data) {
  m_thread = SDL_CreateThread(fn, name, data);
  ASSERT(m_thread, "failed to create thread for '%s'", name);
}

Thread::~Thread() {
  if (m_thread) SDL_WaitThread(m_thread, nullptr);
  m_thread = nullptr;
}

Mutex::Mutex() {
  m_mutex = SDL_CreateMutex();
  if (!m_mutex) LOGE("CreateMutex failed with %s", SDL_GetError());
}

Mutex::~Mutex() {
  SDL_DestroyMutex(m_mutex);
  m_mutex = nullptr;
}

void Mutex::Lock() {
  // Only this thread can have stored its own id, so the relaxed read cannot fool the test.
  uint64_t self = SDL_ThreadID();
  if (!ASSERT(m_owner.load(std::memory_order_relaxed) != self, "mutex locked twice by one thread"))
    return;
  if (SDL_LockMutex(m_mutex) != 0) {
    LOGE("LockMutex failed with %s", SDL_GetError());
    return;
  }
  m_owner.store(self, std::memory_order_relaxed);
}

void Mutex::Unlock() {
  m_owner.store(0, std::memory_order_relaxed);
  if (SDL_UnlockMutex(m_mutex) != 0) LOGE("UnlockMutex failed with %s", SDL_GetError());
}

Cond::Cond() {
  m_cond = SDL_CreateCond();
  if (!m_cond) LOGE("CreateCond failed with %s", SDL_GetError());
}

Cond::~Cond() {
  SDL_DestroyCond(m_cond);
  m_cond = nullptr;
}

void Cond::Signal() {
  if (SDL_CondSignal(m_cond) != 0) LOGE("CondSignal failed with %s", SDL_GetError());
}

int Cond::Wait(Mutex& mutex) {
  // The wait hands the mutex to whoever takes it next, so the holder mark goes with it.
  uint64_t self = mutex.m_owner.load(std::memory_order_relaxed);
  mutex.m_owner.store(0, std::memory_order_relaxed);
  int result = SDL_CondWait(m_cond, mutex.m_mutex);
  mutex.m_owner.store(self, std::memory_order_relaxed);
  if (result != 0) LOGE("CondWait failed with %s", SDL_GetError());
  return result;
}
