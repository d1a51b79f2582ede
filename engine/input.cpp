/*
 * Splits SDL's events in two: InputPump drains the queue, copies discrete events whole into a ring
 * and folds motion, wheel and axis values into one running state. InputNextEvent then hands the
 * ring out in arrival order, while InputGetState copies the running state and restarts its deltas.
 * Window and device events are dealt with inside the pump instead of being queued. The state is
 * static to the file, so InputInit must come first and InputExit last.
 */
#include "engine/input.h"

#include "engine/log.h"

#include <SDL.h>

#include <cmath>
#include <cstring>

// The key table of input.h, held to SDL's own scancodes.
static_assert(KEY_A == uint32_t(SDL_SCANCODE_A));
static_assert(KEY_B == uint32_t(SDL_SCANCODE_B));
static_assert(KEY_C == uint32_t(SDL_SCANCODE_C));
static_assert(KEY_D == uint32_t(SDL_SCANCODE_D));
static_assert(KEY_E == uint32_t(SDL_SCANCODE_E));
static_assert(KEY_F == uint32_t(SDL_SCANCODE_F));
static_assert(KEY_P == uint32_t(SDL_SCANCODE_P));
static_assert(KEY_Q == uint32_t(SDL_SCANCODE_Q));
static_assert(KEY_R == uint32_t(SDL_SCANCODE_R));
static_assert(KEY_S == uint32_t(SDL_SCANCODE_S));
static_assert(KEY_T == uint32_t(SDL_SCANCODE_T));
static_assert(KEY_V == uint32_t(SDL_SCANCODE_V));
static_assert(KEY_W == uint32_t(SDL_SCANCODE_W));
static_assert(KEY_X == uint32_t(SDL_SCANCODE_X));
static_assert(KEY_Z == uint32_t(SDL_SCANCODE_Z));
static_assert(KEY_0 == uint32_t(SDL_SCANCODE_0));
static_assert(KEY_RETURN == uint32_t(SDL_SCANCODE_RETURN));
static_assert(KEY_ESCAPE == uint32_t(SDL_SCANCODE_ESCAPE));
static_assert(KEY_BACKSPACE == uint32_t(SDL_SCANCODE_BACKSPACE));
static_assert(KEY_TAB == uint32_t(SDL_SCANCODE_TAB));
static_assert(KEY_SPACE == uint32_t(SDL_SCANCODE_SPACE));
static_assert(KEY_GRAVE == uint32_t(SDL_SCANCODE_GRAVE));
static_assert(KEY_SLASH == uint32_t(SDL_SCANCODE_SLASH));
static_assert(KEY_F1 == uint32_t(SDL_SCANCODE_F1));
static_assert(KEY_F2 == uint32_t(SDL_SCANCODE_F2));
static_assert(KEY_F10 == uint32_t(SDL_SCANCODE_F10));
static_assert(KEY_F11 == uint32_t(SDL_SCANCODE_F11));
static_assert(KEY_HOME == uint32_t(SDL_SCANCODE_HOME));
static_assert(KEY_DELETE == uint32_t(SDL_SCANCODE_DELETE));
static_assert(KEY_END == uint32_t(SDL_SCANCODE_END));
static_assert(KEY_RIGHT == uint32_t(SDL_SCANCODE_RIGHT));
static_assert(KEY_LEFT == uint32_t(SDL_SCANCODE_LEFT));
static_assert(KEY_DOWN == uint32_t(SDL_SCANCODE_DOWN));
static_assert(KEY_UP == uint32_t(SDL_SCANCODE_UP));
static_assert(KEY_KP_MULTIPLY == uint32_t(SDL_SCANCODE_KP_MULTIPLY));
static_assert(KEY_KP_MINUS == uint32_t(SDL_SCANCODE_KP_MINUS));
static_assert(KEY_KP_PLUS == uint32_t(SDL_SCANCODE_KP_PLUS));
static_assert(KEY_KP_2 == uint32_t(SDL_SCANCODE_KP_2));
static_assert(KEY_KP_4 == uint32_t(SDL_SCANCODE_KP_4));
static_assert(KEY_KP_6 == uint32_t(SDL_SCANCODE_KP_6));
static_assert(KEY_KP_8 == uint32_t(SDL_SCANCODE_KP_8));
static_assert(KEY_LSHIFT == uint32_t(SDL_SCANCODE_LSHIFT));
static_assert(KEY_RSHIFT == uint32_t(SDL_SCANCODE_RSHIFT));
static_assert(c_inputModShift == KMOD_SHIFT && c_inputModCtrl == KMOD_CTRL &&
              c_inputModAlt == KMOD_ALT);

// SDL's raw axis range, -32768..32767, mapped to about -1..1.
static constexpr float c_inputAxisScale = 3.0518509e-5f;

// A slot counts as taken by its handle alone: 0 is a valid SDL instance id, so an id of 0 does not
// mark a free slot.
struct InputController {
  SDL_GameController* handle;  // null: the slot is free
  SDL_JoystickID id;
};

static InputController inputControllers[c_inputMaxControllers];
static bool inputFocusLost;
static bool inputMouseGrabbed;
static bool inputMouseMoved;
// The pointer position saved when the grab begins; the release warps the pointer back to it.
static int inputGrabX, inputGrabY;
// Free-running counters: pending = write - read, never more than the ring holds.
static uint32_t inputRingWrite, inputRingRead;
// Events are stored by value, and SDL keeps typed text inside the event, so the text pointer from
// InputNextEvent points into this array.
static SDL_Event inputRing[c_inputRingSize];
// Deltas and wheel steps add up here until InputGetState takes them; position and axes keep their
// last value.
static InputState inputLive;
static uint32_t inputEventCount;

static void InputClear() {
  memset(inputControllers, 0, sizeof inputControllers);
  inputFocusLost = inputMouseGrabbed = inputMouseMoved = false;
  inputGrabX = inputGrabY = 0;
  inputRingWrite = inputRingRead = 0;
  inputEventCount = 0;
  memset(inputRing, 0, sizeof inputRing);
  memset(&inputLive, 0, sizeof inputLive);
}

// Unsigned subtraction stays right after the counters wrap: write 2 and read 4294967290 give 8
// pending.
static uint32_t InputPending() { return inputRingWrite - inputRingRead; }

// Does not check for a full ring: InputPump tests for room before each poll, and one poll appends
// at most one event.
static void InputAppend(const SDL_Event& ev) {
  inputRing[inputRingWrite % c_inputRingSize] = ev;
  inputRingWrite++;
}

static void InputControllerClose(InputController& slot) {
  if (slot.handle) SDL_GameControllerClose(slot.handle);
  slot.handle = nullptr;
  slot.id = 0;
}

bool InputInit() {
  // Cleared before the controllers are opened: doing it afterwards would lose their handles
  // without closing them.
  InputClear();
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    LOGE("SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) failed: %s", SDL_GetError());
    return false;
  }
  for (int i = 0; i < SDL_NumJoysticks(); i++) {
    if (SDL_IsGameController(i)) InputOpenController(i);
  }
  return true;
}

// The order matters: the mouse is released while the saved position still exists, the controllers
// close while their subsystem runs, and the clear comes last because it forgets the handles.
void InputExit() {
  InputGrabMouse(false);
  for (InputController& slot : inputControllers) InputControllerClose(slot);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  InputClear();
}

void InputOpenController(int joystickIndex) {
  // SDL announces the controllers present at start-up with an added event as well, after
  // InputInit has opened them: a device already in a slot stays in that one slot.
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(joystickIndex);
  // The scan goes on after a free slot turns up: with slot 0 free and the device already in slot
  // 1, stopping early would open it twice.
  InputController* free = nullptr;
  for (InputController& slot : inputControllers) {
    if (slot.handle && slot.id == id) return;
    if (!slot.handle && !free) free = &slot;
  }
  if (!free) return;
  free->handle = SDL_GameControllerOpen(joystickIndex);
  SDL_Joystick* joystick = free->handle ? SDL_GameControllerGetJoystick(free->handle) : nullptr;
  if (joystick) {
    free->id = SDL_JoystickInstanceID(joystick);
    return;
  }
  // Reached when the open failed or gave no joystick: closes whatever was opened and leaves the
  // slot free.
  InputControllerClose(*free);
}

static void InputControllerRemoved(SDL_JoystickID id) {
  for (InputController& slot : inputControllers) {
    if (slot.handle && slot.id == id) InputControllerClose(slot);
  }
}

// Losing focus zeroes the polled state, so a stick still held reads 0 until its next axis event.
// Events already in the ring stay there.
static void InputWindowEvent(const SDL_WindowEvent& ev) {
  if (ev.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    inputFocusLost = true;
    memset(&inputLive, 0, sizeof inputLive);
  } else if (ev.event == SDL_WINDOWEVENT_RESIZED) {
    LOGW("Window resized to %dx%d points.", ev.data1, ev.data2);
  }
}

static void InputMouseMotion(const SDL_MouseMotionEvent& ev) {
  inputLive.m_mouseDeltaX += float(ev.xrel);
  inputLive.m_mouseDeltaY += float(ev.yrel);
  inputLive.m_mouseX = float(ev.x);
  inputLive.m_mouseY = float(ev.y);
  // The test is made per event, so a drag that arrives as one-point steps leaves the flag as it
  // was.
  if (ev.xrel < -1 || ev.xrel > 1 || ev.yrel < -1 || ev.yrel > 1) inputMouseMoved = true;
}

// A quit event does not end the loop: the events behind it are still handled, and false is
// returned for this call alone.
bool InputPump() {
  bool goOn = true;
  SDL_Event ev;
  // Polling stops while the ring is full: the rest waits in SDL's queue for the next frame.
  while (InputPending() < c_inputRingSize && SDL_PollEvent(&ev)) {
    // Counted before the sorting, so key repeats and events of unhandled types count too.
    inputEventCount++;
    switch (ev.type) {
      case SDL_QUIT: goOn = false; break;
      case SDL_WINDOWEVENT: InputWindowEvent(ev.window); break;
      // Auto-repeats are dropped, so a held key takes one ring entry for the press and one for the
      // release.
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Scancodes from 285 on (media keys) would read as mouse buttons.
        if (!ev.key.repeat && ev.key.keysym.scancode < SDL_Scancode(c_inputMouseButtonBase))
          InputAppend(ev);
        break;
      case SDL_TEXTINPUT: InputAppend(ev); break;
      case SDL_MOUSEMOTION: InputMouseMotion(ev.motion); break;
      case SDL_MOUSEBUTTONDOWN:
        inputMouseMoved = false;
        InputAppend(ev);
        break;
      case SDL_MOUSEBUTTONUP: InputAppend(ev); break;
      case SDL_MOUSEWHEEL:
        inputLive.m_wheelX += float(ev.wheel.x);
        inputLive.m_wheelY += float(ev.wheel.y);
        break;
      case SDL_CONTROLLERAXISMOTION:
        // All controllers share one set of axes, and the latest report wins. The bound keeps SDL's
        // axis number inside the array of six; -32768 scales to slightly below -1, which the dead
        // zone functions clamp when they measure it.
        if (ev.caxis.axis < 6) inputLive.m_axes[ev.caxis.axis] = ev.caxis.value * c_inputAxisScale;
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: InputAppend(ev); break;
      // For an added device `which` is a device index, for a removed one it is an instance id; the
      // two must not be swapped.
      case SDL_CONTROLLERDEVICEADDED: InputOpenController(ev.cdevice.which); break;
      case SDL_CONTROLLERDEVICEREMOVED: InputControllerRemoved(ev.cdevice.which); break;
      default: break;
    }
  }
  return goOn;
}

uint32_t InputEventCount() { return inputEventCount; }

// Button 3 gives 285 + 3 - 1 = 287, BUTTON_RIGHT. A button outside 1..5 gives 0, so its event
// comes out with code 0 and null text.
static uint32_t InputMouseButtonCode(uint8_t button) {
  return (button >= 1 && button <= 5) ? c_inputMouseButtonBase + button - 1 : 0;
}

bool InputNextEvent(uint32_t& code, uint32_t& modifiers, const char*& text, bool& down) {
  if (InputPending() == 0) return false;
  // A reference is enough although the read counter moves on: the slot keeps its event until a
  // later append comes round to it.
  const SDL_Event& ev = inputRing[inputRingRead % c_inputRingSize];
  inputRingRead++;
  code = 0;
  text = nullptr;
  down = false;
  switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      code = ev.key.keysym.scancode;
      down = ev.type == SDL_KEYDOWN;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      code = InputMouseButtonCode(ev.button.button);
      down = ev.type == SDL_MOUSEBUTTONDOWN;
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      code = c_inputControllerButtonBase + ev.cbutton.button;
      down = ev.type == SDL_CONTROLLERBUTTONDOWN;
      break;
    case SDL_TEXTINPUT:
      text = ev.text.text;
      down = true;
      break;
  }
  modifiers = SDL_GetModState();
  return true;
}

// Meant for one call per frame, since a second call before the next pump reads zero deltas. The
// dead zone works on the copy in `out`; the raw axes stay in inputLive, so it is not applied again
// to its own result.
void InputGetState(float deadZone, InputState& out) {
  out = inputLive;
  // A dead zone of 1 or more would divide by zero: report it and read the sticks raw.
  if (!ASSERT(deadZone < 1.0f)) deadZone = 0.0f;
  // A dead zone of 0.2 gives a scale of 1.25, so a deflection of 0.6 reads (0.6 - 0.2) * 1.25 =
  // 0.5.
  float scale = 1.0f / (1.0f - deadZone);
  InputDeadZoneRadial(deadZone, scale, out.m_axes[0], out.m_axes[1]);
  InputDeadZoneRadial(deadZone, scale, out.m_axes[2], out.m_axes[3]);
  InputDeadZoneAxial(deadZone, scale, out.m_axes[4]);
  InputDeadZoneAxial(deadZone, scale, out.m_axes[5]);
  inputLive.m_mouseDeltaX = inputLive.m_mouseDeltaY = 0.0f;
  inputLive.m_wheelX = inputLive.m_wheelY = 0.0f;
}

// Works on the stick's length, not on each axis, so the direction is kept: with dead zone 0.2,
// (0.36, 0.48) of length 0.6 becomes (0.3, 0.4) of length 0.5.
void InputDeadZoneRadial(float deadZone, float scale, float& x, float& y) {
  ASSERT(deadZone>=0.0f);
  ASSERT(deadZone<1.0f);
  float lenSq = x * x + y * y;
  // With the length clamped to 1, k comes out as 1, which is what leaves a stick beyond the circle
  // unchanged.
  float len = lenSq <= 1.0f ? sqrtf(lenSq) : 1.0f;
  // Also catches a stick at rest with a dead zone of 0, which would otherwise divide by a zero
  // length below.
  if (len <= deadZone) {
    x = y = 0.0f;
    return;
  }
  float k = (len - deadZone) * scale / len;
  x *= k;
  y *= k;
}

void InputDeadZoneAxial(float deadZone, float scale, float& value) {
  float len = fminf(fabsf(value), 1.0f);
  if (len <= deadZone) {
    value = 0.0f;
    return;
  }
  ASSERT(len - deadZone > 0.0f);
  value = (len - deadZone) * scale;
}

// A repeated call with the same value does nothing, so a second grab cannot overwrite the saved
// pointer position.
void InputGrabMouse(bool grab) {
  if (grab == inputMouseGrabbed) return;
  inputMouseGrabbed = grab;
  SDL_SetRelativeMouseMode(grab ? SDL_TRUE : SDL_FALSE);
  SDL_CaptureMouse(grab ? SDL_TRUE : SDL_FALSE);
  if (grab) {
    SDL_GetMouseState(&inputGrabX, &inputGrabY);
  } else {
    SDL_WarpMouseInWindow(SDL_GetMouseFocus(), inputGrabX, inputGrabY);
  }
}

bool InputMouseMoved() { return inputMouseMoved; }

// Reading clears the flag, so of two callers just the first would learn of the loss.
bool InputTakeFocusLost() {
  bool lost = inputFocusLost;
  inputFocusLost = false;
  return lost;
}

int InputControllerId(int slot) {
  if (!ASSERT(slot >= 0 && slot < c_inputMaxControllers)) return -1;
  return inputControllers[slot].handle ? int(inputControllers[slot].id) : -1;
}
