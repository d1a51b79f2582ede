/*
 * Checks the local store that keeps statistics, achievements and best scores in storestats.txt.
 * Changes go to memory first and reach the disk when the game stores them; StoreInit reads the
 * file back, so tests repeat it to act out a new run. Results of requests are queued and handed to
 * the registered links when StoreRunCallbacks is called. The later tests give it damaged files and
 * a write that fails, and check that good data survives and what the log says.
 */
#include "engine/store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/engine/log_capture.h"
#include "tests/engine/store_folder.h"

namespace {

// A file has to begin with this line to be accepted, so tests that write one by hand put it in
// front.
const std::string c_version = "quellmoor storestats 1\n";

// Records every result the store delivers, in order, as text.
struct Recorder {
  std::vector<std::string> got;
  StoreLinks links;
  Recorder() {
    // The store passes the first member back as the first argument of each callback. The lambdas
    // capture nothing, which lets them convert to plain function pointers, so they reach the
    // recorder through that pointer.
    links = {this,
             [](void* o, uint64_t id, int r) {
               Self(o)->got.push_back("received " + std::to_string(id) + " " + std::to_string(r));
             },
             [](void* o, int r) { Self(o)->got.push_back("stored " + std::to_string(r)); },
             [](void* o, const char* name) { Self(o)->got.push_back(std::string("ach ") + name); },
             [](void* o, int n) { Self(o)->got.push_back("items " + std::to_string(n)); },
             [](void* o, StoreCall call, StoreBoard board, bool found, bool) {
               Self(o)->got.push_back("found " + std::to_string(call) + " " +
                                      std::to_string(board) + " " + (found ? "yes" : "no"));
             },
             [](void* o, StoreCall call, int r, bool) {
               Self(o)->got.push_back("uploaded " + std::to_string(call) + " " + std::to_string(r));
             }};
    StoreSetLinks(&links);
  }
  // Unhooks the links before they go away with the recorder; a later pump would otherwise call
  // through a dead object.
  ~Recorder() { StoreSetLinks(nullptr); }
  static Recorder* Self(void* o) { return static_cast<Recorder*>(o); }
};

using Store = StoreFolder;

TEST_F(Store, KeepsStatsAchievementsAndBestScoresAcrossRuns) {
  ASSERT_TRUE(StoreInit());
  EXPECT_TRUE(StoreLoggedOn());
  EXPECT_EQ(Stat("s_tracks"), 0);
  ASSERT_TRUE(StoreSetStat("s_tracks", 42));
  ASSERT_TRUE(StoreSetStat("s_trees", -7));
  ASSERT_TRUE(StoreSetAchievement("a_tutorial"));
  bool achieved = false;
  int64_t unlocked = 0;
  ASSERT_TRUE(StoreGetAchievement("a_tutorial", &achieved, &unlocked));
  EXPECT_TRUE(achieved);
  // 1700000000 seconds after the epoch falls in November 2023, so a time that was left at zero or
  // counted from program start fails here.
  EXPECT_GT(unlocked, 1700000000);
  ASSERT_NE(StoreUploadScore(2, 80), 0u);
  // A lower score still gets a call number other than 0: it is a valid upload that does not
  // replace the 80.
  ASSERT_NE(StoreUploadScore(2, 30), 0u);  // worse: the best stays
  // Nothing reaches the disk until the game stores.
  EXPECT_FALSE(PathExists(UserFile("storestats.txt")));
  ASSERT_TRUE(StoreStoreStats());
  std::string file = FileText(UserFile("storestats.txt"));
  EXPECT_EQ(file.rfind(c_version, 0), 0u) << file;
  // The temporary file must not stay behind after a successful write.
  EXPECT_FALSE(PathExists(UserFile("storestats.txt.tmp")));

  // Shutting down and starting again acts as a second run, so the values below can come from the
  // file alone.
  StoreShutdown();
  EXPECT_FALSE(StoreLoggedOn());
  ASSERT_TRUE(StoreInit());
  EXPECT_EQ(Stat("s_tracks"), 42);
  EXPECT_EQ(Stat("s_trees"), -7);
  EXPECT_EQ(Stat("s_flights"), 0);
  int64_t reread = 0;
  ASSERT_TRUE(StoreGetAchievement("a_tutorial", &achieved, &reread));
  EXPECT_TRUE(achieved);
  EXPECT_EQ(reread, unlocked);
  ASSERT_TRUE(StoreGetAchievement("a_coaster", &achieved, nullptr));
  EXPECT_FALSE(achieved);
  int32_t score = 0;
  int64_t when = 0;
  ASSERT_TRUE(StoreGetBestScore(2, &score, &when));
  EXPECT_EQ(score, 80);
  EXPECT_GT(when, 1700000000);
  // Board 1 exists but never got a score, which is reported as failure and not as a score of 0.
  EXPECT_FALSE(StoreGetBestScore(1, &score, &when));
}

TEST_F(Store, RefusesNamesOutsideItsTablesAndKeepsTheFirstUnlock) {
  ASSERT_TRUE(FileTextPut(UserFile("storestats.txt"), c_version + "achievement a_coaster 1000\n"));
  ASSERT_TRUE(StoreInit());
  int32_t v = 0;
  bool achieved = false;
  EXPECT_FALSE(StoreSetStat("s_unknown", 1));
  EXPECT_FALSE(StoreGetStat("a_coaster", &v));  // an achievement is no statistic
  EXPECT_FALSE(StoreSetAchievement("s_tracks"));
  EXPECT_FALSE(StoreSetAchievement(""));
  EXPECT_FALSE(StoreGetAchievement("a_none", &achieved, nullptr));
  // Uploads are taken for boards 1 and 2; for others the result is 0, which stands for no call.
  EXPECT_EQ(StoreUploadScore(3, 5), 0u);
  EXPECT_EQ(StoreUploadScore(0, 5), 0u);
  // Unlocking again changes nothing, and the next store writes the same file back.
  ASSERT_TRUE(StoreSetAchievement("a_coaster"));
  int64_t when = 0;
  ASSERT_TRUE(StoreGetAchievement("a_coaster", &achieved, &when));
  // The time from the file stays: a second unlock must not replace 1000 with the present time.
  EXPECT_EQ(when, 1000);
  ASSERT_TRUE(StoreStoreStats());
  EXPECT_NE(FileText(UserFile("storestats.txt")).find("achievement a_coaster 1000\n"),
            std::string::npos);
}

TEST_F(Store, DeliversResultsOnlyInsideThePumpInTheOrderAsked) {
  ASSERT_TRUE(StoreInit());
  Recorder r;
  ASSERT_TRUE(StoreRequestCurrentStats());
  // The call numbers are kept because each answer carries the number of its request, which the
  // expected list checks.
  StoreCall production = StoreFindLeaderboard("lb_production");
  StoreCall missing = StoreFindLeaderboard("lb_fastestm");
  StoreSetAchievement("a_pentdrive");
  StoreSetAchievement("a_moonlanding");
  StoreStoreStats();
  StoreCall upload = StoreUploadScore(1, 9);
  StoreGetAllItems();
  EXPECT_TRUE(r.got.empty());
  StoreRunCallbacks();
  // Results come in the order of the requests, while the unlocks are announced after the store
  // that saved them, not when they were set. The board that is not found comes back with handle 0.
  const std::vector<std::string> want = {
      "received 111 1",
      "found " + std::to_string(production) + " 1 yes",
      "found " + std::to_string(missing) + " 0 no",
      "stored 1",
      "ach a_pentdrive",
      "ach a_moonlanding",
      "uploaded " + std::to_string(upload) + " 1",
      "items 0",
  };
  EXPECT_EQ(r.got, want);
  EXPECT_STREQ(StoreLeaderboardName(1), "lb_production");
  EXPECT_STREQ(StoreLeaderboardName(2), "lb_service");
  EXPECT_STREQ(StoreLeaderboardName(0), "");

  // An achievement already stored is not announced again.
  r.got.clear();
  StoreStoreStats();
  StoreRunCallbacks();
  // "stored" is reported for every store, but the two unlocks were announced by the one before.
  EXPECT_EQ(r.got, std::vector<std::string>{"stored 1"});
}

TEST_F(Store, AResultQueuedByACallbackWaitsForTheNextPump) {
  ASSERT_TRUE(StoreInit());
  // Static, because a lambda without captures can use a local variable only if it is static. It
  // keeps its value if the test is repeated in one process, hence the reset below.
  static int received;
  received = 0;
  StoreLinks links = {};
  links.statsReceived = [](void*, uint64_t, int) {
    received++;
    // Asks again from inside the callback. A pump that ran until its queue was empty would never
    // return here.
    StoreRequestCurrentStats();
  };
  StoreSetLinks(&links);
  StoreRequestCurrentStats();
  StoreRunCallbacks();
  EXPECT_EQ(received, 1);
  StoreRunCallbacks();
  EXPECT_EQ(received, 2);
  // The links are a local variable, so the store must let go of them before the test ends.
  StoreSetLinks(nullptr);
}

TEST_F(Store, SkipsMalformedLinesWithOneWarningAndKeepsTheRest) {
  const char* bad[] = {
      "stat s_tracks",                 // value missing
      "stat s_tracks 12 13",           // one word too many
      "stat s_tracks twelve",          // not a number
      "stat s_tracks 12x",             // trailing junk
      "stat s_unknown 4",              // name outside the table
      "stat a_tutorial 4",             // an achievement's name as a statistic
      "achievement a_unknown 100",     //
      "achievement a_coaster -5",      // a time before the epoch
      "score lb_fastestm 10 100",      // a board that takes no scores
      "score lb_service 10",           // time missing
      "frobnicate s_tracks 1",         // unknown kind
      "quellmoor storestats 1",        // a second version line
  };
  std::string text = c_version + "stat s_flights 3\n";
  for (const char* line : bad) text += std::string(line) + "\n";
  // The blank line and the line of spaces are not counted as malformed, nor are the numbers out of
  // range. The last line has no newline and must still be read.
  text += "\n   \nstat s_crystals 99999999999\nstat s_trees -99999999999999999999999\n"
          "achievement a_tutorial 77\nscore lb_service 15 88";  // no final newline
  ASSERT_TRUE(FileTextPut(UserFile("storestats.txt"), text));
  LogCapture log;
  ASSERT_TRUE(StoreInit());
  EXPECT_EQ(Stat("s_flights"), 3);
  EXPECT_EQ(Stat("s_tracks"), 0);
  EXPECT_EQ(Stat("s_crystals"), INT32_MAX);  // values saturate
  // This number does not fit in 64 bits either, so the limit must hold while the digits are read
  // and not just when the result is narrowed to 32 bits.
  EXPECT_EQ(Stat("s_trees"), INT32_MIN);
  bool achieved = false;
  StoreGetAchievement("a_coaster", &achieved, nullptr);
  EXPECT_FALSE(achieved);
  int64_t when = 0;
  StoreGetAchievement("a_tutorial", &achieved, &when);
  EXPECT_TRUE(achieved);
  EXPECT_EQ(when, 77);
  int32_t score = 0;
  ASSERT_TRUE(StoreGetBestScore(2, &score, &when));
  EXPECT_EQ(score, 15);
  EXPECT_EQ(when, 88);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "Skipped 12 malformed lines of storestats.txt, the first at line 3.");
}

TEST_F(Store, RefusesAFileWithoutItsVersionLineAndKeepsACopy) {
  // An empty file, one without a version line, one with another version number and 70000 bytes
  // without any line end.
  const std::string cases[] = {"", "stat s_tracks 5\n", "quellmoor storestats 2\nstat s_tracks 5\n",
                               std::string(70000, 'x')};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 30));
    ASSERT_TRUE(FileTextPut(UserFile("storestats.txt"), text));
    // A new capture in each pass, so the count of one line below belongs to this file alone.
    LogCapture log;
    ASSERT_TRUE(StoreInit());
    // The second and third texts hold s_tracks 5, so 0 shows that nothing is taken from a refused
    // file.
    EXPECT_EQ(Stat("s_tracks"), 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("Refused storestats.txt: ", 0), 0u) << log.lines[0];
    // The copy has to be the full text, down to the empty file and all 70000 bytes.
    EXPECT_EQ(FileText(UserFile("storestats.rejected.txt")), text);
  }
}

TEST_F(Store, AFailedWriteKeepsTheOldFileAndReportsFailure) {
  const std::string old = c_version + "stat s_tracks 5\n";
  ASSERT_TRUE(FileTextPut(UserFile("storestats.txt"), old));
  ASSERT_TRUE(StoreInit());
  StoreSetStat("s_tracks", 6);
  StoreSetAchievement("a_coaster");
  // A folder where the temporary file must go makes the write fail.
  ASSERT_EQ(mkdir(UserFile("storestats.txt.tmp").c_str(), 0700), 0);
  Recorder r;
  LogCapture log;
  EXPECT_FALSE(StoreStoreStats());
  // The new content goes to the temporary name first, so a failure there leaves the old file
  // whole.
  EXPECT_EQ(FileText(UserFile("storestats.txt")), old);
  EXPECT_TRUE(log.Saw("Cannot write ")) << (log.lines.empty() ? "" : log.lines[0]);
  StoreRunCallbacks();
  // 2 is the failure result, where a good store gives 1. The unlock is held back because it has
  // not been saved.
  EXPECT_EQ(r.got, std::vector<std::string>{"stored 2"});  // and no achievement announced
  // Once the way is clear, the next store writes and announces the achievement.
  ASSERT_EQ(rmdir(UserFile("storestats.txt.tmp").c_str()), 0);
  EXPECT_TRUE(StoreStoreStats());
  StoreRunCallbacks();
  // The announcement follows the "stored" result, so it is the last entry.
  EXPECT_EQ(r.got.back(), "ach a_coaster");
  EXPECT_NE(FileText(UserFile("storestats.txt")).find("stat s_tracks 6\n"), std::string::npos);
}

}  // namespace
