// The real frame port's starts, headless but with a real GL context for the surfaces the Vis
// loads: a start that fails leaves the player in the menu, with no start pending and one box.
#include "app/gameport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/msgbox.h"
#include "tests/engine/gl_context.h"
#include "tests/engine/log_capture.h"
#include "tests/support/temp_dir.h"
#include "vis/vis.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> boxesShown;

int BoxRecord(uint32_t, const char* title, const char* text, SDL_Window*) {
  boxesShown.push_back(std::string(title) + ": " + text);
  return 0;
}

TEST(GamePortStart, AFailedNewGameLeavesNoStartPendingAndShowsOneBox) {
  GLContext gl;
  ASSERT_TRUE(GLContextCreate(&gl, 320, 200));
  TempDir user("qm-gameport");
  ASSERT_TRUE(user);
  {
    FileFoldersScope folders(user.path(), fs::path(QM_TEST_DATA_DIR).parent_path().string());
    Vis vis(1920, 1080);
    GamePort port(&vis);
    port.game().startPending = true;  // the menu shows "Terraforming..." until the start ends
    const MessageBoxFn saved = messageBoxCall;
    messageBoxCall = BoxRecord;
    boxesShown.clear();
    LogCapture log;
    bool started;
    {
      // No planet dumps where the program's data should be: the new world cannot be built.
      FileFoldersScope noData(user.path(), user.path());
      started = port.StartGame();
    }
    messageBoxCall = saved;

    EXPECT_FALSE(started);
    EXPECT_TRUE(log.Saw("Failed to start a new game."));
    EXPECT_FALSE(port.game().startPending);
    EXPECT_EQ(port.game().solarSystem, nullptr);
    EXPECT_FALSE(port.game().inProgress);
    ASSERT_EQ(boxesShown.size(), 1u);
    EXPECT_EQ(boxesShown[0], "Quellmoor: A new world could not be built. See the log for the reason.");
  }
  GLContextDestroy(&gl);
}

}  // namespace
