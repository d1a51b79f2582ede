// Starting a game and saving it at exit. Every start either ends with a playable solar system
// whose surfaces the Vis has loaded, or with no game at all: nothing half-loaded reaches the
// frame loop.
#include "app/gamestart.h"

#include <cstring>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "sim/tutor.h"
#include "vis/menu.h"
#include "vis/vis.h"

static const char* const c_gameSurfaceFiles[WORLD_MAXINDEX] = {"plntx.geo", "moonx.geo"};

static void GameSolarSystemDrop(Game& game) {
  delete game.solarSystem;
  game.solarSystem = nullptr;
}

static void GameTutorDrop(Game& game) {
  delete game.tutor;
  game.tutor = nullptr;
}

void GameDestroy(Game& game) {
  GameTutorDrop(game);
  GameSolarSystemDrop(game);
}

// The Vis loads the surface of each world the solar system has; false when one fails, so the
// game is not played on a globe it cannot draw or pick.
static bool GameSurfacesLoad(Vis& vis, SolarSystem& ss, const char* const files[]) {
  for (int32_t globe = 0; globe < WORLD_MAXINDEX; globe++) {
    const World* w = ss.m_wlds[globe];
    if (w && vis.LoadGlobeModel(globe, files[globe], w) != 1) {
      LOGE("Cannot load the surface %s of globe %d.", files[globe], globe);
      return false;
    }
  }
  return true;
}

// The first events of a started game reach the Vis with the first simulation frame.
static void GamePlay(Game& game, bool showHelp, double startMs) {
  SimSetEventQueue(&game.simPacket, game.solarSystem);
  World* planet = game.solarSystem->m_wlds[WORLD_PLANET];
  planet->SendEvent("music play=1 stop=0 pause=0");
  if (showHelp) planet->SendEvent("help toggle=0 show=1");
  game.inProgress = true;
  LOGI("Started game '%s' in %.0f ms.", game.solarSystem->m_name.text, TimerGetMs() - startMs);
}

// A refused save is kept beside the game for a look later, and a new game takes its place.
static void GameSaveReject() {
  if (FileLinkReplace(c_gameSaveFile, c_gameRejectedFile, true)) {
    LOGE("Refused the saved game; kept it as %s and started a new game.", c_gameRejectedFile);
  } else {
    LOGE("Refused the saved game and started a new game.");
  }
}

// RESUME from the file: true when the saved game is playing.
static bool GameResume(Game& game, Vis& vis, double startMs) {
  if (!FileExists(c_gameSaveFile, true)) {
    LOGI("No saved game present.");
    return false;
  }
  game.solarSystem = SolarSystemLoad(c_gameSaveFile);
  if (game.solarSystem && GameSurfacesLoad(vis, *game.solarSystem, c_gameSurfaceFiles)) {
    GamePlay(game, false, startMs);
    return true;
  }
  GameSolarSystemDrop(game);
  GameSaveReject();
  return false;
}

bool GameStart(Game& game, Vis& vis, const NewGameSettings& settings) {
  const double startMs = TimerGetMs();
  LOGI("play");
  vis.WorldAssetsLoad();  // a choice made before the first menu frame was shown
  GameTutorDrop(game);
  if (game.solarSystem) {
    LOGI("We already have a world in memory. Continue using that one.");
    game.solarSystem->m_wlds[WORLD_PLANET]->SendEvent("music play=1 stop=0 pause=0");
    return true;
  }
  if (GameResume(game, vis, startMs)) return true;

  vis.Reset();
  game.solarSystem = SolarSystemGenerate(settings);
  if (!game.solarSystem || !GameSurfacesLoad(vis, *game.solarSystem, c_gameSurfaceFiles)) {
    GameSolarSystemDrop(game);
    LOGE("Failed to start a new game.");
    return false;
  }
  GamePlay(game, true, startMs);
  return true;
}

bool GameStartTutorial(Game& game, Vis& vis) {
  const double startMs = TimerGetMs();
  ASSERT(!game.solarSystem);  // the menu dropped the game before
  vis.WorldAssetsLoad();
  GameDestroy(game);
  vis.Reset();
  game.solarSystem = SolarSystemGenerateTutorial();
  static const char* const tutorialSurfaces[WORLD_MAXINDEX] = {"sandb.geo", nullptr};
  if (!game.solarSystem || !GameSurfacesLoad(vis, *game.solarSystem, tutorialSurfaces)) {
    GameSolarSystemDrop(game);
    LOGE("Failed to start the tutorial.");
    return false;
  }
  game.tutor = new Tutor();
  GamePlay(game, false, startMs);
  return true;
}

void GameSaveFind(Game& game) {
  game.inProgress = FileExists(c_gameSaveFile, true);
  LOGI("We have %s in progress.", game.inProgress ? "a game" : "no game");
}

int32_t GameMenuItemOf(const char* choice) {
  for (int32_t item = 0; item < c_menuItemCount; item++)
    if (strcmp(choice, menuItemTexts[item]) == 0) return item;
  return -1;
}

bool GameMenuItemStarts(int32_t item) {
  return item == MENU_TUTORIAL || item == MENU_RESUME || item == MENU_NEW_GAME;
}

void GameMenuChosen(Game& game, const char* choice) {
  const int32_t item = GameMenuItemOf(choice);
  if (GameMenuItemStarts(item)) game.startPending = true;
  if (item == MENU_CUSTOMISE) game.inProgress = false;
}

bool GameShouldSave(const Game& game) {
  return game.inProgress && game.solarSystem &&
         strcmp(game.solarSystem->m_name.text, c_gameTutorialName) != 0;
}

bool GameSaveAtExit(Game& game) {
  if (!GameShouldSave(game)) return true;
  return SolarSystemSave(*game.solarSystem, c_gameSaveFile);
}
