// The message boxes the shell shows the player (a missing user data folder, a failed
// assertion, a crash report). Each one's title and text also go to standard error, so a
// player without a desktop, and the tests, read them too.
#pragma once
#include <cstdint>

struct SDL_Window;

// The call that shows the box: SDL's simple message box by default; tests put a recorder here.
typedef int (*MessageBoxFn)(uint32_t flags, const char* title, const char* text,
                            SDL_Window* parent);
extern MessageBoxFn messageBoxCall;

// Shows an error box over the game's window once it exists (the mouse released first, so the
// player can reach the button) and returns when the player has closed it.
void MessageBoxShow(const char* title, const char* text);
