#include "tools/gen_sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  uint16_t v;
  memcpy(&v, b.data() + at, 2);
  return v;
}

bool IsMusic(int i) { return std::string(c_soundNames[i]) == "townthemeraw"; }
bool IsLoop(int i) { return IsMusic(i) || std::string(c_soundNames[i]) == "diesel"; }

TEST(GenSounds, BuildHasTwelvePcmFilesMonoExceptTheMusic) {
  for (int i = 0; i < c_soundCount; i++) {
    std::string name = c_soundNames[i];
    std::vector<uint8_t> f = ReadFile(std::string(QM_TEST_DATA_DIR) + "/sounds/" + name + ".wav");
    ASSERT_GE(f.size(), 44u) << name;
    EXPECT_EQ(memcmp(f.data(), "RIFF", 4), 0) << name;
    EXPECT_EQ(U32(f, 4), f.size() - 8) << name;
    EXPECT_EQ(memcmp(f.data() + 8, "WAVEfmt ", 8), 0) << name;
    EXPECT_EQ(U32(f, 16), 16u) << name;
    EXPECT_EQ(U16(f, 20), 1) << name;  // PCM, never ADPCM
    int channels = U16(f, 22);
    EXPECT_EQ(channels, IsMusic(i) ? 2 : 1) << name;
    EXPECT_EQ(U32(f, 24), uint32_t(c_soundRate)) << name;
    EXPECT_EQ(U32(f, 28), uint32_t(c_soundRate * channels * 2)) << name;
    EXPECT_EQ(U16(f, 32), channels * 2) << name;
    EXPECT_EQ(U16(f, 34), 16) << name;
    EXPECT_EQ(memcmp(f.data() + 36, "data", 4), 0) << name;
    uint32_t dataBytes = U32(f, 40);
    EXPECT_EQ(dataBytes % (2 * channels), 0u) << name;
    EXPECT_EQ(dataBytes, f.size() - 44) << name;
  }
}

TEST(GenSounds, LevelsNeitherClipNorVanish) {
  for (int i = 0; i < c_soundCount; i++) {
    GenSound s = GenSoundMake(i);
    ASSERT_FALSE(s.samples.empty()) << c_soundNames[i];
    int peak = 0;
    double energy = 0;
    for (int16_t v : s.samples) {
      peak = std::max(peak, std::abs(int(v)));
      energy += double(v) * v;
    }
    double rms = std::sqrt(energy / double(s.samples.size()));
    EXPECT_LT(peak, 31000) << c_soundNames[i];
    EXPECT_GT(peak, 10000) << c_soundNames[i];
    EXPECT_GT(rms, 1000) << c_soundNames[i];
  }
}

TEST(GenSounds, EffectsStartAndEndInSilence) {
  for (int i = 0; i < c_soundCount; i++) {
    if (IsLoop(i)) continue;
    GenSound s = GenSoundMake(i);
    double seconds = double(s.samples.size()) / c_soundRate;
    EXPECT_LE(seconds, 3.5) << c_soundNames[i];
    EXPECT_EQ(s.samples.front(), 0) << c_soundNames[i];
    EXPECT_EQ(s.samples.back(), 0) << c_soundNames[i];
  }
}

// Across the seam a loop moves no further than it does between neighbouring samples
// inside, and it starts near a zero crossing.
TEST(GenSounds, LoopsJoinWithoutAClick) {
  for (int i = 0; i < c_soundCount; i++) {
    if (!IsLoop(i)) continue;
    GenSound s = GenSoundMake(i);
    size_t frames = s.samples.size() / s.channels;
    EXPECT_GE(double(frames) / c_soundRate, 1.0) << c_soundNames[i];
    for (int c = 0; c < s.channels; c++) {
      auto at = [&](size_t f) { return int(s.samples[f * s.channels + c]); };
      int inner = 0;
      for (size_t f = 1; f < frames; f++) inner = std::max(inner, std::abs(at(f) - at(f - 1)));
      int seam = std::abs(at(0) - at(frames - 1));
      EXPECT_LE(seam, inner) << c_soundNames[i] << " channel " << c;
      EXPECT_LT(seam, 1000) << c_soundNames[i] << " channel " << c;
    }
    EXPECT_LT(std::abs(int(s.samples[0])), 330) << c_soundNames[i];
  }
}

}  // namespace
