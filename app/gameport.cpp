// The real frame port. A start that fails leaves the player in the menu with one box that
// says so; the game frame runs the simulation, the Vis and the Tutor on the one game.
#include "app/gameport.h"

#include "app/msgbox.h"
#include "engine/log.h"
#include "engine/memory.h"
#include "engine/steamhelper.h"
#include "engine/timer.h"
#include "engine/window.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "sim/tutor.h"
#include "vis/vis.h"

// What the customise-planet screen chose for the next new game; an option it does not know
// keeps the default.
static NewGameSettings GamePortNewGameSettings(const Vis& vis) {
  NewGameSettings s;
  const struct {
    const char* name;
    int32_t* value;
  } options[] = {{"Planet Size", &s.size},  {"Land", &s.land},      {"Random Variant", &s.variant},
                 {"Land Hue", &s.landhue}, {"Sea Hue", &s.seahue}};
  for (const auto& o : options) {
    const int32_t v = vis.GetCustomizeValue(o.name);
    if (v >= 0) *o.value = v;
  }
  return s;
}

// The Tutor looks through the Vis's camera.
static bool GamePortCameraMatrix(void* owner, Matrix44* out) {
  static_cast<const Vis*>(owner)->GetCameraMatrix(*out);
  return true;
}

GamePort::GamePort(Vis* vis) : m_vis(vis) { GameSaveFind(m_game); }
GamePort::~GamePort() { GameDestroy(m_game); }

double GamePort::TimeMs() { return TimerGetMs(); }
void GamePort::UpdateWindowSize() { m_vis->UpdateWindowSize(); }
VisMenuPage GamePort::MenuMode() { return m_vis->m_menuMode; }
void GamePort::SetMenuMode(VisMenuPage mode) { m_vis->MenuSetPage(mode); }
bool GamePort::Accelerated() { return m_vis->m_accelerated; }
bool GamePort::SlowMotion() { return m_vis->m_slowmotion; }

// A size-4 game's start and its first frames take some 60 MB of heap the menu never had (the
// surfaces as built, drawn and written, the worlds' tables, the renderer's first large
// scenes), and a fresh page costs tens of microseconds to fault in on a virtual machine.
// Faulted in on a thread while the menu shows, they come back to the heap warm, and the
// player's wait after NEW GAME does not pay for them. The menu holds them early; a game of
// that size holds as much after its first second either way.
constexpr size_t c_gameStartHeapBytes = size_t(64) << 20;

const char* GamePort::MenuUpdate(float dt) {
  const VisMenuShell shell = {m_game.inProgress, m_game.startPending};
  const char* choice = m_vis->MenuUpdate(dt, shell);
  if (!m_heapWarmed && m_vis->m_worldAssetsLoaded) {
    m_heapWarmed = true;
    MemoryWarmEnd();  // the window's warming, long done
    MemoryWarmStart(c_gameStartHeapBytes);
  }
  if (choice) GameMenuChosen(m_game, choice);
  return choice;
}

bool GamePort::SimUpdate(int steps, float stepSeconds) {
  return ::SimUpdate(&m_game.simPacket, steps, stepSeconds, m_game.solarSystem);
}

bool GamePort::VisUpdate(float dt, int steps, float stepSeconds) {
  return m_vis->Update(dt, steps, stepSeconds, m_game.solarSystem, m_game.tutor);
}

bool GamePort::TutorRunning() { return m_game.tutor && m_game.solarSystem; }

bool GamePort::TutorUpdate(float seconds) {
  m_game.tutor->Update(m_game.solarSystem->m_wlds[WORLD_PLANET], seconds);
  return true;
}

void GamePort::StorePump() { SteamRunCallbacks(); }

double GamePort::FramePeriodMs() { return WindowSwapSynced() ? 0.0 : DisplayPeriodMs(); }
double GamePort::DisplayPeriodMs() { return 1000.0 / double(WindowRefreshRate()); }
bool GamePort::MenuPresented() { return m_vis->MenuPresented(); }

void GamePort::SleepMs(double ms) { TimerSleepMs(ms); }
void GamePort::SolarSystemDestroy() { GameDestroy(m_game); }

bool GamePort::StartFailed(const char* what) {
  MessageBoxShow("Quellmoor", what);
  return false;
}

// Either way the start has ended: the menu, when it shows again, shows its items.
bool GamePort::StartTutorial() {
  m_game.startPending = false;
  if (!GameStartTutorial(m_game, *m_vis)) {
    return StartFailed("The tutorial world could not be built. See the log for the reason.");
  }
  m_game.tutor->m_links.cameraMatrix = GamePortCameraMatrix;
  m_game.tutor->m_links.owner = m_vis;
  return true;
}

bool GamePort::StartGame() {
  m_game.startPending = false;
  if (!GameStart(m_game, *m_vis, GamePortNewGameSettings(*m_vis))) {
    return StartFailed("A new world could not be built. See the log for the reason.");
  }
  return true;
}
