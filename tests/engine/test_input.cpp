/*
 * Drives the input layer with hand-made SDL events and checks what comes out. A push helper queues
 * an event in SDL, InputPump moves it into a ring of 16 entries or into the polled state, and the
 * test reads the ring through Drain or the state through InputGetState. An event therefore has no
 * effect until the next pump. The pad tests attach virtual joysticks and watch controller slots
 * fill and empty, while the grab test works on a real X11 window. SDL and the input layer are
 * process-wide, so the tests that use them start them and shut them down again.
 */
#include "engine/input.h"

#include "engine/window.h"
#include "tests/engine/log_capture.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <vector>

namespace {

struct Read {
  uint32_t code;
  uint32_t modifiers;
  bool hasText;
  bool down;
};

// Empties the ring, since InputNextEvent returns false once nothing is left. Only the presence of
// text is kept, so a test that needs the bytes has to call InputNextEvent itself.
std::vector<Read> Drain() {
  std::vector<Read> out;
  uint32_t code, modifiers;
  const char* text;
  bool down;
  while (InputNextEvent(code, modifiers, text, down)) out.push_back({code, modifiers, text != nullptr, down});
  return out;
}

// SDL_PushEvent only queues the event and leaves SDL's own keyboard and modifier state alone, so
// modifiers have to be set separately with SDL_SetModState. A failing ASSERT_EQ in here leaves
// just this helper, not the calling test.
void PushKey(int scancode, bool down, bool repeat = false) {
  SDL_Event ev = {};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.repeat = repeat;
  ev.key.keysym.scancode = SDL_Scancode(scancode);
  ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

void PushMouseButton(int button, bool down) {
  SDL_Event ev = {};
  ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  ev.button.button = uint8_t(button);
  ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

void PushMotion(int x, int y, int xrel, int yrel) {
  SDL_Event ev = {};
  ev.type = SDL_MOUSEMOTION;
  ev.motion.x = x;
  ev.motion.y = y;
  ev.motion.xrel = xrel;
  ev.motion.yrel = yrel;
  ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

// The value is narrowed to 16 bits, so callers must stay within -32768 to 32767.
void PushAxis(int axis, int value) {
  SDL_Event ev = {};
  ev.type = SDL_CONTROLLERAXISMOTION;
  ev.caxis.axis = uint8_t(axis);
  ev.caxis.value = int16_t(value);
  ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

void PushType(uint32_t type) {
  SDL_Event ev = {};
  ev.type = type;
  ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InputInit());
    // Starting up can leave events in SDL's queue, such as those for devices already plugged in.
    // They are flushed so that the counts in the tests cover pushed events alone.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // The modifier state belongs to SDL and not to an event, so a shift set by one test could
    // otherwise show up in the next.
    SDL_SetModState(KMOD_NONE);
  }
  void TearDown() override { InputExit(); }
};

TEST_F(Input, GivesUnifiedCodes) {
  // One pushed event and the single ring entry expected from it. The lambdas convert to plain
  // function pointers and so cannot capture anything. When queued is false, the last three fields
  // are not checked.
  struct Case {
    const char* name;
    void (*push)();
    bool queued;
    uint32_t code;
    bool down;
    bool hasText;
  };
  const Case cases[] = {
      {"key A down", [] { PushKey(SDL_SCANCODE_A, true); }, true, SDL_SCANCODE_A, true, false},
      {"key A up", [] { PushKey(SDL_SCANCODE_A, false); }, true, SDL_SCANCODE_A, false, false},
      {"last scancode below the mouse codes", [] { PushKey(284, true); }, true, 284, true, false},
      // Media keys share numbers with the mouse buttons; they must not click.
      {"scancode 285", [] { PushKey(285, true); }, false, 0, false, false},
      {"scancode 286", [] { PushKey(286, false); }, false, 0, false, false},
      {"scancode 290", [] { PushKey(290, true); }, false, 0, false, false},
      {"mouse button 1", [] { PushMouseButton(1, true); }, true, 285, true, false},
      {"mouse button 3 up", [] { PushMouseButton(3, false); }, true, 287, false, false},
      {"mouse button 5", [] { PushMouseButton(5, true); }, true, 289, true, false},
      {"mouse button 6", [] { PushMouseButton(6, true); }, true, 0, true, false},
      {"controller button 0", [] {
         // Controller buttons start at 292, so button 14 below gives 292 + 14 = 306. Mouse buttons
         // above follow 284 + button, as in 3 giving 287, but button 6 is queued with code 0.
         SDL_Event ev = {};
         ev.type = SDL_CONTROLLERBUTTONDOWN;
         ev.cbutton.button = 0;
         SDL_PushEvent(&ev);
       }, true, 292, true, false},
      {"controller button 14 up", [] {
         SDL_Event ev = {};
         ev.type = SDL_CONTROLLERBUTTONUP;
         ev.cbutton.button = 14;
         SDL_PushEvent(&ev);
       }, true, 306, false, false},
      {"typed text", [] {
         SDL_Event ev = {};
         ev.type = SDL_TEXTINPUT;
         // Text arrives with code 0 and down set. Mouse button 6 reads the same way, so the
         // non-null text pointer is what tells them apart.
         strcpy(ev.text.text, "\xc3\xa9");
         SDL_PushEvent(&ev);
       }, true, 0, true, true},
      {"text editing", [] { PushType(SDL_TEXTEDITING); }, false, 0, false, false},
      {"mouse wheel", [] { PushType(SDL_MOUSEWHEEL); }, false, 0, false, false},
  };
  for (const Case& c : cases) {
    c.push();
    EXPECT_TRUE(InputPump()) << c.name;
    std::vector<Read> got = Drain();
    // This check must be fatal, because got[0] below would read past the end of an empty vector.
    ASSERT_EQ(got.size(), c.queued ? 1u : 0u) << c.name;
    if (!c.queued) continue;
    EXPECT_EQ(got[0].code, c.code) << c.name;
    EXPECT_EQ(got[0].down, c.down) << c.name;
    EXPECT_EQ(got[0].hasText, c.hasText) << c.name;
  }
}

TEST_F(Input, TextPointsAtTheTypedBytes) {
  SDL_Event ev = {};
  ev.type = SDL_TEXTINPUT;
  strcpy(ev.text.text, "hi");
  SDL_PushEvent(&ev);
  InputPump();
  uint32_t code, modifiers;
  const char* text = nullptr;
  bool down;
  ASSERT_TRUE(InputNextEvent(code, modifiers, text, down));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "hi");
}

TEST_F(Input, ModifiersAreReadWhenTheEventIsTaken) {
  PushKey(SDL_SCANCODE_B, true);
  InputPump();
  // Shift is set after the pump but before the read, so finding it in the result shows that
  // InputNextEvent samples the modifiers.
  SDL_SetModState(KMOD_LSHIFT);
  std::vector<Read> got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].modifiers & KMOD_LSHIFT);
}

TEST_F(Input, DropsKeyRepeats) {
  // Seven events go in, and the five with the repeat flag vanish, which leaves the first press and
  // the release. All seven would fit in the ring, so the count of 2 is due to the flag.
  PushKey(SDL_SCANCODE_W, true);
  for (int i = 0; i < 5; i++) PushKey(SDL_SCANCODE_W, true, true);
  PushKey(SDL_SCANCODE_W, false);
  InputPump();
  std::vector<Read> got = Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].down);
  EXPECT_FALSE(got[1].down);
}

TEST_F(Input, SeventeenKeysArriveAsSixteenThenOne) {
  // One key more than the ring holds. The first pump stops after 16, and the last key waits in
  // SDL's queue until a pump finds room, so the order is kept across both reads.
  for (int i = 0; i < 17; i++) PushKey(SDL_SCANCODE_A + i, true);
  InputPump();
  std::vector<Read> first = Drain();
  ASSERT_EQ(first.size(), 16u);
  for (int i = 0; i < 16; i++) EXPECT_EQ(first[i].code, uint32_t(SDL_SCANCODE_A + i));
  InputPump();
  std::vector<Read> second = Drain();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].code, uint32_t(SDL_SCANCODE_A + 16));
}

TEST_F(Input, FullRingLeavesEventsInSdlUntilRead) {
  for (int i = 0; i < 20; i++) PushKey(SDL_SCANCODE_A + i, true);
  InputPump();
  InputPump();  // ring still full: must not poll and lose anything
  EXPECT_EQ(Drain().size(), 16u);
  // Of 20 keys 16 were read, so the 4 still held by SDL come in now.
  InputPump();
  EXPECT_EQ(Drain().size(), 4u);
}

TEST_F(Input, MouseMovedNeedsMoreThanOnePointAndButtonPressClearsIt) {
  PushMotion(10, 20, 1, -1);
  InputPump();
  EXPECT_FALSE(InputMouseMoved());
  // The first motion of one point did not count as movement, but this one of two points does. Both
  // add to the delta, 1 + 2 = 3 and -1 - 2 = -3, while the position is that of the latest event.
  PushMotion(12, 18, 2, -2);
  InputPump();
  EXPECT_TRUE(InputMouseMoved());

  InputState s;
  InputGetState(0.2f, s);
  EXPECT_EQ(s.m_mouseX, 12.0f);
  EXPECT_EQ(s.m_mouseY, 18.0f);
  EXPECT_EQ(s.m_mouseDeltaX, 3.0f);
  EXPECT_EQ(s.m_mouseDeltaY, -3.0f);
  InputGetState(0.2f, s);
  EXPECT_EQ(s.m_mouseDeltaX, 0.0f);  // the delta is taken once, the position stays
  EXPECT_EQ(s.m_mouseX, 12.0f);

  PushMouseButton(1, true);
  InputPump();
  // The press resets the moved flag during the pump and is also queued as an ordinary entry, hence
  // the one entry drained below.
  EXPECT_FALSE(InputMouseMoved());
  EXPECT_EQ(Drain().size(), 1u);
}

TEST_F(Input, FocusLostClearsStateAndIsTakenOnce) {
  // The focus event goes last, so motion, axis and wheel come before it in the same pump. Pushed
  // first, it would have nothing to clear.
  PushMotion(100, 50, 5, 5);
  PushAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_Event wheel = {};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 3;
  SDL_PushEvent(&wheel);
  SDL_Event focus = {};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&focus);
  InputPump();

  InputState s;
  InputGetState(0.2f, s);
  InputState zero;
  memset(&zero, 0, sizeof zero);
  // Comparing bytes covers each field at once, so the mouse position must fall back from 100,50 to
  // zero as well.
  EXPECT_EQ(memcmp(&s, &zero, sizeof s), 0);
  EXPECT_TRUE(InputTakeFocusLost());
  EXPECT_FALSE(InputTakeFocusLost());
}

TEST_F(Input, ResizeIsLoggedAndOtherWindowEventsPassQuietly) {
  LogCapture log;
  SDL_Event ev = {};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = SDL_WINDOWEVENT_RESIZED;
  ev.window.data1 = 800;
  ev.window.data2 = 600;
  SDL_PushEvent(&ev);
  // Only the event id changes, so the move still carries 800 and 600. The single log line shows
  // that the id decides what is logged.
  ev.window.event = SDL_WINDOWEVENT_MOVED;
  SDL_PushEvent(&ev);
  EXPECT_TRUE(InputPump());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "Window resized to 800x600 points.");
  EXPECT_TRUE(Drain().empty());
  EXPECT_FALSE(InputTakeFocusLost());
}

TEST_F(Input, QuitIsReportedAndPollingGoesOn) {
  PushType(SDL_QUIT);
  PushKey(SDL_SCANCODE_Q, true);
  // The false return reports the quit, yet the same call goes on to queue the key behind it. The
  // report does not stick, as the next pump returns true.
  EXPECT_FALSE(InputPump());
  EXPECT_EQ(Drain().size(), 1u);
  EXPECT_TRUE(InputPump());
}

TEST_F(Input, ControllerAxesGetTheDeadZone) {
  PushAxis(SDL_CONTROLLER_AXIS_LEFTX, 19661);   // 0.6
  PushAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 19661);
  PushAxis(SDL_CONTROLLER_AXIS_RIGHTX, 3277);   // (0.1, 0.1): inside the dead zone
  PushAxis(SDL_CONTROLLER_AXIS_RIGHTY, 3277);
  InputPump();
  InputState s;
  InputGetState(0.2f, s);
  // 19661 / 32767 is about 0.6, and (0.6 - 0.2) * 1.25 = 0.5. The input is not exactly 0.6, hence
  // the wider tolerance. Indices into m_axes follow SDL's axis numbers, with the left trigger at
  // 4.
  EXPECT_NEAR(s.m_axes[0], 0.5f, 1e-4f);
  EXPECT_EQ(s.m_axes[1], 0.0f);
  EXPECT_EQ(s.m_axes[2], 0.0f);
  EXPECT_EQ(s.m_axes[3], 0.0f);
  EXPECT_NEAR(s.m_axes[4], 0.5f, 1e-4f);
}

TEST(InputDeadZone, RescalesSticksAndTriggers) {
  // The scale is 1 / 0.8 = 1.25, which stretches the range from 0.2 to 1 back over 0 to 1.
  const float dz = 0.2f, scale = 1.0f / (1.0f - dz);
  struct Stick {
    float x, y, wantX, wantY;
  };
  const Stick sticks[] = {
      {0.1f, 0.1f, 0.0f, 0.0f}, {0.6f, 0.0f, 0.5f, 0.0f}, {0.0f, -0.6f, 0.0f, -0.5f},
      {1.0f, 1.0f, 1.0f, 1.0f},  // beyond the circle: raw
      {1.0f, 0.0f, 1.0f, 0.0f},
  };
  for (const Stick& c : sticks) {
    float x = c.x, y = c.y;
    InputDeadZoneRadial(dz, scale, x, y);
    EXPECT_NEAR(x, c.wantX, 1e-6f) << c.x << "," << c.y;
    EXPECT_NEAR(y, c.wantY, 1e-6f) << c.x << "," << c.y;
  }
  // Triggers lose their sign and are capped: -0.6 gives (0.6 - 0.2) * 1.25 = 0.5, and 1.5 would
  // give 1.625 but ends at 1. The edge value 0.2 gives 0.
  const float triggers[][2] = {{0.6f, 0.5f}, {-0.6f, 0.5f}, {0.2f, 0.0f}, {1.5f, 1.0f}};
  for (auto& t : triggers) {
    float v = t[0];
    InputDeadZoneAxial(dz, scale, v);
    EXPECT_NEAR(v, t[1], 1e-6f) << t[0];
  }
}

// Virtual joysticks of the game-controller kind stand in for real pads.
class InputControllers : public ::testing::Test {
 protected:
  // The joystick subsystem is started here so that a test can attach a pad before InputInit runs.
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0); }
  void TearDown() override {
    InputExit();
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  // Six axes, 15 buttons and no hats. The result is a device index, negative on failure. Indices
  // shift when devices come or go, so the tests compare instance ids, which stay with a pad.
  static int Attach() { return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0); }
  static int UsedSlots() {
    int n = 0;
    for (int i = 0; i < c_inputMaxControllers; i++) n += InputControllerId(i) >= 0;
    return n;
  }
  // After InputInit, attaching and detaching reach the slots through SDL events, so tests pump
  // before they count.
  static void PumpAll() {
    for (int i = 0; i < 4; i++) InputPump();
  }
};

TEST_F(InputControllers, PadPresentAtStartTakesOneSlotAndLeavesCleanly) {
  int device = Attach();
  ASSERT_GE(device, 0) << SDL_GetError();
  ASSERT_TRUE(SDL_IsGameController(device));
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
  ASSERT_TRUE(InputInit());
  EXPECT_EQ(UsedSlots(), 1);
  PumpAll();  // SDL's own added event for the same pad
  EXPECT_EQ(UsedSlots(), 1);
  EXPECT_EQ(InputControllerId(0), int(id));

  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
  PumpAll();
  EXPECT_EQ(UsedSlots(), 0);

  device = Attach();
  ASSERT_GE(device, 0);
  PumpAll();
  EXPECT_EQ(UsedSlots(), 1);
  EXPECT_EQ(InputControllerId(0), int(SDL_JoystickGetDeviceInstanceID(device)));
}

TEST_F(InputControllers, FifthPadIsNotOpenedAndAFreedSlotIsReused) {
  ASSERT_TRUE(InputInit());
  for (int i = 0; i < 5; i++) ASSERT_GE(Attach(), 0);
  PumpAll();
  ASSERT_EQ(UsedSlots(), 4);
  // This is the instance id held in slot 2, as device index and slot number need not agree.
  int second = InputControllerId(2);
  // Detach the pad of slot 2 by its device index.
  for (int i = 0; i < SDL_NumJoysticks(); i++) {
    if (SDL_JoystickGetDeviceInstanceID(i) == second) {
      ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0);
    }
  }
  PumpAll();
  EXPECT_EQ(UsedSlots(), 3);
  EXPECT_EQ(InputControllerId(2), -1);
  // The fifth pad is still attached, yet slot 2 stayed at -1, so a waiting pad is not picked up.
  // It takes a newly attached one to fill the slot.
  int device = Attach();
  PumpAll();
  EXPECT_EQ(InputControllerId(2), int(SDL_JoystickGetDeviceInstanceID(device)));
}

}  // namespace

namespace {

// Grabbing needs a real window on the X server (Xvfb).
TEST(InputGrab, ReleaseAfterTwoGrabsReturnsThePointerWhereTheFirstBegan) {
  ASSERT_EQ(SDL_Init(0), 0);
  ASSERT_TRUE(WindowInit(WindowVideoDriverFind("x11"), 0, 3, 3, "grab"));
  ASSERT_TRUE(WindowCreate(640, 480, 0));
  ASSERT_TRUE(InputInit());
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  SDL_RaiseWindow(window);
  SDL_WarpMouseInWindow(window, 100, 120);
  // The pointer entering the new window comes before the warp's motion. Other tests' windows
  // on the shared X server may come over this one: then it is raised and warped to again.
  ASSERT_TRUE(WaitFor("the warp's motion to 100,120 to reach the window", 20, [&] {
    // Pumping lets SDL take in the X events that update its mouse position and focus. Without it
    // the checks below would keep seeing old values.
    InputPump();
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    if (SDL_GetMouseFocus() == window && x == 100 && y == 120) return true;
    if (SDL_GetMouseFocus() != window) {
      SDL_RaiseWindow(window);
      SDL_WarpMouseInWindow(window, 100, 120);
    }
    return false;
  }));

  InputGrabMouse(true);
  EXPECT_TRUE(SDL_GetRelativeMouseMode());
  SDL_WarpMouseInWindow(window, 300, 200);  // the pointer wanders while grabbed
  InputPump();
  InputGrabMouse(true);  // a second grab must not move the spot to return to
  // One release ends both grabs, so they are not counted.
  InputGrabMouse(false);
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
  // The X server holds the pointer: asked directly, no event needs to come back.
  int wx = 0, wy = 0, gx = 0, gy = 0;
  SDL_GetWindowPosition(window, &wx, &wy);
  SDL_GetGlobalMouseState(&gx, &gy);
  // Global coordinates less the window's origin give window coordinates: with the window at 50,40
  // the pointer must be at 150,160.
  EXPECT_EQ(gx - wx, 100);
  EXPECT_EQ(gy - wy, 120);

  InputExit();
  WindowExit();
  SDL_Quit();
}

}  // namespace
