/*
 * Checks the step from a world's settings to its terrain files, first as paths and settings lines,
 * then as a real build. TerraformJobMake turns a TerraformWorld into a job holding the dump path,
 * two output paths and the lines that ExtrudeSettingsApply takes. The fixture runs
 * TerraformGenerate against a temporary user folder, which needs the folders set and the noise
 * initialised beforehand.
 */
#include "planet/terraform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/files.h"
#include "engine/noise.h"
#include "tests/engine/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The calls the game makes, the files each reads and writes, and the settings it passes.
TEST(Terraform, NamesTheDumpTheFilesAndAllSixSettings) {
  // The moon keeps the planet's hues and takes the next variant: 23 wraps round to 0 here, and 7
  // becomes 8 in the last check of this test.
  const TerraformWorld planet = TerraformPlanetWorld(5, 1, 23, 3, 4);
  const TerraformWorld moon = TerraformMoonWorld(planet);
  const TerraformWorld sandb = TerraformSandboxWorld();
  const struct {
    TerraformWorld w;
    const char* dump;
    const char* name;
    const char* lines[6];
  } cases[] = {
      {planet, "/game/data/planets/planet7.dump", "plntx",
       {"variant=23\n", "land=1\n", "landhue=3\n", "seahue=4\n", "moon=0\n", "ambientocclusion=0.600000\n"}},
      {moon, "/game/data/planets/planet6.dump", "moonx",
       {"variant=0\n", "land=1\n", "landhue=3\n", "seahue=4\n", "moon=1\n", "ambientocclusion=0.300000\n"}},
      {sandb, "/game/data/planets/planet4.dump", "sandb",
       {"variant=1\n", "land=0\n", "landhue=1\n", "seahue=2\n", "moon=0\n", "ambientocclusion=0.600000\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerraformJob job;
    ASSERT_TRUE(TerraformJobMake("/game", "/home/p/.local/share/quellmoor", c.w, &job));
    EXPECT_STREQ(job.dumpPath, c.dump);
    EXPECT_EQ(std::string(job.geoPath), "/home/p/.local/share/quellmoor/" + std::string(c.name) + ".geo");
    EXPECT_EQ(std::string(job.topPath), "/home/p/.local/share/quellmoor/" + std::string(c.name) + ".top");
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(job.settings[i], c.lines[i]);
    // Lines past the sixth must be empty strings.
    for (int i = 6; i < c_terraformSettingsLines; ++i) EXPECT_EQ(job.settings[i][0], 0);
    // The builder takes them as given.
    ExtrudeSettingsApply(job.settings);
    // The applied settings are shared state. The sandbox runs after the moon, so its moon value of
    // 0 also shows that the earlier 1 was replaced.
    EXPECT_EQ(ExtrudeSettingsGet().variant, c.w.variant);
    EXPECT_EQ(ExtrudeSettingsGet().moon, c.w.moon ? 1 : 0);
  }
  EXPECT_EQ(TerraformMoonWorld(TerraformPlanetWorld(3, 0, 7, 1, 2)).variant, 8);
}

TEST(Terraform, RefusesAFolderTooLongRatherThanCuttingThePath) {
  LogCapture log;
  // This is PATH_MAX - 7 characters long, so even the 10 characters of "/sandb.geo" take it past
  // the limit.
  const std::string deep = "/" + std::string(PATH_MAX - 8, 'd');
  TerraformJob job;
  EXPECT_FALSE(TerraformJobMake(deep.c_str(), "/u", TerraformSandboxWorld(), &job));
  EXPECT_TRUE(log.Saw("Path of planet dump 4 in /ddd"));
  EXPECT_FALSE(TerraformJobMake("/game", deep.c_str(), TerraformSandboxWorld(), &job));
  // One byte less than the limit still fits: nothing is refused early.
  const std::string fits = "/" + std::string(PATH_MAX - 1 - 1 - strlen("/sandb.geo"), 'u');
  EXPECT_TRUE(TerraformJobMake("/game", fits.c_str(), TerraformSandboxWorld(), &job));
  EXPECT_EQ(strlen(job.geoPath), size_t(PATH_MAX - 1));
}

// Sets up the shared folders and noise around each build. dir is declared before user because user
// is initialised from its path.
class TerraformRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir);
    // The program folder holds data/planets: the build tree.
    FileSetFolders(user.c_str(), TestProgramFolder().c_str());
    NoiseInit();
  }
  void TearDown() override {
    NoiseExit();
    FileSetFolders("", "");
  }
  TempDir dir{"qm_terraform"};
  std::string user = dir.path();
};

TEST_F(TerraformRun, BuildsTheTutorialWorldIntoTheUserFolder) {
  LogCapture log;
  TerraformGenerate("sandb", 2, 0, 1, 1, 2, false);
  EXPECT_TRUE(log.Saw("Terrain extruded."));
  EXPECT_TRUE(log.asserts.empty());
  EXPECT_TRUE(fs::exists(user + "/sandb.geo"));
  EXPECT_TRUE(log.Saw("Wrote 2562 nodes of 88 bytes each."));
  // Only the length of this header counts: 29 characters and 88 * 2562 = 225456 bytes of nodes
  // make a file of 225485 bytes.
  const size_t header = strlen("planet sz=2562 hexw=0.000000\n");
  EXPECT_EQ(fs::file_size(user + "/sandb.top"), header + 88 * 2562);
}

TEST_F(TerraformRun, AnUnwritableUserFolderEndsTheProcessBeforeTerrainIsExtruded) {
  // The statement runs in a child process, so its exit and its changed folders do not reach the
  // other tests. The pattern is matched against stderr only, hence stdout is sent there first.
  // Returning from the builder would end in exit code 0 and fail the test.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        FileSetFolders((user + "/missing").c_str(), TestProgramFolder().c_str());
        TerraformGenerate("plntx", 3, 0, 5, 1, 2, false);
        exit(0);  // not reached: the builder exits first, so "Terrain extruded." is never logged
      },
      ::testing::ExitedWithCode(1), "ERR Cannot open .*/missing/plntx.top for writing\\.");
}

}  // namespace
