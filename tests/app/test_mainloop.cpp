#include "app/mainloop.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "app/crashguard.h"
#include "app/msgbox.h"
#include "engine/files.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(MainLoop, StepCountFollowsStrictThresholdsAndFlags) {
  const double after = std::numeric_limits<double>::infinity();
  struct Case {
    double dt;
    int none, fast, slow, both;
  };
  const Case cases[] = {
      {0.0, 1, 6, 1, 1},
      {1.5 / 240, 1, 6, 1, 1},
      {std::nextafter(1.5 / 240, after), 2, 12, 1, 1},
      {2.5 / 240, 2, 12, 1, 1},
      {std::nextafter(2.5 / 240, after), 3, 18, 1, 1},
      {1.0 / 60, 4, 24, 1, 1},
      {11.5 / 240, 11, 66, 1, 1},
      {std::nextafter(11.5 / 240, after), 12, 72, 1, 1},
      {11.6 / 240, 12, 72, 1, 1},
      {1.0, 12, 72, 1, 1},
      {-0.5, 1, 6, 1, 1},
      {std::nan(""), 1, 6, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dt*240 = " << c.dt * 240);
    EXPECT_EQ(MainStepCount(c.dt, false, false), c.none);
    EXPECT_EQ(MainStepCount(c.dt, true, false), c.fast);
    EXPECT_EQ(MainStepCount(c.dt, false, true), c.slow);
    EXPECT_EQ(MainStepCount(c.dt, true, true), c.both);
  }
}

// A port that plays back a script: the clock, the menu's answers, the halves' results. Each
// call is written to `trace` so a test can read what one frame did, in order.
struct ScriptedPort : FramePort {
  std::vector<double> clock;  // successive TimeMs results; the last one repeats
  size_t clockRead = 0;
  std::vector<const char*> menuAnswers;  // successive MenuUpdate results; then ""
  size_t menuRead = 0;
  VisMenuPage menuMode = VIS_MENU_MAIN;
  bool accelerated = false, slowMotion = false;
  bool simResult = true, visResult = true, tutorRunning = false, tutorResult = true;
  bool startResult = true;  // what a start of a game or the tutorial returns
  std::string trace;

  void Note(const std::string& what) { trace += (trace.empty() ? "" : ",") + what; }

  double TimeMs() override {
    double t = clock.empty() ? 0 : clock[clockRead < clock.size() ? clockRead : clock.size() - 1];
    clockRead++;
    return t;
  }
  void UpdateWindowSize() override { Note("size"); }
  VisMenuPage MenuMode() override { return menuMode; }
  void SetMenuMode(VisMenuPage mode) override {
    menuMode = mode;
    Note("mode" + std::to_string(mode));
  }
  bool Accelerated() override { return accelerated; }
  bool SlowMotion() override { return slowMotion; }
  const char* MenuUpdate(float) override {
    const char* answer = menuRead < menuAnswers.size() ? menuAnswers[menuRead] : "";
    menuRead++;
    Note(answer ? "menu:" + std::string(answer) : "menu:quit");
    return answer;
  }
  bool SimUpdate(int steps, float stepSeconds) override {
    EXPECT_EQ(stepSeconds, 1.0f / 240.0f);
    Note("sim" + std::to_string(steps));
    return simResult;
  }
  bool VisUpdate(float, int steps, float) override {
    Note("vis" + std::to_string(steps));
    return visResult;
  }
  bool TutorRunning() override { return tutorRunning; }
  bool TutorUpdate(float seconds) override {
    char text[32];
    snprintf(text, sizeof text, "tutor%.4f", double(seconds));
    Note(text);
    return tutorResult;
  }
  void StorePump() override { Note("pump"); }
  void SolarSystemDestroy() override { Note("destroy"); }
  bool StartTutorial() override {
    Note("tutorial");
    return startResult;
  }
  bool StartGame() override {
    Note("game");
    return startResult;
  }
};

// The loop over a scripted port, with a user folder that holds an "autosave.dat".
class MainLoopFrames : public ::testing::Test {
 protected:
  TempDir dir{"qmmainloop"};
  std::string folder = dir.path();
  ScriptedPort port;
  MainLoop loop;

  void SetUp() override {
    ASSERT_TRUE(dir);
    FileSetFolders(folder.c_str(), ".");
    FILE* f = fopen((folder + "/autosave.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    MainLoopStart(&loop, port);
  }
  void TearDown() override { FileClearUserFolder(); }
  bool AutosaveExists() {
    struct stat st;
    return stat((folder + "/autosave.dat").c_str(), &st) == 0;
  }
  // Runs one frame and returns what it did.
  std::string Frame(bool expectRunning = true) {
    port.trace.clear();
    EXPECT_EQ(MainLoopFrame(&loop, port), expectRunning);
    return port.trace;
  }
};

TEST_F(MainLoopFrames, ChoiceActsAtTheEndOfTheNextFrame) {
  port.menuAnswers = {"", "NEW GAME"};
  EXPECT_EQ(Frame(), "size,menu:,pump");
  EXPECT_EQ(Frame(), "size,menu:NEW GAME,pump");
  EXPECT_TRUE(AutosaveExists());
  // The menu draws once more, then the choice acts after the store pump.
  EXPECT_EQ(Frame(), "size,menu:,pump,destroy,game,mode0");
  EXPECT_FALSE(AutosaveExists());
  EXPECT_EQ(Frame(), "size,sim1,vis1,pump");
}

TEST_F(MainLoopFrames, SecondChoiceReplacesTheFirstAndRestartsTheDelay) {
  port.menuAnswers = {"NEW GAME", "TUTORIAL"};
  EXPECT_EQ(Frame(), "size,menu:NEW GAME,pump");
  EXPECT_EQ(Frame(), "size,menu:TUTORIAL,pump");
  EXPECT_EQ(Frame(), "size,menu:,pump,destroy,tutorial,mode0");
  EXPECT_EQ(Frame(), "size,sim1,vis1,pump");
  EXPECT_EQ(port.trace.find("game"), std::string::npos);
}

TEST_F(MainLoopFrames, QuittingFrameStillActsOnTheDueChoice) {
  port.menuAnswers = {"CUSTOMIZE PLANET", nullptr};
  EXPECT_EQ(Frame(), "size,menu:CUSTOMIZE PLANET,pump");
  EXPECT_EQ(Frame(false), "size,menu:quit,pump,destroy");
  EXPECT_FALSE(AutosaveExists());
}

TEST_F(MainLoopFrames, EachChoiceActsAsItsItemSays) {
  struct Case {
    const char* choice;
    const char* acts;  // what the frame that acts adds after the pump
    bool autosaveKept;
    VisMenuPage menuModeAfter;
  };
  const Case cases[] = {
      {"TUTORIAL", ",destroy,tutorial,mode0", false, VIS_MENU_GAME},
      {"RESUME GAME IN PROGRESS", ",game,mode0", true, VIS_MENU_GAME},
      {"CUSTOMIZE PLANET", ",destroy", false, VIS_MENU_CUSTOMISE},
      {"NEW GAME", ",destroy,game,mode0", false, VIS_MENU_GAME},
      {"GUIDE", "", true, VIS_MENU_MAIN},
      {"LEADERBOARD", "", true, VIS_MENU_MAIN},
      {"CREDITS", "", true, VIS_MENU_CREDITS},
      {"RESUME", "", true, VIS_MENU_MAIN},  // only an item's whole text is that item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    port = ScriptedPort();
    TearDown();
    SetUp();
    // The menu itself switches pages for CUSTOMIZE PLANET and CREDITS before it answers.
    port.menuMode = c.menuModeAfter == VIS_MENU_GAME ? VIS_MENU_MAIN : c.menuModeAfter;
    port.menuAnswers = {c.choice};
    Frame();
    EXPECT_EQ(Frame(), std::string("size,menu:,pump") + c.acts);
    EXPECT_EQ(AutosaveExists(), c.autosaveKept);
    EXPECT_EQ(port.menuMode, c.menuModeAfter);
  }
}

TEST_F(MainLoopFrames, FailedStartKeepsThePlayerInTheMenu) {
  for (const char* choice : {"TUTORIAL", "RESUME GAME IN PROGRESS", "NEW GAME"}) {
    SCOPED_TRACE(choice);
    port = ScriptedPort();
    port.startResult = false;
    port.menuMode = VIS_MENU_MAIN;
    port.menuAnswers = {choice};
    Frame();
    Frame();
    EXPECT_EQ(port.menuMode, VIS_MENU_MAIN);
    EXPECT_EQ(Frame(), "size,menu:,pump");  // still a menu frame, no game frame
  }
}

TEST_F(MainLoopFrames, GameFrameRunsBothHalvesAndIgnoresTheTutor) {
  struct Case {
    bool sim, vis, tutorRunning, tutorResult;
    const char* trace;
    bool running;
  };
  const Case cases[] = {
      {true, true, false, true, "size,sim1,vis1,pump", true},
      {false, true, false, true, "size,sim1,vis1,pump", false},
      {true, false, true, true, "size,sim1,vis1,tutor0.0042,pump", false},
      {false, false, true, true, "size,sim1,vis1,tutor0.0042,pump", false},
      {true, true, true, false, "size,sim1,vis1,tutor0.0042,pump", true},
  };
  for (const Case& c : cases) {
    port.menuMode = VIS_MENU_GAME;
    port.simResult = c.sim;
    port.visResult = c.vis;
    port.tutorRunning = c.tutorRunning;
    port.tutorResult = c.tutorResult;
    EXPECT_EQ(Frame(c.running), c.trace);
  }
}

TEST_F(MainLoopFrames, StepsFollowTheClockBetweenFrameStarts) {
  port = ScriptedPort();
  port.menuMode = VIS_MENU_GAME;
  // 1000 ms at the start, then frames of 12.5 ms (3 steps), 4 ms (1), 1 s (12).
  port.clock = {1000, 1012.5, 1016.5, 2016.5, 2016.5};
  MainLoopStart(&loop, port);
  EXPECT_EQ(Frame(), "size,sim3,vis3,pump");
  EXPECT_EQ(Frame(), "size,sim1,vis1,pump");
  port.accelerated = true;
  port.tutorRunning = true;
  EXPECT_EQ(Frame(), "size,sim72,vis72,tutor0.3000,pump");
  port.slowMotion = true;
  EXPECT_EQ(Frame(), "size,sim1,vis1,tutor0.0042,pump");
}

TEST(MainLoop, PaceWaitKeepsFrameStartsOnTheGridOfThePeriod) {
  struct Case {
    const char* what;
    double dueBefore;  // -1: the first paced frame
    double frameStart, now, period;
    double wait, dueAfter;
  };
  const Case cases[] = {
      {"unpaced", 1016, 1000, 1005, 0, 0, -1},
      {"a NaN period is unpaced", 1016, 1000, 1005, std::nan(""), 0, -1},
      {"first frame waits out its period", -1, 1000, 1005, 16, 11, 1032},
      {"on the grid, whatever the frame took", 1032, 1016.5, 1030, 16, 2, 1048},
      {"ending exactly on time waits nothing", 1032, 1016, 1032, 16, 0, 1048},
      {"a late frame starts the grid anew", 1032, 1016, 1050, 16, 0, 1066},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainLoop loop = {};
    loop.paceDueMs = c.dueBefore;
    loop.previousMs = c.frameStart;
    EXPECT_DOUBLE_EQ(MainPaceWaitMs(&loop, c.now, c.period), c.wait);
    EXPECT_DOUBLE_EQ(loop.paceDueMs, c.dueAfter);
  }
}

// A port on a simulated clock: each frame costs frameMs, a sleep takes what it was asked
// for and a little more (a real sleep wakes late), and the display shows a frame every
// periodMs while the swap does not wait for it.
struct ClockPort : ScriptedPort {
  double now = 5000, frameMs = 0, periodMs = 1000.0 / 60.0;
  int frames = 0, steps = 0, sleeps = 0;
  double TimeMs() override { return now; }
  const char* MenuUpdate(float) override {
    frames++;
    now += frameMs;
    return "";
  }
  bool SimUpdate(int s, float) override {
    steps += s;
    return true;
  }
  bool VisUpdate(float, int, float) override {
    frames++;
    now += frameMs;
    return true;
  }
  void StorePump() override {}
  double FramePeriodMs() override { return periodMs; }
  void SleepMs(double ms) override {
    sleeps++;
    now += ms + 0.08;
  }
};

// One simulated second of frames on the port; the frames shown in it.
int RunOneSecond(ClockPort& port) {
  MainLoop loop;
  MainLoopStart(&loop, port);
  const double end = port.now + 1000.0;
  while (port.now < end) MainLoopFrame(&loop, port);
  return port.frames;
}

TEST(MainLoopPacing, FramesKeepToTheDisplayRateAndTheGameToTheClock) {
  struct Case {
    const char* what;
    VisMenuPage mode;
    double frameMs, periodMs;
    int fewest, most;  // frames in the second
    bool sleeps;
    int steps;  // simulation steps in the second, -1 not looked at
  };
  const Case cases[] = {
      {"idle menu at 60 Hz", VIS_MENU_MAIN, 0.5, 1000.0 / 60.0, 59, 61, true, -1},
      {"cheap game frames at 60 Hz", VIS_MENU_GAME, 5, 1000.0 / 60.0, 59, 61, true, 240},
      // Each frame's 1.67 steps round to 2: the step count's rule, not the pacing.
      {"cheap game frames at 144 Hz", VIS_MENU_GAME, 2, 1000.0 / 144.0, 143, 145, true, 288},
      {"frames longer than the period are not held up", VIS_MENU_GAME, 25, 1000.0 / 60.0, 40,
       41, false, 240},
      {"a swap that waits for the display leaves the loop alone", VIS_MENU_GAME, 5, 0, 200, 201,
       false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClockPort port;
    port.menuMode = c.mode;
    port.frameMs = c.frameMs;
    port.periodMs = c.periodMs;
    const int frames = RunOneSecond(port);
    EXPECT_GE(frames, c.fewest);
    EXPECT_LE(frames, c.most);
    EXPECT_EQ(port.sleeps > 0, c.sleeps);
    if (c.steps >= 0) {
      EXPECT_NEAR(port.steps, c.steps, 12);
    }
  }
}

// A menu frame that shows the picture already on the screen presents nothing, so no swap
// waits for the display: the loop keeps the display's rate itself, where the swap would
// otherwise keep it; game frames stay with the swap.
TEST(MainLoopPacing, AMenuFrameThatPresentsNothingKeepsToTheDisplayRate) {
  struct QuietMenuPort : ClockPort {
    bool MenuPresented() override { return false; }
    double DisplayPeriodMs() override { return 1000.0 / 60.0; }
  } port;
  port.frameMs = 0.05;
  port.periodMs = 0;  // the swap waits for the display
  int frames = RunOneSecond(port);
  EXPECT_GE(frames, 59);
  EXPECT_LE(frames, 61);
  port.menuMode = VIS_MENU_GAME;
  port.frames = port.sleeps = 0;
  frames = RunOneSecond(port);
  EXPECT_GT(frames, 1000);
  EXPECT_EQ(port.sleeps, 0);
}

TEST_F(MainLoopFrames, RunEndsWhenTheGameFrameSaysQuit) {
  // Menu, a NEW GAME choice, the frame between, then game frames until the Vis quits.
  struct QuitAfter : ScriptedPort {
    int visCalls = 0;
    bool VisUpdate(float dt, int steps, float s) override {
      ScriptedPort::VisUpdate(dt, steps, s);
      return ++visCalls < 3;
    }
  } quitting;
  quitting.menuAnswers = {"", "NEW GAME"};
  MainLoopRun(quitting);
  EXPECT_EQ(quitting.visCalls, 3);
  EXPECT_EQ(quitting.menuRead, 3u);
}

// A fault inside the game frame ends the process with code 1; the menu frame runs outside the
// guard, so a fault there takes the signal's default action.
struct FaultingPort : ScriptedPort {
  bool SimUpdate(int, float) override {
    raise(SIGSEGV);
    return true;
  }
  const char* MenuUpdate(float) override {
    raise(SIGSEGV);
    return "";
  }
};

TEST(MainLoopDeathTest, GameFrameIsGuardedAndMenuFrameIsNot) {
  FaultingPort port;
  MainLoop loop;
  port.menuMode = VIS_MENU_GAME;
  EXPECT_EXIT(
      {
        messageBoxCall = nullptr;  // no box waiting for a click under the test's X server
        CrashGuardInstall();
        MainLoopStart(&loop, port);
        MainLoopFrame(&loop, port);
      },
      testing::ExitedWithCode(1), "");
  port.menuMode = VIS_MENU_MAIN;
  EXPECT_EXIT(
      {
        CrashGuardInstall();
        MainLoopStart(&loop, port);
        MainLoopFrame(&loop, port);
      },
      testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
