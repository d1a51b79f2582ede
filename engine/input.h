// Input: SDL's event queue turned into what the game reads once per frame. Discrete events
// (keys, mouse buttons, controller buttons, typed text) come out of a ring of 16 under one
// key code; the mouse, the wheel and the controller sticks are polled as an InputState.
// Up to four game controllers are kept open. Main thread only.
#pragma once
#include <cstdint>

// Unified key codes: a key is its SDL scancode (below 285); mouse buttons 1..5 (left, middle,
// right, 4, 5) follow; controller button b is c_inputControllerButtonBase + b; text is 0.
constexpr uint32_t c_inputMouseButtonBase = 285;  // mouse button 1 (left)
constexpr uint32_t c_inputControllerButtonBase = 292;
constexpr int c_inputMaxControllers = 4;
constexpr int c_inputRingSize = 16;

struct InputState {
  float m_mouseX, m_mouseY;            // last position in window points
  float m_mouseDeltaX, m_mouseDeltaY;  // relative motion since the last InputGetState
  float m_wheelX, m_wheelY;            // wheel steps since the last InputGetState
  // SDL's order: left x, left y, right x, right y, left trigger, right trigger; about -1..1
  // (triggers 0..1).
  float m_axes[6];
};

bool InputInit();                  // false when SDL's controller subsystem does not start
void InputExit();
void InputOpenController(int joystickIndex);  // into the first free slot; once per device
bool InputPump();                  // false once a quit event has been seen this frame
// The next queued event; false when none is left. `text` is non-null only for typed text
// (code 0) and stays valid until 16 more events have been queued. `modifiers` is SDL's
// modifier state now, not when the event happened.
bool InputNextEvent(uint32_t& code, uint32_t& modifiers, const char*& text, bool& down);
// The polled state with the dead zone applied to sticks and triggers; the mouse delta and
// the wheel start again from 0.
void InputGetState(float deadZone, InputState& out);
void InputGrabMouse(bool grab);    // relative mouse mode; on release the pointer returns
bool InputMouseMoved();            // moved by more than a point since the last button press
bool InputTakeFocusLost();         // whether focus was lost since the last call
int InputControllerId(int slot);   // joystick instance id in that slot, -1 when it is free

// One stick: lengths up to the dead zone read 0, the rest is rescaled to reach 1 at the rim;
// a stick beyond the unit circle keeps its raw values. scale = 1 / (1 - deadZone).
void InputDeadZoneRadial(float deadZone, float scale, float& x, float& y);
// One trigger: the same along one axis; the result is never negative.
void InputDeadZoneAxial(float deadZone, float scale, float& value);
