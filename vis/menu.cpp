// The main menu, the customise-planet screen and the credits: the menu frames.
#include "engine/input.h"
#include "engine/window.h"
#include "vis/vis.h"

const char* Vis::MenuUpdate(float) {
  if (!InputPump()) return nullptr;
  uint32_t code, modifiers;
  const char* text;
  bool down;
  while (InputNextEvent(code, modifiers, text, down)) {
  }
  WindowSwap();
  return "";
}
