#include "engine/rng.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

TEST(Rng, FreshCopiesGiveTheFixedSequence) {
  Rng a, b;
  EXPECT_EQ(a.Next(), 0x56789ABCDF012344ull);
  EXPECT_EQ(a.Next(), 0xF7E3C2551075D089ull);
  EXPECT_EQ(a.Next(), 0x909FCAAB2B48D4BFull);
  for (int i = 0; i < 3; ++i) b.Next();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.Next(), b.Next()) << "draw " << i;
}

TEST(Rng, WorldSeedsWrapTheProductTo32BitsAndSignExtend) {
  // Expected words from an independent 64-bit computation of the wrapped products.
  struct Case {
    int32_t seed;
    uint64_t planet, moon;
  } cases[] = {
      {0, 0x0, 0x0},
      {1, 0x2C3, 0x515},
      {-1, 0xFFFFFFFFFFFFFD3Dull, 0xFFFFFFFFFFFFFAEBull},
      {123456, 0x533D6C0, 0x992CF40},
      {3037000, 0x7FFB0BD8, 0xFFFFFFFFEB8190E8ull},  // only the moon product overflows
      {2147483647, 0x7FFFFD3D, 0x7FFFFAEB},
      {-2147483647 - 1, 0xFFFFFFFF80000000ull, 0xFFFFFFFF80000000ull},
  };
  for (const Case& c : cases) {
    Rng r;
    r.Next();
    r.SeedPlanet(c.seed);
    EXPECT_EQ(r.s0, 0x0123456789ABCDEFull) << c.seed;
    EXPECT_EQ(r.s1, c.planet) << c.seed;
    r.SeedMoon(c.seed);
    EXPECT_EQ(r.s0, 0xFEDCBA9876543210ull) << c.seed;
    EXPECT_EQ(r.s1, c.moon) << c.seed;
  }
  // Reseeding restarts the sequence: the same seed twice gives the same draws.
  Rng a, b;
  a.SeedPlanet(77);
  for (int i = 0; i < 5; ++i) b.Next();
  b.SeedPlanet(77);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.NextBelow(40962), b.NextBelow(40962));
}

// Seed(x, 0) makes the next result exactly x, so each form can be checked at its edges.
TEST(Rng, FormsMapOneResultOntoTheirRanges) {
  struct Case {
    uint64_t result;
    float signed32, signed16, unit;
    int of4;
  } cases[] = {
      {0, -1.0f, -1.0f, 0.0f, 0},
      {0x80000000, 0.0f, -1.0f, 0.5f, 0},
      {0xFFFFFFFF, 1.0f, 1.0f - 0x1p-15f, 1.0f, 3},  // rounds up to the closed end
      {0x123456789ABCDEF1ull, 0x9ABCDEF1 * 0x1p-31f - 1.0f, 0xDEF1 * 0x1p-15f - 1.0f,
       0.5f * (0x9ABCDEF1 * 0x1p-31f - 1.0f) + 0.5f, 1},
      {0xFFFF000000008000ull, -1.0f + 0x8000 * 0x1p-31f, 0.0f,
       0.5f * (-1.0f + 0x8000 * 0x1p-31f) + 0.5f, 0},  // high bits are ignored
  };
  for (const Case& c : cases) {
    Rng r;
    r.Seed(c.result, 0);
    EXPECT_EQ(r.NextSigned(), c.signed32) << std::hex << c.result;
    r.Seed(c.result, 0);
    EXPECT_EQ(r.NextSigned16(), c.signed16) << std::hex << c.result;
    r.Seed(c.result, 0);
    EXPECT_EQ(r.NextUnit(), c.unit) << std::hex << c.result;
    r.Seed(c.result, 0);
    EXPECT_EQ(r.NextOf4(), c.of4) << std::hex << c.result;
    r.Seed(c.result, 0);
    EXPECT_EQ(r.NextBelow(1000), c.result % 1000) << std::hex << c.result;
  }
}

TEST(Rng, BelowZeroIsReportedAndStillAdvances) {
  Rng a, b;
  EXPECT_EQ(a.NextBelow(0), 0u);
  b.Next();
  EXPECT_EQ(a.Next(), b.Next());
}

// The spare of a Gaussian pair lives per thread, so each case runs on a thread of its own.
template <typename Fn>
void OnFreshThread(Fn fn) {
  std::thread t(fn);
  t.join();
}

TEST(RandomGaussian, SecondCallReturnsTheSpareWithoutDrawing) {
  OnFreshThread([] {
    // From the star field's fixed state: u1 = 0.37696272, u2 = 0.31433588 (independently
    // computed), r = sqrt(-2 ln u1) = 1.39686, angle 2 pi u2 = 1.9750307.
    Rng r;
    r.Seed(0x10203040, 0x50607080);
    EXPECT_NEAR(RandomGaussian(r, 0.2f, 0.23f), 0.07363665f, 1e-6f);
    Rng afterPair = r;
    EXPECT_NEAR(RandomGaussian(r, 0.0f, 1.0f), 1.2842784f, 1e-6f);
    EXPECT_EQ(r.s0, afterPair.s0);
    EXPECT_EQ(r.s1, afterPair.s1);
    // The third call draws a new pair.
    RandomGaussian(r, 0.0f, 1.0f);
    afterPair.Next();
    afterPair.Next();
    EXPECT_EQ(r.s0, afterPair.s0);
  });
}

TEST(RandomGaussian, ZeroFirstUniformDrawsThePairAgain) {
  float fromZero = 0, fromNext = 0;
  OnFreshThread([&] {
    Rng r;
    r.Seed(0xABCD00000000ull, 0);  // first result has low 32 bits 0: u1 = 0
    fromZero = RandomGaussian(r, 0.0f, 1.0f);
  });
  OnFreshThread([&] {
    Rng r;
    r.Seed(0xABCD00000000ull, 0);
    r.Next();
    r.Next();
    fromNext = RandomGaussian(r, 0.0f, 1.0f);
  });
  EXPECT_TRUE(std::isfinite(fromZero));
  EXPECT_EQ(fromZero, fromNext);
}

TEST(RandomGaussian, SamplesHaveTheAskedMeanAndDeviation) {
  OnFreshThread([] {
    Rng r;
    const int n = 40000;
    double sum = 0, sumSq = 0;
    for (int i = 0; i < n; ++i) {
      double v = RandomGaussian(r, 3.0f, 0.5f);
      sum += v;
      sumSq += v * v;
    }
    double mean = sum / n;
    double deviation = sqrt(sumSq / n - mean * mean);
    EXPECT_NEAR(mean, 3.0, 0.01);
    EXPECT_NEAR(deviation, 0.5, 0.01);
  });
}

}  // namespace
