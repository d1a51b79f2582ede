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

// The keys the game reads, by name: each is its SDL scancode (input.cpp checks every one
// against SDL's own table), so a file that reads keys needs no SDL header and no bare number.
enum InputKey : uint32_t {
  KEY_A = 4,
  KEY_B = 5,
  KEY_C = 6,
  KEY_D = 7,
  KEY_E = 8,
  KEY_F = 9,
  KEY_P = 19,
  KEY_Q = 20,
  KEY_R = 21,
  KEY_S = 22,
  KEY_T = 23,
  KEY_V = 25,
  KEY_W = 26,
  KEY_X = 27,
  KEY_Z = 29,
  KEY_0 = 39,
  KEY_RETURN = 40,
  KEY_ESCAPE = 41,
  KEY_BACKSPACE = 42,
  KEY_TAB = 43,
  KEY_SPACE = 44,
  KEY_GRAVE = 53,
  KEY_SLASH = 56,
  KEY_F1 = 58,
  KEY_F2 = 59,
  KEY_F10 = 67,
  KEY_F11 = 68,
  KEY_HOME = 74,
  KEY_DELETE = 76,
  KEY_END = 77,
  KEY_RIGHT = 79,
  KEY_LEFT = 80,
  KEY_DOWN = 81,
  KEY_UP = 82,
  KEY_KP_MULTIPLY = 85,
  KEY_KP_MINUS = 86,
  KEY_KP_PLUS = 87,
  KEY_KP_2 = 90,
  KEY_KP_4 = 92,
  KEY_KP_6 = 94,
  KEY_KP_8 = 96,
  KEY_LSHIFT = 225,
  KEY_RSHIFT = 229,
  BUTTON_LEFT = c_inputMouseButtonBase,
  BUTTON_MIDDLE = c_inputMouseButtonBase + 1,
  BUTTON_RIGHT = c_inputMouseButtonBase + 2,
};

// Modifier masks of InputNextEvent's `modifiers` (SDL's, either side of the keyboard).
constexpr uint32_t c_inputModShift = 0x0003, c_inputModCtrl = 0x00c0, c_inputModAlt = 0x0300;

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
// How many events of any kind (input, window, device) InputPump has taken from SDL since
// InputInit, wrapping at 2^32: when it changes, the player or the window did something.
uint32_t InputEventCount();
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
