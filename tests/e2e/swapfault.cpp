// Loaded into the game with LD_PRELOAD by the fault play-through: it stands in for SDL's
// buffer swap, which only the frames call, and passes every call on until the file named by
// QM_SWAPFAULT_TRIGGER exists; then the swap writes through a null pointer, on the thread
// that draws, inside whatever frame is running. The game itself is unchanged.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

extern "C" {

struct SDL_Window;

// Not inlined and exported, so the crash report can name it.
__attribute__((noinline, visibility("default"))) void QmInjectedFault(volatile int* at) {
  *at = 1;
}

__attribute__((visibility("default"))) void SDL_GL_SwapWindow(SDL_Window* window) {
  static void (*next)(SDL_Window*) =
      reinterpret_cast<void (*)(SDL_Window*)>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
  const char* trigger = getenv("QM_SWAPFAULT_TRIGGER");
  if (trigger && access(trigger, F_OK) == 0) QmInjectedFault(nullptr);
  if (next) next(window);
}
}
