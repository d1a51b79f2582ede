#include "app/msgbox.h"

#include <SDL.h>

#include <cstdio>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/memory.h"
#include "engine/window.h"

MessageBoxFn messageBoxCall = SDL_ShowSimpleMessageBox;

void MessageBoxShow(const char* title, const char* text) {
  fprintf(stderr, "%s\n%s\n", title, text);
  fflush(stderr);
  SDL_Window* parent = WindowGetHandle();
  if (parent) {
    InputGrabMouse(false);
    SDL_SetWindowGrab(parent, SDL_FALSE);
  }
  if (!messageBoxCall) return;
  // SDL's box on X11 runs in a forked child: no thread of ours may hold the allocator's lock
  // (or the dynamic loader's).
  MemoryWarmEnd();
  WindowDriverLoadEnd();
  // A desktop without a way to show the box (no X core fonts, no display) leaves the player
  // only the log to learn from.
  if (messageBoxCall(SDL_MESSAGEBOX_ERROR, title, text, parent) < 0)
    LOGE("Could not show the message box '%s': %s", title, SDL_GetError());
}
