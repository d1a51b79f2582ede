/*
 * Checks the audio layer by calling it and then asking OpenAL what state its sources, listener and
 * buffers ended up in. The fixture starts audio before a test and shuts it down afterwards, while
 * LogCapture collects the assertions and log lines that misuse should cause. The tests cover
 * numbered channels, the engine sounds, of which the five nearest play, and the loading of sample
 * data. The last test leaves the fixture out, because it needs a start that fails.
 */
#include "engine/audio.h"

#include "tests/engine/log_capture.h"
#include "tests/engine/wav_bytes.h"

#include <gtest/gtest.h>

#include <AL/al.h>

#include <cstdlib>
#include <set>
#include <vector>

namespace {

// Runs on OpenAL Soft's null back end (ALSOFT_DRIVERS=null): real sources, no speakers.
class Audio : public ::testing::Test {
 protected:
  // As a member it is built before SetUp and destroyed after TearDown, so its hooks are in place
  // during both AudioInit and AudioExit.
  LogCapture log;
  void SetUp() override {
    // The final 0 keeps a value already set in the environment, so a run can choose another driver
    // from outside.
    setenv("ALSOFT_DRIVERS", "null", 0);
    ASSERT_TRUE(AudioInit(nullptr, 0.16f));
  }
  void TearDown() override { AudioExit(); }

  // A second of a looping 16-bit mono tone, so a playing source stays playing.
  static int ToneBuffer() {
    std::vector<int16_t> samples(8000);
    // A sawtooth with a period of 40 samples, 200 Hz at this rate, running from -16000 to 15200
    // and so staying within 16 bits.
    for (size_t i = 0; i < samples.size(); i++) samples[i] = int16_t((i % 40) * 800 - 16000);
    int buffer = AudioBufferCreate();
    AudioBufferFill(buffer, 1, 16, 8000, int(samples.size() * 2), samples.data());
    return buffer;
  }
  static ALint SourceInt(ALuint source, ALenum what) {
    // If the query fails, v keeps this unlikely value and the caller's comparison fails instead of
    // passing on a leftover 0.
    ALint v = -12345;
    alGetSourcei(source, what, &v);
    return v;
  }
  static float SourceFloat(ALuint source, ALenum what) {
    float v = -12345.0f;
    alGetSourcef(source, what, &v);
    return v;
  }
};

TEST_F(Audio, PlaySetsTheSourceAndStopDetachesTheBuffer) {
  int buffer = ToneBuffer();
  ASSERT_GT(buffer, 0);
  AudioPlay(5, buffer, 2.0f, 1.7f, false, true);
  ALuint s = AudioChannelSource(5);
  EXPECT_TRUE(AudioIsPlaying(5));
  EXPECT_EQ(SourceInt(s, AL_SOURCE_STATE), AL_PLAYING);
  // The reference distance is the 0.16 that SetUp gave to AudioInit, not an argument of AudioPlay.
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_REFERENCE_DISTANCE), 0.16f);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_MAX_DISTANCE), 12.0f);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_ROLLOFF_FACTOR), 1.7f);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_GAIN), 2.0f);  // as given, not cubed
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_MAX_GAIN), 3.0f);
  EXPECT_EQ(SourceInt(s, AL_LOOPING), AL_TRUE);
  EXPECT_EQ(SourceInt(s, AL_SOURCE_RELATIVE), AL_FALSE);
  EXPECT_EQ(SourceInt(s, AL_BUFFER), buffer);

  AudioPlay(5, -1, 1.0f, 1.0f, true, true);  // -1 keeps the buffer
  EXPECT_EQ(SourceInt(s, AL_BUFFER), buffer);
  EXPECT_EQ(SourceInt(s, AL_SOURCE_RELATIVE), AL_TRUE);

  AudioStop(5);
  EXPECT_FALSE(AudioIsPlaying(5));
  // Detaching matters because OpenAL refuses to delete a buffer that is still attached to a
  // source.
  EXPECT_EQ(SourceInt(s, AL_BUFFER), 0);
  EXPECT_TRUE(log.asserts.empty());
}

TEST_F(Audio, VolumesAreCubedAndFastForwardRaisesOnlyTheMusic) {
  AudioSetGain(3, 0.5f);
  // 0.5 cubed is 0.125. AudioPlay, by contrast, sets its gain uncubed.
  EXPECT_FLOAT_EQ(SourceFloat(AudioChannelSource(3), AL_GAIN), 0.125f);
  AudioSetListenerGain(1.0f);
  float gain = 0;
  alGetListenerf(AL_GAIN, &gain);
  EXPECT_FLOAT_EQ(gain, 1.0f);
  AudioSetListenerGain(0.5f);
  alGetListenerf(AL_GAIN, &gain);
  EXPECT_FLOAT_EQ(gain, 0.125f);

  struct Case {
    float pitch;
    int n;
    float below33, at33;
  };
  // The order of the cases matters. The second argument of AudioSetPitch is the number of channels
  // it sets: with 33 it stops before channel 33, which therefore still has the 0.5 of the case
  // before. With 34, a pitch of 2 becomes 3 on channel 33, while 0.5 is passed on unchanged.
  const Case cases[] = {{2.0f, 34, 2.0f, 3.0f}, {0.5f, 34, 0.5f, 0.5f}, {2.0f, 33, 2.0f, 0.5f}};
  for (const Case& c : cases) {
    AudioSetPitch(c.pitch, c.n);
    for (int ch = 0; ch < 33; ch++)
      EXPECT_FLOAT_EQ(SourceFloat(AudioChannelSource(ch), AL_PITCH), c.below33) << c.pitch << " " << ch;
    EXPECT_FLOAT_EQ(SourceFloat(AudioChannelSource(33), AL_PITCH), c.at33) << c.pitch << " " << c.n;
  }
}

TEST_F(Audio, ChannelOutsideTheTableIsReportedAndIgnored) {
  int buffer = ToneBuffer();
  // -1 and 34 lie just outside the valid channels 0 to 33.
  for (int channel : {-1, 34, 1000}) {
    log.Clear();
    AudioPlay(channel, buffer, 1.0f, 1.0f, false, false);
    EXPECT_FALSE(AudioIsPlaying(channel));
    AudioSetPosition(channel, {1, 2, 3});
    AudioStop(channel);
    // Four calls were made with the bad channel, and four reports are expected.
    EXPECT_EQ(log.asserts.size(), 4u) << channel;
  }
}

// Listener at the origin; engine i stands at distance dist[i] along x.
struct EngineCase {
  const char* name;
  std::vector<float> dist;
  // Indices of the engines that must be heard; the others must be silent.
  std::set<int> playing;
  size_t asserts;
};

TEST_F(Audio, OnlyTheFiveNearestEnginesSound) {
  std::vector<float> forty, fortyOne;
  // Engine 0 is farthest at 40 and engine 39 nearest at 1, so the five nearest are the last five,
  // 35 to 39. Simply taking the first five would fail.
  for (int i = 0; i < 40; i++) forty.push_back(float(40 - i));
  fortyOne = forty;
  fortyOne.push_back(0.0f);  // the nearest of all, but beyond the table
  // In the tie case engines 5 and 6 both stand at 5 and compete for the last place, which goes to
  // engine 5. With 41 engines the extra one is reported and left out, though it is nearest, and
  // the others sound as before. The empty case comes last, so it also checks that engines playing
  // from the case before are stopped.
  const EngineCase cases[] = {
      {"7 at 1..7", {1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4}, 0},
      {"3", {3, 2, 1}, {0, 1, 2}, 0},
      {"equal distances: lower index wins", {1, 2, 3, 4, 6, 5, 5}, {0, 1, 2, 3, 5}, 0},
      {"all equal", {2, 2, 2, 2, 2, 2, 2, 2}, {0, 1, 2, 3, 4}, 0},
      {"40, a full table", forty, {35, 36, 37, 38, 39}, 0},
      {"41, one beyond the table", fortyOne, {35, 36, 37, 38, 39}, 1},
      {"none", {}, {}, 0},
  };
  AudioEnginesCreate(ToneBuffer(), 1.7f);
  AudioSetListener({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
  const float factor = 1.2f;
  for (const EngineCase& c : cases) {
    log.Clear();
    std::vector<Vec3> pos, vel(c.dist.size(), Vec3{0, 0, 0});
    for (float d : c.dist) pos.push_back({d, 0, 0});
    AudioEnginesUpdate(int(c.dist.size()), pos.data(), vel.data(), factor);
    EXPECT_EQ(log.asserts.size(), c.asserts) << c.name;
    // Going through the whole table, not just this case's engines, finds sources left playing by
    // an earlier case.
    for (int i = 0; i < c_audioMaxEngines; i++) {
      ALuint s = AudioEngineSource(i);
      bool want = c.playing.count(i) > 0;
      EXPECT_EQ(SourceInt(s, AL_SOURCE_STATE) == AL_PLAYING, want) << c.name << " engine " << i;
      if (!want) continue;
      // These engines stand still, so only the base pitch remains: 0.75 * 1.2 = 0.9. The factor
      // does not touch the gain.
      EXPECT_FLOAT_EQ(SourceFloat(s, AL_PITCH), 0.75f * factor) << c.name << " engine " << i;
      EXPECT_FLOAT_EQ(SourceFloat(s, AL_GAIN), 2.5f) << c.name;
      float x = 0, y = 0, z = 0;
      alGetSource3f(s, AL_POSITION, &x, &y, &z);
      EXPECT_EQ(x, c.dist[i]) << c.name;
    }
  }
}

TEST_F(Audio, MovingEnginesPitchAndGainRiseWithSpeed) {
  AudioEnginesCreate(ToneBuffer(), 1.7f);
  Vec3 pos[1] = {{1, 0, 0}};
  Vec3 vel[1] = {{0, 3, 4}};  // speed 5
  AudioEnginesUpdate(1, pos, vel, 2.0f);
  ALuint s = AudioEngineSource(0);
  // (5 * 0.25 + 0.75) * 2 = 4 for the pitch, and 5 * 0.35 + 2.5 = 4.25 for the gain, again without
  // the factor.
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_PITCH), (5 * 0.25f + 0.75f) * 2.0f);
  EXPECT_FLOAT_EQ(SourceFloat(s, AL_GAIN), 5 * 0.35f + 2.5f);
  EXPECT_EQ(SourceInt(s, AL_LOOPING), AL_TRUE);
  AudioStopAll();
  EXPECT_NE(SourceInt(s, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(Audio, LoadsPlayablePcmAndRefusesTheRest) {
  struct Case {
    const char* name;
    uint32_t tag, channels, bits;
    size_t dataBytes;
    int wantBytes;  // in the buffer; -1: refused
  };
  // A stereo 16-bit frame takes 4 bytes, so 402 bytes hold 100 whole frames and the last 2 bytes
  // are dropped.
  const Case cases[] = {
      {"16-bit stereo", 1, 2, 16, 400, 400},
      {"8-bit mono", 1, 1, 8, 333, 333},
      {"16-bit stereo cut inside a frame", 1, 2, 16, 402, 400},
      {"IMA ADPCM", 17, 1, 4, 256, -1},
      {"24-bit", 1, 2, 24, 600, -1},
      {"6 channels", 1, 6, 16, 1200, -1},
  };
  for (const Case& c : cases) {
    log.Clear();
    // The ADPCM block size is given outright, because 1 * 4 / 8 is 0 in integer arithmetic.
    uint32_t align = c.tag == 17 ? 256 : c.channels * c.bits / 8;
    Bytes file = WavBuild({{"fmt ", FormatBody(c.tag, c.channels, 11025, align, c.bits)},
                           {"data", Bytes(c.dataBytes, 0x40)}});
    int buffer = AudioBufferLoadWav(file.data(), file.size(), "probe");
    if (c.wantBytes < 0) {
      EXPECT_EQ(buffer, -1) << c.name;
      EXPECT_TRUE(log.Saw("Sound probe")) << c.name;
      continue;
    }
    ASSERT_GT(buffer, 0) << c.name;
    ALint size = 0, channels = 0, bits = 0, rate = 0;
    alGetBufferi(ALuint(buffer), AL_SIZE, &size);
    alGetBufferi(ALuint(buffer), AL_CHANNELS, &channels);
    alGetBufferi(ALuint(buffer), AL_BITS, &bits);
    alGetBufferi(ALuint(buffer), AL_FREQUENCY, &rate);
    EXPECT_EQ(size, c.wantBytes) << c.name;
    EXPECT_EQ(channels, int(c.channels)) << c.name;
    EXPECT_EQ(bits, int(c.bits)) << c.name;
    EXPECT_EQ(rate, 11025) << c.name;
    EXPECT_EQ(alGetError(), AL_NO_ERROR) << c.name;
  }
}

TEST_F(Audio, FillRefusesFormatsOpenAlCannotTake) {
  int buffer = AudioBufferCreate();
  uint8_t data[64] = {};
  // 60 bytes are ten whole frames of 6 bytes in both calls, so the format is the only reason to
  // refuse.
  AudioBufferFill(buffer, 3, 16, 8000, 60, data);
  AudioBufferFill(buffer, 2, 24, 8000, 60, data);
  EXPECT_EQ(log.asserts.size(), 2u);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  ALint size = -1;
  alGetBufferi(ALuint(buffer), AL_SIZE, &size);
  EXPECT_EQ(size, 0);
}

// A bogus device name stands for a machine without sound: the game must run on silently.
TEST(AudioWithoutDevice, EveryCallDoesNothing) {
  LogCapture log;
  setenv("ALSOFT_DRIVERS", "null", 0);
  EXPECT_FALSE(AudioInit("no such sound device", 0.16f));
  EXPECT_TRUE(log.Saw("alcOpenDevice(no such sound device) failed"));
  // Without a device there is no buffer, and the -1 is then passed on as a caller would pass it.
  EXPECT_EQ(AudioBufferCreate(), -1);
  AudioBufferFill(-1, 1, 16, 8000, 0, nullptr);
  AudioPlay(0, -1, 1.0f, 1.0f, false, true);
  EXPECT_FALSE(AudioIsPlaying(0));
  EXPECT_FALSE(AudioIsPlaying(33));
  AudioSetPosition(0, {1, 2, 3});
  AudioSetVelocity(0, {1, 2, 3});
  AudioSetGain(0, 1.0f);
  AudioSetPitch(2.0f, 34);
  AudioSetListener({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
  AudioSetListenerGain(1.0f);
  AudioEnginesCreate(-1, 1.7f);
  Vec3 pos[3] = {}, vel[3] = {};
  AudioEnginesUpdate(3, pos, vel, 1.0f);
  AudioStop(0);
  AudioStopAll();
  EXPECT_EQ(AudioChannelSource(0), 0u);
  // Valid channel numbers without a device are no misuse, so nothing may be asserted.
  EXPECT_TRUE(log.asserts.empty());
  // Exit must also cope with a start that failed, and leave a state from which the next AudioInit
  // succeeds.
  AudioExit();
  // And a later start on a real device works.
  EXPECT_TRUE(AudioInit(nullptr, 0.16f));
  AudioExit();
}

}  // namespace
