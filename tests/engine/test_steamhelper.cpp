/*
 * Drives the game's text messages through the helper into the store and checks what ends up in the
 * store, its file and the log. Creating the helper asks the store for statistics and leader
 * boards; the answers arrive when the callbacks are pumped, so several tests look at the state on
 * both sides of that pump. The page tests go on to the guide and leader board pages, replacing the
 * program that opens them by changing PATH, which the whole process shares.
 */
#include "engine/steamhelper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "engine/packet.h"
#include "engine/storepage.h"
#include "engine/webpage.h"
#include "tests/engine/log_capture.h"
#include "tests/engine/store_folder.h"
#include "tests/support/wait.h"

namespace {

// Starts the store on top of the folders of StoreFolder but makes no helper, so a test can choose
// to work before the helper exists, before its answers arrive or after.
class StoreHelper : public StoreFolder {
 protected:
  void SetUp() override {
    StoreFolder::SetUp();
    ASSERT_TRUE(StoreInit());
  }
  // The helper with its start-up answers delivered, as after the first frame.
  void Create() {
    SteamCreateHelper();
    SteamRunCallbacks();
  }
};

TEST_F(StoreHelper, StartsLoggedOnFindsBothBoardsAndLogsWhatItReceived) {
  // SetUp has already started the store without this file, so it is written now and StoreInit is
  // run again to read it.
  ASSERT_TRUE(FileTextPut(UserFile("storestats.txt"),
                          "quellmoor storestats 1\nstat s_tracks 12\nstat s_trees 3\n"
                          "achievement a_tutorial 5\nachievement a_universalservice 6\n"));
  ASSERT_TRUE(StoreInit());
  LogCapture log;
  SteamCreateHelper();
  // These lines come straight from creating the helper; the answers to its requests must still be
  // waiting in the queue.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"User is logged on to steam.",
                                                 "We have stats for user.",
                                                 "Current Stats were requested."}));
  log.Clear();
  SteamRunCallbacks();
  const std::vector<std::string> want = {
      "Received stats for gameid 111",
      "Received 8 achievements.",
      "millennialbuilder[ ] millennialgemologist[ ] tutorial[X] pentdrive [ ] coaster[ ] "
      "moonlanding[ ] fulleconomy[ ] universalservice[X]",
      "tracks 12, pentdrives 0, coasterrides 0, deliveries 0, flights 0, crystals 0, trees 3",
      "Found leaderboard with handle 1, name 'lb_production'.",
      "Found leaderboard with handle 2, name 'lb_service'.",
      "Received 0 inventory items.",
  };
  // Comparing the whole list checks the order as well, and that nothing else was logged.
  EXPECT_EQ(log.lines, want);
  EXPECT_EQ(theSteamHelper->m_productionBoard, 1u);
  EXPECT_EQ(theSteamHelper->m_serviceBoard, 2u);
  // Index 2 is the tutorial, third in the logged row of achievements.
  EXPECT_EQ(theSteamHelper->m_achieved[2], 1);
}

TEST_F(StoreHelper, EventMessagesChangeTheStoreAndStoreOnlyWhenAsked) {
  Create();
  struct Case {
    const char* message;
    const char* stat;  // null: an achievement case
    int32_t want;
    bool stored;
  };
  // The cases run in order on one store, so values build up: s_tracks goes 0, 1, 2. With both
  // words given, val is set first and delta added to it: 5 + 2 = 7. The presence of sync counts
  // and not its value, so sync=0 writes the file too.
  const Case cases[] = {
      {"intstat name=s_tracks delta=1", "s_tracks", 1, false},
      {"intstat name=s_tracks delta=1 sync=0", "s_tracks", 2, true},  // any sync stores
      {"intstat name=s_trees val=5", "s_trees", 5, false},
      {"intstat name=s_trees val=5 delta=2", "s_trees", 7, false},
      {"intstat name=s_crystals val=2147483600", "s_crystals", 2147483600, false},
      {"intstat name=s_crystals delta=1000", "s_crystals", INT32_MAX, false},  // saturates
      {"intstat name=s_flights delta=-3", "s_flights", -3, false},
      {"achievement name=a_tutorial sync=0", nullptr, 0, false},
      {"achievement name=a_coaster sync=1", nullptr, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Removing the file first means that finding it afterwards shows that this very case wrote it.
    unlink(UserFile("storestats.txt").c_str());
    if (c.stat) {
      SteamUpdateIntStat(c.message);
      EXPECT_EQ(Stat(c.stat), c.want);
    } else {
      SteamSetAchievement(c.message);
      char name[80] = "";
      MessageGetString(c.message, "name", name, sizeof name);
      bool achieved = false;
      ASSERT_TRUE(StoreGetAchievement(name, &achieved, nullptr));
      // The unlock shows in the store at once, with or without sync; sync decides about the file
      // alone.
      EXPECT_TRUE(achieved);
    }
    EXPECT_EQ(PathExists(UserFile("storestats.txt")), c.stored);
  }
  LogCapture log;
  // The results of the stores made in the loop have waited until now, as nothing pumped after
  // Create.
  SteamRunCallbacks();
  EXPECT_TRUE(log.Saw("stats successfully stored on server.")) << log.lines.size();
  EXPECT_TRUE(log.Saw("OnAchievementStored()"));
}

TEST_F(StoreHelper, RefusesUnknownNamesAndScoresForBoardsNotYetFound) {
  struct Case {
    const char* message;
    const char* line;
  };
  const std::string longName = "intstat name=s_" + std::string(98, 'x') + " delta=1";
  // "s_" and 77 letters make 79 characters, what an 80-byte buffer holds beside its terminator.
  // The full name has 100, so the warning shows it shortened.
  const std::string cutName = "Unknown statistic 's_" + std::string(77, 'x') + "'.";
  const Case cases[] = {
      {"intstat name=s_nothing delta=1", "Unknown statistic 's_nothing'."},
      {longName.c_str(), cutName.c_str()},  // cut at 79 characters
      {"achievement name=a_nothing", "Failed to unlock achievement 'a_nothing'"},
      {"achievement", "Failed to unlock achievement ''"},
      {"score board=lb_production score=5", "Failed to upload score."},  // before the pump
      {"score board=lb_fastestm score=5", "Failed to upload score."},
  };
  // Not followed by a pump, so the helper does not yet know its boards and even a score for
  // lb_production must be refused.
  SteamCreateHelper();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    LogCapture log;
    // The first word of the message picks the call; the lengths 7, 11 and 5 are those of the three
    // words.
    if (strncmp(c.message, "intstat", 7) == 0) SteamUpdateIntStat(c.message);
    if (strncmp(c.message, "achievement", 11) == 0) SteamSetAchievement(c.message);
    if (strncmp(c.message, "score", 5) == 0) SteamUploadScore(c.message);
    EXPECT_EQ(log.lines, std::vector<std::string>{c.line});
  }
  // The refused score must not have reached the store either.
  EXPECT_FALSE(StoreGetBestScore(1, nullptr, nullptr));
  // Once found, the board keeps the best score.
  SteamRunCallbacks();
  LogCapture log;
  SteamUploadScore("score board=lb_production score=40 sync=1");
  // 25 is below 40, so it is accepted without a warning and changes nothing.
  SteamUploadScore("score board=lb_production score=25");
  EXPECT_TRUE(log.lines.empty());
  int32_t best = 0;
  ASSERT_TRUE(StoreGetBestScore(1, &best, nullptr));
  EXPECT_EQ(best, 40);
  // The space after 40 makes sure the whole number matched; the time that follows varies and is
  // left out.
  EXPECT_NE(FileText(UserFile("storestats.txt")).find("score lb_production 40 "), std::string::npos);
}

TEST_F(StoreHelper, WithoutAHelperEveryMessageIsIgnored) {
  LogCapture log;
  // No helper was created here, though the store itself is running, so it could have taken these
  // valid messages. Even with sync=1 nothing may be changed, logged or written.
  SteamUpdateIntStat("intstat name=s_tracks delta=1 sync=1");
  SteamSetAchievement("achievement name=a_tutorial sync=1");
  SteamUploadScore("score board=lb_service score=5 sync=1");
  SteamSyncStats();
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(Stat("s_tracks"), 0);
  EXPECT_FALSE(PathExists(UserFile("storestats.txt")));
}

TEST(StorePage, EscapesTextForHtml) {
  std::string out;
  HtmlEscapeAppend(&out, "a<b>&\"c'd");
  EXPECT_EQ(out, "a&lt;b&gt;&amp;&quot;c&#39;d");
}

// GUIDE and LEADERBOARD through a fake "xdg-open" first on PATH, which records what it was
// asked to open.
class StorePages : public StoreHelper {
 protected:
  std::string savedPath, bin, record;
  void SetUp() override {
    StoreHelper::SetUp();
    // getenv gives null when PATH is not set, and a std::string must not be built from null.
    savedPath = getenv("PATH") ? getenv("PATH") : "";
    bin = root + "/bin";
    record = root + "/opened.txt";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
  }
  void TearDown() override {
    // PATH belongs to the process, so leaving the fake folder on it would carry over into later
    // tests.
    setenv("PATH", savedPath.c_str(), 1);
    StoreHelper::TearDown();
  }
  void InstallOpener() {
    // The script appends its first argument as a line, so two openers running at once both leave
    // their record, in whichever order they end.
    ASSERT_TRUE(FileTextPut(bin + "/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + record + "'\n"));
    ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
    // The fake folder goes first so that its xdg-open wins over an installed one; the old PATH
    // follows to keep other programs reachable.
    setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
  }
  // Pumps until every opener has ended and been reaped.
  void PumpUntilReaped() {
    EXPECT_TRUE(WaitFor("every page opener to end and be reaped", 30, [] {
      SteamRunCallbacks();
      return WebPageRunning() == 0;
    }));
  }
};

TEST_F(StorePages, OpenTheGuideAndTheLeaderboardPageWithXdgOpen) {
  InstallOpener();
  ASSERT_EQ(mkdir((program + "/data").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((program + "/data/guide").c_str(), 0700), 0);
  ASSERT_TRUE(FileTextPut(program + "/data/guide/guide.html", "<html></html>"));
  Create();
  // None of these messages has a sync, so the page has to show values that the game has not asked
  // to be stored.
  SteamUpdateIntStat("intstat name=s_deliveries val=31");
  SteamSetAchievement("achievement name=a_moonlanding");
  SteamUploadScore("score board=lb_service score=77");
  EXPECT_TRUE(SteamIsOverlayEnabled());

  LogCapture log;
  SteamShowGuide();
  SteamShowLeaderboard("showboard name=lb_fastestm");
  // The openers run as separate processes; reading the record before they end could miss a line.
  PumpUntilReaped();
  EXPECT_EQ(log.lines, std::vector<std::string>{"Showing leader board lb_fastestm"});
  std::string opened = FileText(record);
  EXPECT_NE(opened.find(program + "/data/guide/guide.html\n"), std::string::npos) << opened;
  EXPECT_NE(opened.find(UserFile("leaderboard.html") + "\n"), std::string::npos) << opened;

  std::string page = FileText(UserFile("leaderboard.html"));
  EXPECT_NE(page.find("<td>Deliveries</td><td class=\"n\">31</td>"), std::string::npos) << page;
  // The last cell is matched up to "20" because the rest of the date depends on when the test
  // runs.
  EXPECT_NE(page.find("<td>Service</td><td class=\"n\">77</td><td>20"), std::string::npos);
  EXPECT_NE(page.find("<td>Moon landing</td><td class=\"n\">unlocked</td><td>20"),
            std::string::npos);
  EXPECT_NE(page.find("<td>Coaster</td><td class=\"n\"><span class=\"no\">locked"),
            std::string::npos);
}

TEST_F(StorePages, WithoutXdgOpenThePagesAreUnavailable) {
  setenv("PATH", bin.c_str(), 1);  // a folder without it
  Create();
  EXPECT_FALSE(SteamIsOverlayEnabled());
  // A file of that name that cannot run does not count either.
  ASSERT_TRUE(FileTextPut(bin + "/xdg-open", ""));
  // Without an execute bit the file is found on PATH but cannot be started.
  ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0644), 0);
  EXPECT_FALSE(SteamIsOverlayEnabled());
  LogCapture log;
  SteamShowLeaderboard("showboard name=lb_fastestm");
  EXPECT_EQ(WebPageRunning(), 0);
  EXPECT_TRUE(log.Saw("Cannot start xdg-open for ")) << log.lines.back();
  log.Clear();
  // This test never wrote guide.html, so the complaint is about the page and not about the opener.
  SteamShowGuide();  // and without the page itself
  EXPECT_TRUE(log.Saw("The guide page ")) << (log.lines.empty() ? "" : log.lines[0]);
}

}  // namespace
