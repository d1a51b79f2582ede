#include "app/mainloop.h"

#include <cstdio>

#include "app/crashguard.h"
#include "app/gamestart.h"
#include "engine/files.h"
#include "engine/log.h"
#include "vis/menu.h"

int MainStepCount(double dt, bool accelerated, bool slowMotion) {
  int steps = 1;
  for (int k = MAXFRAMESTEPS - 1; k >= 1; k--) {
    if (dt > (k + 0.5) / double(c_stepsPerSecond)) {
      steps = k + 1;
      break;
    }
  }
  if (accelerated) steps *= FASTFORWARDFACTOR;
  if (slowMotion) steps = 1;
  return steps;
}

double MainPaceWaitMs(MainLoop* loop, double nowMs, double periodMs) {
  if (!(periodMs > 0.0)) {
    loop->paceDueMs = -1.0;
    return 0.0;
  }
  if (loop->paceDueMs < 0.0) loop->paceDueMs = loop->previousMs + periodMs;
  const double wait = loop->paceDueMs - nowMs;
  if (wait <= 0.0) {
    loop->paceDueMs = nowMs + periodMs;
    return 0.0;
  }
  loop->paceDueMs += periodMs;
  return wait;
}

void MainMenuChoicePick(MainLoop* loop, const char* text) {
  snprintf(loop->pendingMenuChoice, sizeof loop->pendingMenuChoice, "%s", text);
  loop->menuChoiceDelay = 2;
}

const char* MainMenuChoiceDue(MainLoop* loop) {
  if (loop->menuChoiceDelay == 0) return nullptr;
  loop->menuChoiceDelay--;
  return loop->menuChoiceDelay <= 0 ? loop->pendingMenuChoice : nullptr;
}

// The choices that leave the current game behind also remove its saved copy, so a later
// RESUME cannot bring it back.
static void MainDeleteCurrentGame(FramePort& port) {
  LOGI("deleteCurrentGame");
  port.SolarSystemDestroy();
  FileRemove(c_gameSaveFile, true);
}

void MainMenuChoiceAct(FramePort& port, const char* choice) {
  const int32_t item = GameMenuItemOf(choice);
  // For CUSTOMIZE PLANET that is all: the menu has opened the customise page itself.
  if (item == MENU_TUTORIAL || item == MENU_CUSTOMISE || item == MENU_NEW_GAME)
    MainDeleteCurrentGame(port);
  if (!GameMenuItemStarts(item)) return;
  const bool started = item == MENU_TUTORIAL ? port.StartTutorial() : port.StartGame();
  if (started) port.SetMenuMode(VIS_MENU_GAME);
}

struct GameFrame {
  FramePort* port;
  double dt;
  int steps;
  float stepSeconds;
};

static bool MainRunFrameBody(void* context) {
  GameFrame* f = static_cast<GameFrame*>(context);
  // Both halves run every frame whatever the other returned.
  bool simGoesOn = f->port->SimUpdate(f->steps, f->stepSeconds);
  bool visGoesOn = f->port->VisUpdate(float(f->dt), f->steps, f->stepSeconds);
  if (f->port->TutorRunning()) f->port->TutorUpdate(float(f->steps) * f->stepSeconds);
  return simGoesOn && visGoesOn;
}

bool MainRunFrame(FramePort& port, double dt, int steps, float stepSeconds) {
  GameFrame frame = {&port, dt, steps, stepSeconds};
  return CrashGuardRun(MainRunFrameBody, &frame);
}

void MainLoopStart(MainLoop* loop, FramePort& port) {
  loop->running = true;
  loop->previousMs = port.TimeMs();
  loop->paceDueMs = -1.0;
  loop->pendingMenuChoice[0] = 0;
  loop->menuChoiceDelay = 0;
}

bool MainLoopFrame(MainLoop* loop, FramePort& port) {
  double now = port.TimeMs();
  double dt = (now - loop->previousMs) * 0.001;
  loop->previousMs = now;
  int steps = MainStepCount(dt, port.Accelerated(), port.SlowMotion());

  port.UpdateWindowSize();
  const bool menuFrame = port.MenuMode() != VIS_MENU_GAME;
  if (menuFrame) {
    const char* choice = port.MenuUpdate(float(dt));  // outside the crash guard
    if (!choice) {
      loop->running = false;
    } else if (choice[0]) {
      MainMenuChoicePick(loop, choice);
    }
  } else {
    loop->running = MainRunFrame(port, dt, steps, c_stepSeconds);
  }
  port.StorePump();

  // After the running flag is settled, so the frame that quits still acts on a choice.
  if (const char* due = MainMenuChoiceDue(loop)) MainMenuChoiceAct(port, due);
  // Never more frames than the display shows; the simulation's steps follow the clock, so
  // the wait shows up in the next frame's dt and the game runs at its own speed.
  const double period = menuFrame && !port.MenuPresented() ? port.DisplayPeriodMs()
                                                           : port.FramePeriodMs();
  if (loop->running && period > 0.0) {
    const double wait = MainPaceWaitMs(loop, port.TimeMs(), period);
    if (wait > 0.0) port.SleepMs(wait);
  }
  return loop->running;
}

void MainLoopRun(FramePort& port) {
  MainLoop loop;
  MainLoopStart(&loop, port);
  while (MainLoopFrame(&loop, port)) {
  }
}
