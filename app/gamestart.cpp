// Starting a game and saving it at exit. Every start either ends with a playable solar system
// whose surfaces the Vis has loaded, or with no game at all: nothing half-loaded reaches the
// frame loop.
#include "app/gamestart.h"

#include <cstring>

#include "engine/concurrent.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "planet/terraform.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "sim/tutor.h"
#include "vis/menu.h"
#include "vis/vis.h"

static const char* const c_gameSurfaceFiles[WORLD_MAXINDEX] = {"plntx.geo", "moonx.geo"};

// The surfaces of a generated game, handed to the Vis from memory; their files go to disk on
// a thread while the game's first frames draw, so the player does not wait for the disk.
struct GameSurfaceWriter {
  TerraformSurface surfaces[WORLD_MAXINDEX];  // a world's name is null past the last world
  FixedString failure;                        // the line to log, written by the thread
  bool ok = true;
  Thread* thread = nullptr;
};

// The thread: each world's files in turn, then their memory goes.
static int GameSurfaceWriterRun(void* data) {
  GameSurfaceWriter* w = static_cast<GameSurfaceWriter*>(data);
  for (int32_t g = 0; g < WORLD_MAXINDEX && w->surfaces[g].name && w->ok; g++)
    w->ok = TerraformSurfaceWrite(w->surfaces[g], &w->failure);
  for (TerraformSurface& s : w->surfaces) s.built = ExtrudeResult{};
  return 0;
}

bool GameSurfacesWritten(Game& game) {
  GameSurfaceWriter* w = game.surfaceWriter;
  if (!w) return true;
  delete w->thread;  // waits for it
  const bool ok = w->ok;
  if (!ok) LOGE("%s", w->failure.text);
  delete w;
  game.surfaceWriter = nullptr;
  return ok;
}

static void GameSolarSystemDrop(Game& game) {
  delete game.solarSystem;
  game.solarSystem = nullptr;
}

static void GameTutorDrop(Game& game) {
  delete game.tutor;
  game.tutor = nullptr;
}

void GameDestroy(Game& game) {
  GameSurfacesWritten(game);
  GameTutorDrop(game);
  GameSolarSystemDrop(game);
}

// The Vis loads the surface of each world the solar system has, from its file or, given
// `built`, from the surfaces just built (as their files will hold them); false when one
// fails, so the game is not played on a globe it cannot draw or pick.
static bool GameSurfacesLoad(Vis& vis, SolarSystem& ss, const char* const files[],
                             const TerraformSurface* built = nullptr) {
  for (int32_t globe = 0; globe < WORLD_MAXINDEX; globe++) {
    const World* w = ss.m_wlds[globe];
    if (!w) continue;
    const ExtrudeResult* b = built ? &built[globe].built : nullptr;
    const int32_t loaded =
        b ? vis.LoadGlobeSurface(globe, files[globe], w, b->geo.data(), b->triangles, b->lines)
          : vis.LoadGlobeModel(globe, files[globe], w);
    if (loaded != 1) {
      LOGE("Cannot load the surface %s of globe %d.", files[globe], globe);
      return false;
    }
  }
  return true;
}

// The surfaces of a new world (the writer, owned from here on) go to the Vis and their files
// to disk. False when the Vis cannot take them, or when no thread starts and the files,
// written here then, cannot be written: the world is not played.
static bool GameSurfacesHandOver(Game& game, Vis& vis, const char* const files[],
                                 GameSurfaceWriter* w) {
  if (!game.solarSystem || !GameSurfacesLoad(vis, *game.solarSystem, files, w->surfaces)) {
    delete w;
    return false;
  }
  game.surfaceWriter = w;
  w->thread = new Thread(GameSurfaceWriterRun, "surfacefiles", w);
  if (w->thread->m_thread) return true;
  GameSurfaceWriterRun(w);
  return GameSurfacesWritten(game);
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
  GameSurfacesWritten(game);
  GameTutorDrop(game);
  if (game.solarSystem) {
    LOGI("We already have a world in memory. Continue using that one.");
    game.solarSystem->m_wlds[WORLD_PLANET]->SendEvent("music play=1 stop=0 pause=0");
    return true;
  }
  if (GameResume(game, vis, startMs)) return true;

  vis.Reset();
  GameSurfaceWriter* w = new GameSurfaceWriter;
  game.solarSystem = SolarSystemGenerate(settings, w->surfaces);
  if (!GameSurfacesHandOver(game, vis, c_gameSurfaceFiles, w)) {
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
  GameSurfaceWriter* w = new GameSurfaceWriter;
  game.solarSystem = SolarSystemGenerateTutorial(w->surfaces);
  static const char* const tutorialSurfaces[WORLD_MAXINDEX] = {"sandb.geo", nullptr};
  if (!GameSurfacesHandOver(game, vis, tutorialSurfaces, w)) {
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
  GameSurfacesWritten(game);  // the save names the surfaces a later session loads
  if (!GameShouldSave(game)) return true;
  return SolarSystemSave(*game.solarSystem, c_gameSaveFile);
}
