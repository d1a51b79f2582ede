#include "tools/gen_planets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"

namespace {

uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Every frequency the generator must handle: the smallest grids and every shipped dump.
class GridFrequency : public ::testing::TestWithParam<int32_t> {};

TEST_P(GridFrequency, BuildsASoundGoldbergGrid) {
  const int32_t m = GetParam();
  PlanetDump d;
  ASSERT_TRUE(PlanetGridBuild(m, &d));
  EXPECT_EQ(d.numtiles, 10 * m * m + 2);
  EXPECT_EQ(d.numvertices, 20 * m * m);
  EXPECT_EQ(d.numedges, 30 * m * m);
  EXPECT_EQ(d.numvertices - d.numedges + d.numtiles, 2);  // Euler
  EXPECT_EQ(PlanetDumpCheck(d), nullptr) << PlanetDumpCheck(d);
  // Tighter than the builder asks: the generator's corners sit on the sphere to float precision.
  double worst = 0.0;
  for (int32_t i = 0; i < d.numvertices; ++i) {
    double r = std::sqrt(double(d.x[i]) * d.x[i] + double(d.y[i]) * d.y[i] + double(d.z[i]) * d.z[i]);
    worst = std::max(worst, std::fabs(r - 1.0));
  }
  EXPECT_LT(worst, 1e-6);
  // The pole axis is +Y: pentagon 0 is centred on it, pentagon 11 on -Y.
  for (int32_t t : {0, 11}) {
    double cx = 0, cy = 0, cz = 0;
    for (int k = 0; k < 5; ++k) {
      int32_t v = d.corners[6 * t + k];
      cx += d.x[v];
      cy += d.y[v];
      cz += d.z[v];
    }
    EXPECT_NEAR(cx / 5, 0.0, 1e-6);
    EXPECT_NEAR(cz / 5, 0.0, 1e-6);
    EXPECT_GT(t == 0 ? cy : -cy, 0.0);
  }
}

TEST_P(GridFrequency, TextIsByteIdenticalOnEveryRunAndReadsBack) {
  const int32_t m = GetParam();
  std::string a, b;
  ASSERT_TRUE(PlanetGridText(m, &a));
  ASSERT_TRUE(PlanetGridText(m, &b));
  EXPECT_TRUE(a == b);
  PlanetDump back;
  const char* reason = nullptr;
  EXPECT_TRUE(PlanetDumpParse(a.data(), a.size(), &back, &reason)) << reason;
  EXPECT_EQ(back.numtiles, 10 * m * m + 2);
}

INSTANTIATE_TEST_SUITE_P(Frequencies, GridFrequency, ::testing::Values(1, 2, 4, 8, 12, 16, 24, 32, 40));

TEST(GenPlanets, FrequencyPerDumpAndRefusedFrequencies) {
  const int32_t expected[] = {8, 12, 16, 24, 32, 40};
  for (int32_t d = 2; d <= 7; ++d) EXPECT_EQ(PlanetGridFrequency(d), expected[d - 2]) << d;
  EXPECT_EQ(PlanetGridFrequency(1), 0);
  EXPECT_EQ(PlanetGridFrequency(8), 0);
  PlanetDump d;
  EXPECT_FALSE(PlanetGridBuild(0, &d));
  EXPECT_FALSE(PlanetGridBuild(41, &d));
  std::string text;
  EXPECT_FALSE(PlanetGridText(41, &text));
}

// The shipped dumps are frozen: tutorial tiles and edge numbers are found on them, so a change
// of numbering or edge order must be a deliberate change of these sums. The build tree's files
// must be exactly what the generator makes.
TEST(GenPlanets, ShippedDumpsMatchTheirPinnedChecksums) {
  const uint64_t pinned[] = {
      0x6950cfd5f8a5acdbull, 0x1ef7f52d07fec6e6ull, 0xdf04ba7760ffe10aull,
      0xda3d6539b5378ebfull, 0xc0b70de93d289d2bull, 0x9a5d042311e490aeull,
  };
  for (int32_t d = 2; d <= 7; ++d) {
    std::string text;
    ASSERT_TRUE(PlanetGridText(PlanetGridFrequency(d), &text));
    EXPECT_EQ(Fnv1a(text), pinned[d - 2]) << "planet" << d;
    std::string path = std::string(QM_TEST_DATA_DIR) + "/planets/planet" + std::to_string(d) + ".dump";
    EXPECT_TRUE(FileText(path) == text) << path;
  }
  std::string seven = FileText(std::string(QM_TEST_DATA_DIR) + "/planets/planet7.dump");
  EXPECT_EQ(seven.rfind("sphere numtiles=16002 numvertices=32000 numedges=48000\n", 0), 0u);
}

TEST(GenPlanets, WritesAllDumpsAndRefusesAnUnusableFolder) {
  const TempDir dir("qm_genplanets");
  ASSERT_TRUE(GenPlanets(dir.c_str()));
  for (int32_t d = 2; d <= 7; ++d) {
    std::string path = dir / "planets/planet" + std::to_string(d) + ".dump";
    EXPECT_FALSE(FileText(path).empty()) << path;
  }
  ASSERT_TRUE(FileTextPut(dir / "file", "a file, not a folder"));
  EXPECT_FALSE(GenPlanets((dir / "file").c_str()));
  EXPECT_EQ(FileText(dir / "file"), "a file, not a folder");
}

}  // namespace
