// The game in progress: the one solar system, the Tutor while the tutorial runs, the
// simulation's outgoing packet and the shell's state the menu shows. The menu's choices start
// a game here (resume, new game, the tutorial world) and the shut-down saves it here.
#pragma once
#include <cstdint>

#include "engine/packet.h"

struct GameSurfaceWriter;
struct NewGameSettings;
struct SolarSystem;
struct Tutor;
struct Vis;

struct Game {
  SolarSystem* solarSystem = nullptr;  // owned; null before a start and after the menu drops it
  Tutor* tutor = nullptr;              // owned; only while the tutorial runs
  Packet simPacket;                    // the simulation's outgoing events
  // A game can be resumed: one was started, or one was saved when the program began; choosing
  // CUSTOMIZE PLANET leaves it behind.
  bool inProgress = false;
  bool startPending = false;  // from the menu's choice of a start until the start ends
  // Owned: the last generated world's .top and .geo files, written on a thread of their own
  // while the first frames draw; finished (GameSurfacesWritten) before anything reads them or
  // writes them again, and before the save at exit.
  GameSurfaceWriter* surfaceWriter = nullptr;
};

// The saved game, its refused copy and the tutorial's solar system name.
constexpr const char* c_gameSaveFile = "autosave.dat";
constexpr const char* c_gameRejectedFile = "autosave.rejected.dat";
constexpr const char* c_gameTutorialName = "Sandbox";

// Whether a saved game waits (inProgress), with one log line; once at start-up.
void GameSaveFind(Game& game);
// The main-menu item (a MenuItem) whose whole text is `choice`, or -1 for none.
int32_t GameMenuItemOf(const char* choice);
// Whether choosing the item starts a game: TUTORIAL, RESUME and NEW GAME.
bool GameMenuItemStarts(int32_t item);
// A menu item chosen: a start becomes pending, CUSTOMIZE PLANET leaves the game in progress
// behind; others change nothing.
void GameMenuChosen(Game& game, const char* choice);

// RESUME and NEW GAME: continue the game in memory, else load the saved one, else generate a
// new one from the settings. A saved game that is refused (or whose surfaces cannot be
// loaded) is kept as autosave.rejected.dat and replaced by a new game. False, with the game
// empty and one log line, when no game could be started: the player stays in the menu.
bool GameStart(Game& game, Vis& vis, const NewGameSettings& settings);
// TUTORIAL: the small planet without a moon, with a new Tutor. The caller has dropped any
// solar system before. False, with the game empty, when the world cannot be built.
bool GameStartTutorial(Game& game, Vis& vis);
// Destroys the Tutor and the solar system.
void GameDestroy(Game& game);
// Waits until the surface files of the last generated world are on disk; false after one
// error line when they could not be written. True when nothing was being written.
bool GameSurfacesWritten(Game& game);

// Whether the exit saves: a game was started, it is still in memory, and it is not the
// tutorial's world.
bool GameShouldSave(const Game& game);
// The autosave at exit: the whole game written as one step (the old save stays whole when
// that fails). False after one error line when the save failed; true when saved or nothing
// was to be saved.
bool GameSaveAtExit(Game& game);
