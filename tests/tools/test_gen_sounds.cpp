/*
 * Checks the generated sounds at three levels: the bytes of the WAV files in the test data folder,
 * the engine's reader and OpenAL playback of those files, and the raw samples from the generator.
 * The file tests load through SoundFile, while the sample tests call GenSoundMake and never touch
 * the disk. A sound's index in c_soundNames ties the levels together, and IsMusic and IsLoop pick
 * the expectations for it by name. Failures print the sound's name, since each test loops over the
 * whole table.
 */
#include "tools/gen_sounds.h"

#include "engine/audio.h"
#include "engine/wavfile.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/file_text.h"

namespace {

// Copies the bytes because a header field need not be aligned for a direct read. The result is in
// host byte order, which matches WAV fields on a little-endian machine. Nothing checks the range,
// so the caller must ensure that at + 4 is within the data.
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

std::vector<uint8_t> SoundFile(int i) {
  return FileBytes(std::string(QM_TEST_DATA_DIR) + "/sounds/" + c_soundNames[i] + ".wav");
}

// The exact layout our writer promises: one 16-byte "fmt " chunk, then "data" to the end.
TEST(GenSounds, BuildHasTwelvePcmFilesMonoExceptTheMusic) {
  for (int i = 0; i < c_soundCount; i++) {
    std::string name = c_soundNames[i];
    std::vector<uint8_t> f = SoundFile(i);
    // Stops the test here on a short file, because the checks below read fixed offsets up to byte
    // 43.
    ASSERT_GE(f.size(), 44u) << name;
    EXPECT_EQ(memcmp(f.data(), "RIFF", 4), 0) << name;
    // The RIFF size leaves out its own 8 bytes of tag and length.
    EXPECT_EQ(U32(f, 4), f.size() - 8) << name;
    EXPECT_EQ(memcmp(f.data() + 8, "WAVEfmt ", 8), 0) << name;
    EXPECT_EQ(U32(f, 16), 16u) << name;
    EXPECT_EQ(U16(f, 20), 1) << name;  // PCM, never ADPCM
    int channels = U16(f, 22);
    EXPECT_EQ(channels, IsMusic(i) ? 2 : 1) << name;
    EXPECT_EQ(U32(f, 24), uint32_t(c_soundRate)) << name;
    EXPECT_EQ(U32(f, 28), uint32_t(c_soundRate * channels * 2)) << name;
    // Bytes per frame: 2 for a mono effect, 4 for the stereo music.
    EXPECT_EQ(U16(f, 32), channels * 2) << name;
    EXPECT_EQ(U16(f, 34), 16) << name;
    EXPECT_EQ(memcmp(f.data() + 36, "data", 4), 0) << name;
    uint32_t dataBytes = U32(f, 40);
    EXPECT_EQ(dataBytes % (2 * channels), 0u) << name;
    EXPECT_EQ(dataBytes, f.size() - 44) << name;
  }
}

TEST(GenSounds, WavReaderAcceptsEverySoundAsPlayablePcm) {
  for (int i = 0; i < c_soundCount; i++) {
    std::vector<uint8_t> f = SoundFile(i);
    WavFile wav;
    ASSERT_TRUE(wav.Parse(f.data(), f.size())) << c_soundNames[i];
    EXPECT_TRUE(wav.Playable()) << c_soundNames[i];
    EXPECT_EQ(wav.m_encoding, uint32_t(WAV_ENCODING_PCM)) << c_soundNames[i];
    EXPECT_EQ(wav.m_bitsPerSample, 16u) << c_soundNames[i];
    EXPECT_EQ(wav.m_channels, IsMusic(i) ? 2u : 1u) << c_soundNames[i];
    EXPECT_EQ(wav.m_dataOffset + wav.m_dataSize, f.size()) << c_soundNames[i];
  }
}

// Each sound as the game plays it: effects placed in the world on channels 0.., the rocket
// on 32, the music looping on 33 and the diesel on the engine loops.
TEST(GenSounds, AudioEnginePlaysEverySoundOnTheNullDevice) {
  // The final 0 keeps a driver already set in the environment. This must come before AudioInit
  // opens the device.
  setenv("ALSOFT_DRIVERS", "null", 0);
  ASSERT_TRUE(AudioInit(nullptr, 0.16f));
  int buffers[c_soundCount];
  for (int i = 0; i < c_soundCount; i++) {
    std::vector<uint8_t> f = SoundFile(i);
    buffers[i] = AudioBufferLoadWav(f.data(), f.size(), c_soundNames[i]);
    ASSERT_NE(buffers[i], -1) << c_soundNames[i];
    ALint channels = 0, bits = 0, rate = 0;
    alGetBufferi(ALuint(buffers[i]), AL_CHANNELS, &channels);
    alGetBufferi(ALuint(buffers[i]), AL_BITS, &bits);
    alGetBufferi(ALuint(buffers[i]), AL_FREQUENCY, &rate);
    EXPECT_EQ(channels, IsMusic(i) ? 2 : 1) << c_soundNames[i];
    EXPECT_EQ(bits, 16) << c_soundNames[i];
    EXPECT_EQ(rate, c_soundRate) << c_soundNames[i];
  }
  for (int i = 0; i < c_soundCount; i++) {
    std::string name = c_soundNames[i];
    // Effects take their own index as channel, so no sound displaces another while the others are
    // still playing.
    int channel = name == "townthemeraw" ? 33 : name == "rocket" ? 32 : i;
    AudioPlay(channel, buffers[i], 1.0f, 1.7f, channel == 33, IsLoop(i));
    if (channel != 33) AudioSetPosition(channel, Vec3{0.5f, 0.0f, 0.0f});
    EXPECT_TRUE(AudioIsPlaying(channel)) << name;
  }
  // The index is fixed, so this line depends on the order of c_soundNames.
  AudioEnginesCreate(buffers[1], 1.7f);
  Vec3 at = {1, 0, 0}, still = {0, 0, 0};
  AudioEnginesUpdate(1, &at, &still, 1.0f);
  ALint state = 0;
  alGetSourcei(AudioEngineSource(0), AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING);
  // OpenAL holds an error until it is read, so this can also catch one left by an earlier call.
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  AudioStopAll();
  AudioExit();
}

TEST(GenSounds, LevelsNeitherClipNorVanish) {
  for (int i = 0; i < c_soundCount; i++) {
    GenSound s = GenSoundMake(i);
    ASSERT_FALSE(s.samples.empty()) << c_soundNames[i];
    int peak = 0;
    double energy = 0;
    for (int16_t v : s.samples) {
      peak = std::max(peak, std::abs(int(v)));
      // Summed as double because a single square can reach 2^30, and a few of those would overflow
      // an int.
      energy += double(v) * v;
    }
    double rms = std::sqrt(energy / double(s.samples.size()));
    EXPECT_LT(peak, 31000) << c_soundNames[i];
    EXPECT_GT(peak, 10000) << c_soundNames[i];
    // Catches a sound that passes on one spike: a lone 20000 among 10000 otherwise silent samples
    // has an rms of only 200.
    EXPECT_GT(rms, 1000) << c_soundNames[i];
  }
}

TEST(GenSounds, EffectsStartAndEndInSilence) {
  for (int i = 0; i < c_soundCount; i++) {
    if (IsLoop(i)) continue;
    GenSound s = GenSoundMake(i);
    // Samples equal frames here because the stereo music, being a loop, was skipped above.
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
      // Channels are interleaved: frame 10 of channel 1 in a stereo sound is sample 21.
      auto at = [&](size_t f) { return int(s.samples[f * s.channels + c]); };
      int inner = 0;
      for (size_t f = 1; f < frames; f++) inner = std::max(inner, std::abs(at(f) - at(f - 1)));
      // On repeat the last frame is followed by the first, so this is the step heard at the join.
      int seam = std::abs(at(0) - at(frames - 1));
      EXPECT_LE(seam, inner) << c_soundNames[i] << " channel " << c;
      // An absolute limit as well, since a sound with large steps inside would let a large seam
      // pass the check above.
      EXPECT_LT(seam, 1000) << c_soundNames[i] << " channel " << c;
    }
    EXPECT_LT(std::abs(int(s.samples[0])), 330) << c_soundNames[i];
  }
}

}  // namespace
