// Starting games as the menu does, headless but with a real GL context for the surfaces the
// Vis loads: new games of every size, resume from memory and from the file, refused saves,
// the tutorial world and the exit's save rule. And the start's lines and first events with a
// headless Vis and no GL context at all: a headless Vis makes no GL call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/gamestart.h"
#include "engine/files.h"
#include "sim/solarsys.h"
#include "sim/tutor.h"
#include "tests/engine/gl_context.h"
#include "tests/engine/log_capture.h"
#include "tests/support/temp_dir.h"
#include "vis/vis.h"

namespace fs = std::filesystem;

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The log hook sees lines without their "ERR " prefix: the start's failures are told by
// their words.
bool SawFailure(const LogCapture& log) {
  return log.Saw("Cannot load the surface") || log.Saw("Failed to start") ||
         log.Saw("Refused the saved game") || !log.asserts.empty();
}

int LinesWith(const LogCapture& log, const char* text) {
  int n = 0;
  for (const std::string& l : log.lines) n += l.find(text) != std::string::npos ? 1 : 0;
  return n;
}

class GameStartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gl = new GLContext();
    GLContextCreate(gl, 320, 200);
  }
  static void TearDownTestSuite() {
    GLContextDestroy(gl);
    delete gl;
  }
  void SetUp() override {
    ASSERT_TRUE(gl->open);
    folders = std::make_unique<FileFoldersScope>(
        user.path(), fs::path(QM_TEST_DATA_DIR).parent_path().string());
    vis = std::make_unique<Vis>(1920, 1080);
  }
  void TearDown() override {
    GameDestroy(game);
    vis.reset();
    folders.reset();
  }
  std::string UserFile(const char* name) const { return user / name; }

  static GLContext* gl;
  TempDir user{"qm-gamestart"};
  std::unique_ptr<FileFoldersScope> folders;
  std::unique_ptr<Vis> vis;
  Game game;
};
GLContext* GameStartTest::gl = nullptr;

TEST_F(GameStartTest, NewGameOfEachSizeHasItsTileCountsAndPlays) {
  struct Case {
    int32_t size, planetTiles, moonTiles;
  };
  for (const Case& c : {Case{3, 5762, 2562}, Case{4, 10242, 5762}, Case{5, 16002, 10242}}) {
    SCOPED_TRACE(c.size);
    GameDestroy(game);
    game.inProgress = false;
    LogCapture log;
    NewGameSettings settings;
    settings.size = c.size;
    settings.variant = 7;
    ASSERT_TRUE(GameStart(game, *vis, settings));
    ASSERT_NE(game.solarSystem, nullptr);
    EXPECT_EQ(game.solarSystem->m_wlds[WORLD_PLANET]->m_globe.m_sz, c.planetTiles);
    EXPECT_EQ(game.solarSystem->m_wlds[WORLD_MOON]->m_globe.m_sz, c.moonTiles);
    EXPECT_EQ(vis->m_globeTileCounts[0], c.planetTiles);
    EXPECT_EQ(vis->m_globeTileCounts[1], c.moonTiles);
    EXPECT_TRUE(game.inProgress);
    EXPECT_TRUE(log.Saw("No saved game present."));
    EXPECT_TRUE(log.Saw("Started game 'Sol' in "));
    EXPECT_FALSE(SawFailure(log));
    EXPECT_TRUE(GameShouldSave(game));
  }
}

TEST_F(GameStartTest, ResumeKeepsTheGameInMemoryAndElseReadsTheSave) {
  ASSERT_TRUE(GameStart(game, *vis, NewGameSettings{}));
  SolarSystem* first = game.solarSystem;
  ASSERT_TRUE(GameStart(game, *vis, NewGameSettings{}));
  EXPECT_EQ(game.solarSystem, first);  // the escape key's menu round trip

  ASSERT_TRUE(GameSaveAtExit(game));
  const std::string saved = FileBytes(UserFile(c_gameSaveFile));
  ASSERT_GT(saved.size(), SOLARSYSTEM_HEADER_BYTES);
  GameDestroy(game);

  LogCapture log;
  ASSERT_TRUE(GameStart(game, *vis, NewGameSettings{}));
  EXPECT_FALSE(log.Saw("Planet has"));  // read, not generated
  EXPECT_FALSE(SawFailure(log));
  ASSERT_TRUE(GameSaveAtExit(game));
  EXPECT_EQ(FileBytes(UserFile(c_gameSaveFile)), saved);
  EXPECT_FALSE(fs::exists(UserFile(c_gameRejectedFile)));
}

// The Vis takes a new world's surfaces from memory while their files are still being
// written; once written, the files give the Vis the very same surfaces.
TEST_F(GameStartTest, SurfacesTakenFromMemoryAreTheOnesTheirFilesHold) {
  ASSERT_TRUE(GameStart(game, *vis, NewGameSettings{}));
  std::vector<std::vector<Matrix44>> frames(WORLD_MAXINDEX);
  int32_t drawn[WORLD_MAXINDEX][2];
  for (int32_t g = 0; g < WORLD_MAXINDEX; g++) {
    const int32_t n = vis->m_globeTileCounts[g];
    frames[g].assign(vis->m_globeTileFrames[g], vis->m_globeTileFrames[g] + n);
    drawn[g][0] = vis->m_globeDraw[g].triangles;
    drawn[g][1] = vis->m_globeDraw[g].lines;
  }
  ASSERT_TRUE(GameSurfacesWritten(game));
  ASSERT_EQ(game.surfaceWriter, nullptr);
  static const char* const files[WORLD_MAXINDEX] = {"plntx.geo", "moonx.geo"};
  for (int32_t g = 0; g < WORLD_MAXINDEX; g++) {
    SCOPED_TRACE(g);
    ASSERT_EQ(vis->LoadGlobeModel(g, files[g], game.solarSystem->m_wlds[g]), 1);
    ASSERT_EQ(size_t(vis->m_globeTileCounts[g]), frames[g].size());
    EXPECT_EQ(memcmp(vis->m_globeTileFrames[g], frames[g].data(),
                     frames[g].size() * sizeof(Matrix44)), 0);
    EXPECT_EQ(vis->m_globeDraw[g].triangles, drawn[g][0]);
    EXPECT_EQ(vis->m_globeDraw[g].lines, drawn[g][1]);
  }
}

// A surface file that cannot be written does not stop the game in memory: the write's end
// reports it, once, with the file's name.
TEST_F(GameStartTest, AnUnwritableSurfaceIsReportedWhenItsWriteEnds) {
  ASSERT_TRUE(fs::create_directory(UserFile("moonx.geo")));
  LogCapture log;
  ASSERT_TRUE(GameStart(game, *vis, NewGameSettings{}));
  EXPECT_TRUE(game.inProgress);
  EXPECT_FALSE(GameSurfacesWritten(game));
  EXPECT_EQ(LinesWith(log, "moonx.geo for writing."), 1);
  EXPECT_TRUE(GameSurfacesWritten(game));  // nothing left to wait for
  EXPECT_TRUE(fs::exists(UserFile("plntx.geo")));
}

TEST_F(GameStartTest, RefusedSaveIsKeptAsideAndANewGameStarts) {
  ASSERT_TRUE(GameStart(game, *vis, NewGameSettings{}));
  ASSERT_TRUE(GameSaveAtExit(game));
  GameDestroy(game);
  const std::string saved = FileBytes(UserFile(c_gameSaveFile));
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string badMagic = saved;
  badMagic[0] ^= 0x20;
  // The planet's placement is the last field of its World header, which follows the game's.
  std::string nanPlacement = saved;
  const float nan = std::nanf("");
  for (size_t e = 0; e < 16; e++) {
    memcpy(&nanPlacement[SOLARSYSTEM_HEADER_BYTES + WORLD_HEADER_BYTES - sizeof(Matrix44) + 4 * e],
           &nan, 4);
  }
  const Case cases[] = {
      {"cut by one byte", saved.substr(0, saved.size() - 1)},
      {"one byte too many", saved + '\0'},
      {"bad magic", badMagic},
      {"header only", saved.substr(0, SOLARSYSTEM_HEADER_BYTES)},
      {"planet placement NaN", nanPlacement},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameDestroy(game);
    fs::remove(UserFile(c_gameRejectedFile));
    std::ofstream(UserFile(c_gameSaveFile), std::ios::binary | std::ios::trunc) << c.bytes;
    LogCapture log;
    ASSERT_TRUE(GameStart(game, *vis, NewGameSettings{}));
    EXPECT_TRUE(log.Saw("Refused the saved game; kept it as autosave.rejected.dat"));
    EXPECT_TRUE(log.Saw("Planet has"));  // a new world took its place
    EXPECT_EQ(FileBytes(UserFile(c_gameRejectedFile)), c.bytes);
    ASSERT_NE(game.solarSystem, nullptr);
    EXPECT_TRUE(game.inProgress);
  }
}

TEST_F(GameStartTest, SaveWhoseSurfaceIsMissingIsRefusedToo) {
  ASSERT_TRUE(GameStart(game, *vis, NewGameSettings{}));
  ASSERT_TRUE(GameSaveAtExit(game));
  GameDestroy(game);
  fs::remove(UserFile("moonx.geo"));
  LogCapture log;
  ASSERT_TRUE(GameStart(game, *vis, NewGameSettings{}));
  EXPECT_TRUE(log.Saw("Cannot load the surface moonx.geo"));
  EXPECT_TRUE(fs::exists(UserFile(c_gameRejectedFile)));
  EXPECT_EQ(vis->m_globeTileCounts[1], game.solarSystem->m_wlds[WORLD_MOON]->m_globe.m_sz);
}

TEST_F(GameStartTest, TutorialWorldHasNoMoonAndIsNeverSaved) {
  ASSERT_TRUE(GameStartTutorial(game, *vis));
  ASSERT_NE(game.solarSystem, nullptr);
  ASSERT_NE(game.tutor, nullptr);
  EXPECT_STREQ(game.solarSystem->m_name.text, c_gameTutorialName);
  EXPECT_EQ(game.solarSystem->m_wlds[WORLD_MOON], nullptr);
  EXPECT_TRUE(game.inProgress);
  EXPECT_FALSE(GameShouldSave(game));
  EXPECT_TRUE(GameSaveAtExit(game));
  EXPECT_FALSE(fs::exists(UserFile(c_gameSaveFile)));

  // A game after the tutorial drops the Tutor.
  GameDestroy(game);
  ASSERT_TRUE(GameStart(game, *vis, NewGameSettings{}));
  EXPECT_EQ(game.tutor, nullptr);
}

TEST_F(GameStartTest, NothingIsSavedWithoutAStartedGame) {
  EXPECT_FALSE(GameShouldSave(game));
  EXPECT_TRUE(GameSaveAtExit(game));
  EXPECT_FALSE(fs::exists(UserFile(c_gameSaveFile)));
}

TEST_F(GameStartTest, FailedExitSaveKeepsTheOldSaveWhole) {
  ASSERT_TRUE(GameStart(game, *vis, NewGameSettings{}));
  ASSERT_TRUE(GameSaveAtExit(game));
  const std::string saved = FileBytes(UserFile(c_gameSaveFile));
  // A folder where the temporary file would go makes the write fail whatever the user is.
  fs::create_directory(UserFile("autosave.dat.tmp"));
  fs::create_directory(UserFile("autosave.dat.tmp") + "/x");
  LogCapture log;
  EXPECT_FALSE(GameSaveAtExit(game));
  EXPECT_EQ(LinesWith(log, "Failed to save game"), 1);
  EXPECT_LE(log.asserts.size(), 1u);
  EXPECT_EQ(FileBytes(UserFile(c_gameSaveFile)), saved);
}

// No GL context: a start that reached GL would jump through an unloaded entry point.
class GameStartHeadless : public ::testing::Test {
 protected:
  void SetUp() override {
    folders = std::make_unique<FileFoldersScope>(
        user.path(), fs::path(QM_TEST_DATA_DIR).parent_path().string());
    vis = std::make_unique<Vis>(1920, 1080, VIS_START_HEADLESS);
  }
  void TearDown() override {
    GameDestroy(game);
    vis.reset();
    folders.reset();
  }
  // The events the start queued for the Vis, in order.
  std::vector<std::string> Events() {
    std::vector<std::string> events;
    Packet& p = game.simPacket;
    p.m_readPos = 0;
    char message[256];
    while (p.m_readPos < p.m_size) {
      p.Read(message, sizeof message, 0);
      events.push_back(message);
    }
    return events;
  }
  // The first line holding text, -1 for none.
  static int LineOf(const LogCapture& log, const char* text) {
    for (size_t i = 0; i < log.lines.size(); i++)
      if (log.lines[i].find(text) != std::string::npos) return int(i);
    return -1;
  }

  TempDir user{"qm-gamestart-headless"};
  std::unique_ptr<FileFoldersScope> folders;
  std::unique_ptr<Vis> vis;
  Game game;
};

TEST_F(GameStartHeadless, NewGameSaysPlayAndSendsTheMusicBeforeTheHelp) {
  game.inProgress = false;
  LogCapture log;
  ASSERT_TRUE(GameStart(game, *vis, NewGameSettings{}));
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines.front(), "play");
  EXPECT_LT(LineOf(log, "No saved game present."), LineOf(log, "Planet has"));
  EXPECT_GE(LineOf(log, "Moon has"), 0);
  EXPECT_FALSE(SawFailure(log));
  const std::vector<std::string> events = Events();
  const std::vector<std::string> want = {"music play=1 stop=0 pause=0", "help toggle=0 show=1"};
  EXPECT_EQ(events, want);
  EXPECT_TRUE(game.inProgress);
  // The surfaces gave their tile frames, and no GL object was made for them.
  for (int32_t g = 0; g < WORLD_MAXINDEX; g++) {
    SCOPED_TRACE(g);
    EXPECT_EQ(vis->m_globeTileCounts[g], game.solarSystem->m_wlds[g]->m_globe.m_sz);
    ASSERT_GE(vis->m_globeModels[g], 0);
    const ModelEntry& e = vis->m_modelDB.m_models[vis->m_globeModels[g]];
    EXPECT_EQ(e.vertexBuffer, 0u);
    EXPECT_EQ(e.layout, 0u);
    EXPECT_EQ(vis->m_globeDraw[g].vbuffer, 0u);
  }
}

TEST_F(GameStartHeadless, ACorruptSaveIsRefusedBeforeTheNewPlanet) {
  std::ofstream(user / c_gameSaveFile, std::ios::binary) << std::string(400, 'x');
  LogCapture log;
  ASSERT_TRUE(GameStart(game, *vis, NewGameSettings{}));
  const int refused = LineOf(log, "Invalid or corrupt saved game.");
  const int planet = LineOf(log, "Planet has");
  ASSERT_GE(refused, 0);
  EXPECT_LT(refused, planet);
  EXPECT_EQ(LineOf(log, "No saved game present."), -1);
  EXPECT_EQ(FileBytes(user / c_gameRejectedFile), std::string(400, 'x'));
  const std::vector<std::string> events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], "music play=1 stop=0 pause=0");
}

TEST_F(GameStartHeadless, ResumeWithAGameInMemoryGoesOnWithItAndRestartsTheMusic) {
  ASSERT_TRUE(GameStart(game, *vis, NewGameSettings{}));
  SolarSystem* first = game.solarSystem;
  game.simPacket.Reset();
  LogCapture log;
  ASSERT_TRUE(GameStart(game, *vis, NewGameSettings{}));
  EXPECT_EQ(game.solarSystem, first);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "play");
  EXPECT_EQ(log.lines[1], "We already have a world in memory. Continue using that one.");
  EXPECT_EQ(Events(), std::vector<std::string>{"music play=1 stop=0 pause=0"});
}

// At start-up a saved game makes RESUME possible, with one line either way.
TEST_F(GameStartHeadless, ASavedGameIsInProgressFromStartUp) {
  {
    LogCapture log;
    GameSaveFind(game);
    EXPECT_FALSE(game.inProgress);
    EXPECT_EQ(log.lines, std::vector<std::string>{"We have no game in progress."});
  }
  std::ofstream(user / c_gameSaveFile, std::ios::binary) << "x";
  LogCapture log;
  GameSaveFind(game);
  EXPECT_TRUE(game.inProgress);
  EXPECT_EQ(log.lines, std::vector<std::string>{"We have a game in progress."});
}

// The menu's items as the shell's state sees them: a start is pending from its choice until
// the start ends, and CUSTOMIZE PLANET leaves the game in progress behind.
TEST(GameMenuChosen, StartsBecomePendingAndCustomiseLeavesTheGame) {
  const struct {
    const char* choice;
    bool startPending, inProgress;
  } cases[] = {
      {"TUTORIAL", true, true},          {"RESUME GAME IN PROGRESS", true, true},
      {"NEW GAME", true, true},          {"CUSTOMIZE PLANET", false, false},
      {"CREDITS", false, true},          {"GUIDE", false, true},
      {"LEADERBOARD", false, true},      {"", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    Game game;
    game.inProgress = true;
    GameMenuChosen(game, c.choice);
    EXPECT_EQ(game.startPending, c.startPending);
    EXPECT_EQ(game.inProgress, c.inProgress);
  }
}

}  // namespace
