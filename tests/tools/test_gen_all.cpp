#include "tools/gen_all.h"
#include "tools/gen_models.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> FilesBelow(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[fs::relative(e.path(), root).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// The build ran qmgen into data/; a second run here must give the same bytes.
TEST(GenAll, TwoRunsWriteIdenticalBytes) {
  const TempDir dir("qmgen");
  ASSERT_TRUE(dir);
  fs::path root = dir.path();
  ASSERT_TRUE(GenAll((root / "out").string()));
  auto again = FilesBelow(root / "out");
  EXPECT_GE(again.size(), 24u + GenModelList().size());  // planet dumps, sounds, characters, models
  for (const auto& [name, bytes] : again) {
    std::ifstream in(fs::path(QM_TEST_DATA_DIR) / name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    std::string built((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(built == bytes) << name;
  }
}

// A file stands where the output folder's parent must be, in the test's own folder.
TEST(GenAll, UnwritableFolderFails) {
  const TempDir dir("qmgen");
  ASSERT_TRUE(std::ofstream(dir / "file") << "a file, not a folder");
  EXPECT_FALSE(GenAll((dir / "file/out").c_str()));
}

}  // namespace
