// The sound front on OpenAL Soft's null back end: real sources, no speakers. What a sound
// request did is read back from the channel's OpenAL source. Once, on the wave-file back end,
// what OpenAL mixed is read back from the file it wrote.
#include <gtest/gtest.h>

#include <AL/al.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/packet.h"
#include "engine/wavfile.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "tests/engine/log_capture.h"
#include "tests/sim/world_build.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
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
  TempDir user{"qm-vissound"};
  void SetUp() override {
    ASSERT_TRUE(user);
    FileSetFolders(user.c_str(), fs::path(QM_TEST_DATA_DIR).parent_path().c_str());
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

// The load's line gives the size of the samples a buffer holds, not of the file around them.
TEST_F(VisSound, TheLoadLineGivesTheSampleDataSize) {
  for (const char* name : {"tick", "townthemeraw"}) {
    SCOPED_TRACE(name);
    const fs::path path = fs::path(QM_TEST_DATA_DIR) / "sounds" / (std::string(name) + ".wav");
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    WavFile wav;
    ASSERT_TRUE(wav.Parse(file.data(), file.size()));
    ASSERT_LT(wav.m_dataSize, file.size());
    LogCapture log;
    EXPECT_NE(vis->SoundLoad(name), 0);
    const std::string want = "Loaded " + std::to_string(wav.m_dataSize) +
                             " bytes for data/sounds/" + name + ".wav";
    EXPECT_TRUE(log.Saw(want)) << want;
    EXPECT_FALSE(log.Saw("Loaded " + std::to_string(file.size()) + " bytes"));
  }
}

// What OpenAL's wave writer recorded: 32-bit float frames of interleaved channels.
struct Recording {
  int channels = 0, rate = 0;
  std::vector<float> samples;
};

// The file as the wave writer leaves it on closing: a RIFF WAVE with a "fmt " chunk (extensible
// or plain, float samples) and a "data" chunk.
bool RecordingRead(const std::string& path, Recording* r) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u16 = [&](size_t at) { return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) || memcmp(&bytes[8], "WAVE", 4))
    return false;
  int bits = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = u32(at + 4);
    const size_t body = at + 8, len = std::min<size_t>(size, bytes.size() - body);
    if (!memcmp(&bytes[at], "fmt ", 4) && len >= 16) {
      r->channels = int(u16(body + 2));
      r->rate = int(u32(body + 4));
      bits = int(u16(body + 14));
    } else if (!memcmp(&bytes[at], "data", 4) && bits == 32) {
      r->samples.resize(len / 4);
      memcpy(r->samples.data(), &bytes[body], r->samples.size() * 4);
    }
    at = body + size + (size & 1);
  }
  return r->channels > 0 && r->rate > 0 && !r->samples.empty();
}

// One sound heard in the recording: where it starts (seconds), its peak (dB below full scale)
// and how long it stays within 40 dB of that peak.
struct Burst {
  double start, peakDb, length;
};

// The sounds of a recording: runs of frames that are not silent, apart by 50 ms or more.
std::vector<Burst> RecordingBursts(const Recording& r) {
  std::vector<float> level;  // the loudest channel of each frame
  for (size_t i = 0; i + size_t(r.channels) <= r.samples.size(); i += size_t(r.channels)) {
    float m = 0;
    for (int c = 0; c < r.channels; c++) m = std::max(m, std::fabs(r.samples[i + size_t(c)]));
    level.push_back(m);
  }
  std::vector<Burst> bursts;
  const size_t gap = size_t(r.rate) / 20;
  for (size_t i = 0; i < level.size();) {
    if (level[i] < 1e-6f) {
      i++;
      continue;
    }
    size_t end = i, quiet = 0;
    float peak = 0;
    for (size_t j = i; j < level.size() && quiet < gap; j++) {
      quiet = level[j] < 1e-6f ? quiet + 1 : 0;
      if (level[j] >= 1e-6f) end = j;
      peak = std::max(peak, level[j]);
    }
    size_t first = end, last = i;
    for (size_t j = i; j <= end; j++) {
      if (level[j] >= peak * 0.01f) first = std::min(first, j), last = j;
    }
    bursts.push_back({double(i) / r.rate, 20.0 * std::log10(double(peak)),
                      double(last - first) / r.rate});
    i = end + 1;
  }
  return bursts;
}

// Laying track, the whole way: the simulation takes an "addrails" command and answers with its
// sound event, which the Vis plays. OpenAL writes what it mixes into a wave file (kept in
// test-output/ for a person to listen to), so the sound is known to be heard, not merely
// queued. The back end is chosen when the process first opens OpenAL, so this runs as its own
// test with the wave back end (tests/CMakeLists.txt); elsewhere it skips.
TEST(VisSoundRecorded, LayingTrackIsHeardWholeAndUnclipped) {
  const char* drivers = getenv("ALSOFT_DRIVERS");
  if (!drivers || strcmp(drivers, "wave") != 0) GTEST_SKIP() << "needs ALSOFT_DRIVERS=wave";
  const std::string path =
      (fs::path(QM_TEST_DATA_DIR).parent_path() / "test-output" / "newtrack-mix.wav").string();
  fs::remove(path);
  ASSERT_TRUE(AudioInit(nullptr, 0.16f));
  ASSERT_TRUE(fs::exists(path)) << "OpenAL does not write " << path;

  std::unique_ptr<SolarSystem> ss = WorldBuildNewGame(3, 7);
  ASSERT_NE(ss, nullptr);
  TempDir user("qm-vissound");
  ASSERT_TRUE(user);
  FileSetFolders(user.c_str(), fs::path(QM_TEST_DATA_DIR).parent_path().c_str());
  auto vis = std::make_unique<Vis>(1920, 1080, VIS_START_HEADLESS);
  for (int i = 0; i < VIS_SOUND_COUNT; i++) vis->m_soundFXArray[i] = vis->SoundLoad(visSoundNames[i]);
  const Camera& cam = vis->m_camera;
  vis->SoundSetListener(cam.m_transform.GetTranslation(), cam.m_transform.GetYAxis(),
                        cam.m_transform.GetZAxis());

  // A straight piece across a tile that is no station.
  World& planet = *ss->m_wlds[WORLD_PLANET];
  const Globe& g = planet.m_globe;
  int32_t fr = -1, md = -1, to = -1;
  for (int32_t t = 400; t < g.m_sz && fr < 0; t++) {
    md = g.m_nodes[t].neighbours[0];
    to = g.GetOppositeNeighbour(t, md);
    if (g.IsTile(to) && !(planet.TileAttrib(md) & TA_STATION) && planet.m_rails.Find(t, md, to) < 0)
      fr = t;
  }
  ASSERT_GE(fr, 0);
  Packet events;
  SimSetEventQueue(&events, ss.get());
  char command[128];
  snprintf(command, sizeof command, "addrails globe=0 fr=%d md=%d to=%d", fr, md, to);
  ASSERT_TRUE(SimHandleMessage(&events, command, ss.get()));
  ASSERT_GE(planet.m_rails.Find(fr, md, to), 0);
  bool heard = false;
  while (events.m_readPos < events.m_size) {
    char text[VIS_MESSAGE_BYTES];
    events.Read(text, sizeof text, 0);
    heard = heard || strncmp(text, "soundeffect name=newtrack ", 26) == 0;
    vis->HandleSimEvent(text, ss.get());
  }
  EXPECT_TRUE(heard);
  EXPECT_TRUE(AudioIsPlaying(0));
  EXPECT_TRUE(WaitFor("the 0.25 s sound to play to its end", 20, [] { return !AudioIsPlaying(0); }));
  vis.reset();
  AudioExit();  // the writer completes the file's header on closing
  FileClearUserFolder();

  Recording r;
  ASSERT_TRUE(RecordingRead(path, &r)) << path;
  std::vector<Burst> bursts = RecordingBursts(r);
  ASSERT_EQ(bursts.size(), 1u);
  const Burst& b = bursts[0];
  printf("newtrack recorded: peak %.1f dBFS, %.3f s within 40 dB of it, at %.3f s\n", b.peakDb,
         b.length, b.start);
  // The sample peaks at -2.5 dBFS; the event's gain 0.7 (-3 dB) and the middle of the stereo
  // field (-4.5 dB a side) put it near -10 dBFS: well over the music, and never clipped.
  EXPECT_LT(b.peakDb, -3.0);
  EXPECT_GT(b.peakDb, -15.0);
  EXPECT_NEAR(b.length, 0.2, 0.05) << "the double clack of the sample, whole";
}

}  // namespace
