// The frame loop: one frame after another on the main thread until a frame says the program
// is to quit. A frame is either a menu frame or a game frame, in which the simulation half,
// the visualisation half and (while the tutorial runs) the Tutor run in turn. The simulation
// advances in whole steps of 1/240 s; how many per frame follows the measured frame time, so
// a long frame is caught up only partly and the simulation falls behind the wall clock rather
// than spiralling.
#pragma once
#include "vis/vis.h"

constexpr int c_stepsPerSecond = 240;  // the simulation's tick rate
constexpr float c_stepSeconds = 1.0f / float(c_stepsPerSecond);
constexpr int MAXFRAMESTEPS = 12;     // steps of one frame, before fast forward
constexpr int FASTFORWARDFACTOR = 6;  // so at most 72 steps while the key is held

// What a frame drives. The program binds the simulation (with its outgoing packet and the
// current solar system), the Vis, the Tutor and the store layer; tests bind doubles.
class FramePort {
 public:
  virtual ~FramePort() = default;

  virtual double TimeMs() = 0;            // the millisecond clock
  virtual void UpdateWindowSize() = 0;    // polled every frame, before the mode is chosen
  virtual VisMenuPage MenuMode() = 0;
  virtual void SetMenuMode(VisMenuPage mode) = 0;
  virtual bool Accelerated() = 0;         // the fast-forward key is held
  virtual bool SlowMotion() = 0;

  // The menu frame: null when the program is to quit, "" when nothing was chosen, else the
  // text of the chosen item.
  virtual const char* MenuUpdate(float dt) = 0;

  // The game frame's parts. The simulation half always goes on (true); the visualisation half
  // returns false when the program is to quit; the Tutor runs only while TutorRunning, with
  // the simulated seconds of the frame, and its result is not used.
  virtual bool SimUpdate(int steps, float stepSeconds) = 0;
  virtual bool VisUpdate(float dt, int steps, float stepSeconds) = 0;
  virtual bool TutorRunning() = 0;
  virtual bool TutorUpdate(float seconds) = 0;

  virtual void StorePump() = 0;  // the store layer's callbacks, once per frame in both modes

  // The time the loop keeps between frame starts, in milliseconds, while nothing else keeps
  // the frames to the display (the swap does not wait for it): the display's frame period.
  // 0 leaves the loop unpaced, as the swap then waits. SleepMs waits that long.
  virtual double FramePeriodMs() { return 0.0; }
  virtual void SleepMs(double ms) { (void)ms; }
  // Whether the last menu frame presented a picture: one whose picture was already on the
  // screen presents none, so no swap waits for the display and the loop keeps the display's
  // frame period (DisplayPeriodMs) itself, whatever FramePeriodMs says.
  virtual bool MenuPresented() { return true; }
  virtual double DisplayPeriodMs() { return FramePeriodMs(); }

  // Acting on menu choices: destroy and free the current solar system (nothing when there is
  // none); start the tutorial world; start a game (resuming the one in memory or the saved
  // one, else a new one). A start returns false when no game could be started: the player
  // then stays in the menu.
  virtual void SolarSystemDestroy() = 0;
  virtual bool StartTutorial() = 0;
  virtual bool StartGame() = 0;
};

// The steps of a frame of dt seconds: 12 above 11.5/240 s, else the largest k in 2..11 with
// dt > (k - 0.5)/240, else 1 (so a threshold itself gives the lower count, and 0, a negative
// or a NaN time give 1). Fast forward multiplies by 6; slow motion makes it 1 whatever else.
int MainStepCount(double dt, bool accelerated, bool slowMotion);

// The state the loop keeps from frame to frame.
struct MainLoop {
  bool running;
  double previousMs;  // when the frame began
  // The earliest start of the next frame while the loop paces itself, -1 while it does not.
  double paceDueMs;
  // The last menu item chosen, copied (the menu may reuse its text), and the frames until it
  // is acted on: 2 in the frame that picks it, counted down at the end of every frame, so the
  // choice acts at the end of the next frame and the menu draws once more in between.
  char pendingMenuChoice[64];
  int menuChoiceDelay;
};

// How long to wait at the end of a frame so that frames start no more often than one per
// period: the starts keep to a grid of the period, so they come at the display's rate on
// average however long each frame took. A frame that ends past its due time waits nothing and
// starts the grid anew from now, so late frames are never made up by a burst of short ones.
// Nothing is waited for a period of 0 or less.
double MainPaceWaitMs(MainLoop* loop, double nowMs, double periodMs);

void MainMenuChoicePick(MainLoop* loop, const char* text);
// Counts down at a frame's end; returns the choice to act on now, or null.
const char* MainMenuChoiceDue(MainLoop* loop);
// TUTORIAL, RESUME, CUSTOMIZE and NEW GAME, known by their whole text (GameMenuItemOf) as the
// shell's state knows them; other items (GUIDE, LEADERBOARD, CREDITS) act inside the menu, so
// nothing happens here.
void MainMenuChoiceAct(FramePort& port, const char* choice);

// One game frame inside the crash guard: simulation, then visualisation, then the Tutor.
// Both halves run every frame; true only when both returned true.
bool MainRunFrame(FramePort& port, double dt, int steps, float stepSeconds);

void MainLoopStart(MainLoop* loop, FramePort& port);  // running, and the first time taken
bool MainLoopFrame(MainLoop* loop, FramePort& port);  // one frame; false once the loop ends
void MainLoopRun(FramePort& port);                    // frames until one says quit
