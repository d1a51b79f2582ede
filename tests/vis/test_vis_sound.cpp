// The sound front on OpenAL Soft's null back end: real sources, no speakers. What a sound
// request did is read back from the channel's OpenAL source.
#include <gtest/gtest.h>

#include <AL/al.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio.h"
#include "engine/files.h"
#include "sim/solarsys.h"
#include "tests/engine/log_capture.h"
#include "vis/overlay.h"
#include "vis/vis.h"

namespace fs = std::filesystem;

namespace {

constexpr int c_rocket = 32, c_music = 33;

struct Source {
  ALuint id;
  explicit Source(int channel) : id(AudioChannelSource(channel)) {}
  float F(ALenum p) const {
    float v = -1.0f;
    alGetSourcef(id, p, &v);
    return v;
  }
  int I(ALenum p) const {
    int v = -1;
    alGetSourcei(id, p, &v);
    return v;
  }
  Vec3 Position() const {
    Vec3 v = {};
    alGetSource3f(id, AL_POSITION, &v.x, &v.y, &v.z);
    return v;
  }
  bool Playing() const { return I(AL_SOURCE_STATE) == AL_PLAYING; }
};

class VisSound : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("ALSOFT_DRIVERS", "null", 0);
    ASSERT_TRUE(AudioInit(nullptr, 0.16f));
  }
  static void TearDownTestSuite() { AudioExit(); }
  void SetUp() override {
    FileSetFolders("/tmp", fs::path(QM_TEST_DATA_DIR).parent_path().c_str());
    vis = std::make_unique<Vis>(1920, 1080, VIS_START_HEADLESS);
    for (int i = 0; i < VIS_SOUND_COUNT; i++) {
      vis->m_soundFXArray[i] = vis->SoundLoad(visSoundNames[i]);
      ASSERT_NE(vis->m_soundFXArray[i], 0) << visSoundNames[i];
    }
    vis->m_shownGlobe = 0;
  }
  void TearDown() override {
    AudioStopAll();
    FileClearUserFolder();
  }
  int Buffer(const char* name) {
    for (int i = 0; i < VIS_SOUND_COUNT; i++)
      if (std::string(visSoundNames[i]) == name) return vis->m_soundFXArray[i];
    return -1;
  }
  static float Cube(float v) { return v * v * v; }

  std::unique_ptr<Vis> vis;
};

TEST_F(VisSound, AnEffectAtTheZeroPointSoundsAtTheListenerAnyOtherInTheWorld) {
  vis->SoundPlay("townthemeraw", 0.4f, Vec3{0, 0, 0});
  vis->SoundPlay("townthemeraw", 0.7f, Vec3{1.0f, 2.0f, 3.0f});
  Source at(0), placed(1);
  EXPECT_TRUE(at.Playing());
  EXPECT_EQ(at.I(AL_SOURCE_RELATIVE), AL_TRUE);
  EXPECT_FLOAT_EQ(at.F(AL_GAIN), 0.4f);
  EXPECT_FLOAT_EQ(at.F(AL_ROLLOFF_FACTOR), 1.7f);
  EXPECT_EQ(at.I(AL_LOOPING), AL_FALSE);
  EXPECT_EQ(at.I(AL_BUFFER), Buffer("townthemeraw"));
  EXPECT_TRUE(placed.Playing());
  EXPECT_EQ(placed.I(AL_SOURCE_RELATIVE), AL_FALSE);
  EXPECT_FLOAT_EQ(placed.F(AL_GAIN), 0.7f);
  Vec3 p = placed.Position();
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.y, 2.0f);
  EXPECT_EQ(p.z, 3.0f);
}

TEST_F(VisSound, EventsOfTheOtherGlobeAndUnknownNamesPlayNothing) {
  LogCapture log;
  EXPECT_TRUE(vis->HandleSimEvent("soundeffect name=townthemeraw gain=1 globe=1 tile=-1", nullptr));
  EXPECT_FALSE(Source(0).Playing());
  vis->SoundPlay("nosuch", 1.0f, Vec3{0, 0, 0});
  EXPECT_TRUE(log.Saw("Failed to play unknown sound 'nosuch'"));
  vis->MusicPlay("nosuch");
  EXPECT_TRUE(log.Saw("Failed to play unknown music 'nosuch'"));
  for (int c = 0; c < c_audioChannelLimit; c++) EXPECT_FALSE(Source(c).Playing()) << c;
  EXPECT_TRUE(vis->HandleSimEvent("soundeffect name=townthemeraw gain=1 globe=0 tile=-1", nullptr));
  EXPECT_TRUE(Source(0).Playing());
}

TEST_F(VisSound, The33rdEffectIsDroppedWithoutAWord) {
  for (int i = 0; i < 32; i++) vis->SoundPlay("townthemeraw", 0.1f, Vec3{0, 0, 0});
  for (int c = 0; c < 32; c++) ASSERT_TRUE(Source(c).Playing()) << c;
  LogCapture log;
  vis->SoundPlay("confirm", 0.1f, Vec3{0, 0, 0});
  EXPECT_TRUE(log.lines.empty());
  EXPECT_FALSE(Source(c_rocket).Playing());
  EXPECT_FALSE(Source(c_music).Playing());
  for (int c = 0; c < 32; c++) EXPECT_EQ(Source(c).I(AL_BUFFER), Buffer("townthemeraw")) << c;
}

TEST_F(VisSound, MusicLoopsAtTheListenerFollowsItsVolumeAndStops) {
  vis->m_overlay->m_musicVolume = 0.5f;
  vis->MusicUpdateVolume();
  vis->MusicPlay("townthemeraw");
  Source music(c_music);
  EXPECT_TRUE(music.Playing());
  EXPECT_EQ(music.I(AL_LOOPING), AL_TRUE);
  EXPECT_EQ(music.I(AL_SOURCE_RELATIVE), AL_TRUE);
  EXPECT_FLOAT_EQ(music.F(AL_GAIN), Cube(0.5f));
  vis->m_overlay->m_musicVolume = 0.8f;
  vis->MusicUpdateVolume();
  EXPECT_FLOAT_EQ(music.F(AL_GAIN), Cube(0.8f));
  vis->MusicStop();
  EXPECT_FALSE(music.Playing());
  EXPECT_EQ(music.I(AL_BUFFER), 0);
}

// Fast forward raises the effects' pitch and, with the music option, the music's to 3.0;
// the music is quieter while fast-forwarding; everything returns to pitch 1 afterwards,
// even when the option was switched off on the way.
TEST_F(VisSound, TheWarpSetsPitchesAndTheMusicGain) {
  vis->m_overlay->m_musicVolume = 0.5f;
  vis->MusicUpdateVolume();
  vis->MusicPlay("townthemeraw");
  vis->SoundPlay("townthemeraw", 1.0f, Vec3{0, 0, 0});
  const struct {
    uint8_t musicFF;
    float warp, effectPitch, musicPitch, musicVolume;
  } steps[] = {
      {0, 2.0f, 2.0f, 1.0f, 0.29f}, {0, 1.0f, 1.0f, 1.0f, 0.5f}, {0, 0.5f, 0.5f, 1.0f, 0.5f},
      {1, 2.0f, 2.0f, 3.0f, 0.29f}, {1, 0.5f, 0.5f, 0.5f, 0.5f}, {1, 2.0f, 2.0f, 3.0f, 0.29f},
      {0, 1.0f, 1.0f, 1.0f, 0.5f},  // the option switched off while fast-forwarding
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "musicff " << int(s.musicFF) << " warp " << s.warp);
    vis->m_overlay->m_musicFF = s.musicFF;
    vis->SoundSetWarp(s.warp);
    EXPECT_FLOAT_EQ(Source(0).F(AL_PITCH), s.effectPitch);
    EXPECT_FLOAT_EQ(Source(c_rocket).F(AL_PITCH), s.effectPitch);
    EXPECT_FLOAT_EQ(Source(c_music).F(AL_PITCH), s.musicPitch);
    EXPECT_NEAR(Source(c_music).F(AL_GAIN), Cube(s.musicVolume), 1e-6f);
    EXPECT_EQ(vis->m_warp, s.warp);
  }
}

TEST_F(VisSound, TheRocketStartsRestartsFollowsAndStops) {
  Source rocket(c_rocket);
  vis->SoundRocket(Vec3{1, 0, 0}, Vec3{0, 1, 0}, 0.0f);
  EXPECT_FALSE(rocket.Playing());
  vis->SoundRocket(Vec3{1, 0, 0}, Vec3{0, 1, 0}, 0.5f);
  EXPECT_TRUE(rocket.Playing());
  EXPECT_EQ(rocket.I(AL_BUFFER), Buffer("rocket"));
  EXPECT_EQ(rocket.I(AL_SOURCE_RELATIVE), AL_FALSE);
  EXPECT_FLOAT_EQ(rocket.F(AL_GAIN), Cube(2.3f * 0.5f));
  vis->SoundRocket(Vec3{2, 0, 0}, Vec3{0, 1, 0}, 0.4f);
  EXPECT_EQ(rocket.Position().x, 2.0f);
  EXPECT_FLOAT_EQ(rocket.F(AL_GAIN), Cube(2.3f * 0.4f));
  AudioStop(c_rocket);  // the sample came to its end
  vis->SoundRocket(Vec3{3, 0, 0}, Vec3{0, 1, 0}, 0.4f);
  EXPECT_TRUE(rocket.Playing());
  EXPECT_EQ(rocket.Position().x, 3.0f);
  vis->SoundRocket(Vec3{3, 0, 0}, Vec3{0, 1, 0}, 0.0f);
  EXPECT_FALSE(rocket.Playing());
}

// A sound that failed to load holds 0: playing it must not replay the channel's last sound.
TEST_F(VisSound, AFailedLoadStoresNoBufferAndPlaysSilence) {
  LogCapture log;
  EXPECT_EQ(vis->SoundLoad("nosuch"), 0);
  EXPECT_TRUE(log.Saw("Cannot open sound file 'data/sounds/nosuch.wav'"));
  vis->SoundPlay("tick", 1.0f, Vec3{0, 0, 0});
  AudioStop(0);
  vis->SoundPlay("townthemeraw", 1.0f, Vec3{0, 0, 0});
  EXPECT_EQ(Source(0).I(AL_BUFFER), Buffer("townthemeraw"));
  alSourceStop(Source(0).id);  // it ended by itself: the buffer stays attached
  vis->m_soundFXArray[9] = vis->SoundLoad("nosuch");  // "tick"
  vis->SoundPlay("tick", 1.0f, Vec3{0, 0, 0});
  EXPECT_EQ(Source(0).I(AL_BUFFER), 0);
}

}  // namespace
