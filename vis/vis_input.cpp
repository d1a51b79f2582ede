// The player's input turned into local actions (camera, windows, selections) and into
// commands for the simulation.
#include "engine/audio.h"
#include "engine/input.h"
#include "engine/packet.h"
#include "sim/solarsys.h"
#include "vis/vis.h"

void Vis::HandleInput(SolarSystem* ss) {
  if (m_headless) return;
  if (!InputPump()) {
    m_quit = 1;
    AudioStopAll();
    m_menuMode = VIS_MENU_MAIN;
  }
  InputState state;
  InputGetState(0.2f, state);
  m_mouseX = int32_t(state.m_mouseX);
  m_mouseY = int32_t(float(m_winHeight - 1) - state.m_mouseY);
  PickUnderCursor(ss);
  m_clickedGlobe = -1;
  m_clickedTile = -1;
  uint32_t code, modifiers;
  const char* text;
  bool down;
  while (InputNextEvent(code, modifiers, text, down)) {
  }
}

void Vis::SendAddRails(World*) {}
