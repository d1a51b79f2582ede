#include "engine/noise.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/log.h"

namespace {

class Noise : public ::testing::Test {
 protected:
  void SetUp() override { NoiseInit(); }
  void TearDown() override { NoiseExit(); }
};

// Golden values printed by tests/engine/noise_reference.py, an independent Python model of the
// algorithm that rounds every float step to binary32. They must match to the bit: the
// generators compare noise against thresholds, so one differing bit can move a forest.
struct Golden2 {
  float x, y, simplex, octaves;
};
const Golden2 kGolden2[] = {
    {0.0f, 0.0f, 0.0f, 0.0f},
    {0.5f, 0.25f, -0.647148609f, -0.412279338f},
    {1.3f, -2.7f, -0.420419484f, -0.465075463f},
    {-7.25f, 3.5f, 0.679806113f, 0.0370598808f},
    {12.34f, 56.78f, -0.373119473f, -0.0976361111f},
    {0.3f, 0.3f, -0.498942941f, -0.237447128f},
    {-999999.688f, -999999.25f, 0.372110456f, 0.170126483f},
    {-1000000.0f, 123.5f, -0.379042536f, -0.151663229f},
};

struct Golden3 {
  float x, y, z, simplex, octaves;
};
const Golden3 kGolden3[] = {
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.1f, 0.2f, 0.3f, 0.635890365f, 0.476274222f},
    {-1.5f, 2.25f, 0.75f, 0.434590667f, 0.189097255f},
    {0.3f, 0.3f, 0.3f, 0.907174051f, 0.422857463f},
    {3.7f, -8.1f, 5.5f, 0.576685667f, 0.325609595f},
    {0.577f, -0.577f, 0.577f, -0.809817612f, -0.602937698f},
    {-999999.688f, 0.4f, -999999.25f, -0.173240229f, 0.0302299857f},
    {-1000000.0f, -999998.5f, 17.125f, -0.0175881609f, -0.079246603f},
    // Offsets that tie two by two: the comparisons decide which corners are taken.
    {-2.5f, -2.5f, -1.875f, -0.671185911f, -0.36759901f},
    {-1.875f, -2.5f, -2.5f, 0.710741222f, 0.302147388f},
    {-2.5f, -1.75f, -2.5f, -0.890465915f, -0.431946248f},
    {-2.5f, -2.0f, -2.5f, -0.61781311f, -0.575675249f},
};

TEST_F(Noise, MatchesTheReferenceToTheBit) {
  for (const Golden2& g : kGolden2) {
    EXPECT_EQ(NoiseSimplex2(g.x, g.y), g.simplex) << g.x << ", " << g.y;
    EXPECT_EQ(NoiseOctaves2(g.x, g.y), g.octaves) << g.x << ", " << g.y;
  }
  for (const Golden3& g : kGolden3) {
    EXPECT_EQ(NoiseSimplex3(g.x, g.y, g.z), g.simplex) << g.x << ", " << g.y << ", " << g.z;
    EXPECT_EQ(NoiseOctaves3(g.x, g.y, g.z), g.octaves) << g.x << ", " << g.y << ", " << g.z;
  }
}

// A wrong corner choice or gradient index shows as a jump between neighbouring samples, and a
// wrong scale as values outside -1 .. 1. The sweep crosses many cells, negative ones included.
TEST_F(Noise, IsBoundedAndContinuous) {
  const float step = 0.0625f, nudge = 1.0f / 1024;
  float lo = 0, hi = 0;
  for (float a = -20.0f; a < 20.0f; a += step) {
    for (float b = -3.0f; b < 3.0f; b += step * 3) {
      float n2 = NoiseSimplex2(a, b);
      float n3 = NoiseSimplex3(b, a, 0.37f * a - b);
      lo = fminf(lo, fminf(n2, n3));
      hi = fmaxf(hi, fmaxf(n2, n3));
      ASSERT_NEAR(NoiseSimplex2(a + nudge, b), n2, 0.05f) << a << ", " << b;
      ASSERT_NEAR(NoiseSimplex2(a, b + nudge), n2, 0.05f) << a << ", " << b;
      ASSERT_NEAR(NoiseSimplex3(b, a + nudge, 0.37f * a - b), n3, 0.05f) << a << ", " << b;
      ASSERT_NEAR(NoiseSimplex3(b, a, 0.37f * a - b + nudge), n3, 0.05f) << a << ", " << b;
    }
  }
  EXPECT_GE(lo, -1.0f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_LT(lo, -0.6f);  // the field really varies
  EXPECT_GT(hi, 0.6f);
}

TEST_F(Noise, ReinitialisingKeepsTheFieldAndExitIsIdempotent) {
  float before = NoiseOctaves3(0.25f, -1.5f, 2.0f);
  NoiseInit();  // every World construction does this while the tables exist
  EXPECT_EQ(NoiseOctaves3(0.25f, -1.5f, 2.0f), before);
  NoiseExit();
  NoiseExit();
  NoiseInit();
  EXPECT_EQ(NoiseOctaves3(0.25f, -1.5f, 2.0f), before);
}

TEST(NoiseWithoutTables, ReportsAndReturnsZero) {
  NoiseExit();
  int reports = 0;
  static int* counter;
  counter = &reports;
  AssertHookFn saved = assertHook;
  assertHook = [](const char*, const char*, int) { ++*counter; };
  EXPECT_EQ(NoiseSimplex2(0.5f, 0.25f), 0.0f);
  EXPECT_EQ(NoiseSimplex3(0.1f, 0.2f, 0.3f), 0.0f);
  assertHook = saved;
  EXPECT_EQ(reports, 2);
}

}  // namespace
