// The user data folder, the log file and the store at start-up, in child processes: the
// game itself without a usable folder, and the shell's start-up calls with one.
#include "app/startup.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/msgbox.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/steamhelper.h"
#include "tests/support/temp_dir.h"

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every path below root, for checking that nothing was written.
void Walk(const std::string& root, std::set<std::string>* out) {
  DIR* d = opendir(root.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    out->insert(root + "/" + name);
    Walk(root + "/" + name, out);
  }
  closedir(d);
}

class Startup : public ::testing::Test {
 protected:
  TempDir dir{"qmstart"};
  std::string root = dir.path();
  void SetUp() override { ASSERT_TRUE(dir); }
  std::set<std::string> Paths() {
    std::set<std::string> paths;
    Walk(root, &paths);
    return paths;
  }
};

// The game without a display (so its box cannot wait for a click), with XDG_DATA_HOME and
// HOME both at `dataHome`; returns its exit code and, in `err`, its standard error.
int RunGameWithDataHome(const std::string& dataHome, const std::string& scratch, std::string* err) {
  std::string errPath = scratch + ".stderr";
  pid_t child = fork();
  if (child == 0) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Root writes into read-only folders all the same; without these it meets them as a
    // player does (for anyone else the calls fail and change nothing).
    prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    setenv("HOME", dataHome.c_str(), 1);
    if (!freopen(errPath.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(120);
    execl(QM_GAME_EXE, QM_GAME_EXE, (char*)nullptr);
    _exit(121);
  }
  int status = 0;
  waitpid(child, &status, 0);
  *err = FileText(errPath);
  remove(errPath.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(Startup, WithoutAUsableUserFolderTheGameSaysWhyAndExitsWith101) {
  std::ofstream(root + "/file") << "a file, not a folder";
  ASSERT_EQ(mkdir((root + "/readonly").c_str(), 0555), 0);
  // The game's folder is there already but read-only: made, and yet no file can go in it.
  ASSERT_EQ(mkdir((root + "/locked").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root + "/locked/quellmoor").c_str(), 0555), 0);
  struct Case {
    const char* name;
    std::string dataHome;
    const char* reason;
  };
  const Case cases[] = {
      {"under a file", root + "/file/data", "The folder cannot be created (Not a directory): "},
      {"in a read-only folder", root + "/readonly",
       "The folder cannot be created (Permission denied): "},
      {"there but read-only", root + "/locked",
       "The folder cannot be written (Permission denied): "},
      // Fits by itself, but not with the game's file names in it.
      {"too deep", root + "/" + std::string(220 - root.size(), 'd'),
       "The folder is too deep for the game's files"},
      {"beyond any path", root + "/" + std::string(300, 'e'), "is too deep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<std::string> before = Paths();
    std::string err;
    EXPECT_EQ(RunGameWithDataHome(c.dataHome, root, &err), 101);
    EXPECT_NE(err.find("Missing user data folder\n"), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(Paths(), before);  // nothing written anywhere
  }
}

TEST_F(Startup, TheLogFileKeepsThePreviousRunAndWhatWasLoggedBeforeAKill) {
  std::ofstream(root + "/quellmoorlog.txt") << "the previous run\n";
  std::ofstream(root + "/quellmoorlog.old.txt") << "the run before\n";
  pid_t child = fork();
  if (child == 0) {
    if (!MainLogFileOpen(root.c_str())) _exit(3);
    LOGI("Last words before the kill.");
    raise(SIGKILL);
    _exit(4);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(FileText(root + "/quellmoorlog.txt"),
            "Opened log file at " + root + "/quellmoorlog.txt.\nLast words before the kill.\n");
  EXPECT_EQ(FileText(root + "/quellmoorlog.old.txt"), "the previous run\n");
}

TEST_F(Startup, MakesTheFolderOpensTheLogThereAndStartsTheStore) {
  EXPECT_EXIT(
      {
        setenv("XDG_DATA_HOME", root.c_str(), 1);
        messageBoxCall = nullptr;
        MainInitSteam();
        SteamRunCallbacks();
        SteamUpdateIntStat("intstat name=s_tracks delta=3 sync=1");
        SteamRunCallbacks();
        MainExitSteam();
        fflush(logFile);
        exit(FileGetUserFolder() == root + "/quellmoor" ? 7 : 8);
      },
      testing::ExitedWithCode(7), "");
  std::string log = FileText(root + "/quellmoor/quellmoorlog.txt");
  EXPECT_EQ(log.rfind("Opened log file at " + root + "/quellmoor/quellmoorlog.txt.\n", 0), 0u)
      << log;
  for (const char* line : {"Did initialize steam.\n", "User is logged on to steam.\n",
                           "Found leaderboard with handle 2, name 'lb_service'.\n",
                           "stats successfully stored on server.\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
  EXPECT_NE(FileText(root + "/quellmoor/storestats.txt").find("stat s_tracks 3\n"),
            std::string::npos);
}

}  // namespace
