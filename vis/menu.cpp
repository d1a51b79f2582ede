// The main menu, the customise-planet screen and the credits: the menu frames. Until the menu
// is drawn, Return starts a game (resuming the saved one) and Escape quits.
#include "engine/input.h"
#include "engine/window.h"
#include "vis/vis.h"

static constexpr uint32_t c_keyReturn = 40, c_keyEscape = 41;  // key codes are scancodes

const char* Vis::MenuUpdate(float) {
  if (!InputPump()) return nullptr;
  uint32_t code, modifiers;
  const char* text;
  bool down;
  const char* choice = "";
  while (InputNextEvent(code, modifiers, text, down)) {
    if (down && code == c_keyReturn) choice = "RESUME GAME IN PROGRESS";
    if (down && code == c_keyEscape) return nullptr;
  }
  WindowSwap();
  return choice;
}
