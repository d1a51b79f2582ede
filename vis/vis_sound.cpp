// The sound front: effects placed in the world or at the listener, the music, the trains'
// engines, the rocket and the listener.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/log.h"
#include "sim/solarsys.h"
#include "vis/overlay.h"
#include "vis/vis.h"

constexpr float c_rolloff = 1.7f;
constexpr int c_effectChannels = 32;
constexpr int c_rocketChannel = 32;
constexpr int c_musicChannel = 33;
constexpr float c_fastMusicGain = 0.58f;  // the music is quieter while fast-forwarding

// A failed load gives 0, never -1: AudioPlay with -1 would replay the channel's last sound.
int32_t Vis::SoundLoad(const char* name) {
  char path[128];
  snprintf(path, sizeof path, "data/sounds/%s.wav", name);
  FileHandle f = FileOpenRead(path, false);
  if (!f) {
    LOGE("Cannot open sound file '%s'", path);
    return 0;
  }
  size_t size = FileSize(f);
  void* data = malloc(size ? size : 1);
  size_t got = data ? FileRead(f, data, size) : 0;
  FileClose(f);
  uint32_t sampleBytes = 0;
  int32_t buffer =
      (data && got == size) ? AudioBufferLoadWav(data, size, name, &sampleBytes) : -1;
  free(data);
  if (buffer < 0) return 0;
  LOGI("Loaded %d bytes for %s", int32_t(sampleBytes), path);
  return buffer;
}

// The sound's buffer, or -1 when the name is not one of ours.
static int32_t VisSoundIndex(const char* name) {
  for (int32_t i = 0; i < VIS_SOUND_COUNT; i++)
    if (strcmp(visSoundNames[i], name) == 0) return i;
  return -1;
}

void Vis::SoundPlay(const char* name, float gain, Vec3 position) {
  if (m_links.soundPlay) {
    m_links.soundPlay(m_links.owner, name, gain, position);
    return;
  }
  int32_t index = VisSoundIndex(name);
  if (index < 0) {
    LOGE("Failed to play unknown sound '%s'", name);
    return;
  }
  int channel = 0;
  while (channel < c_effectChannels && AudioIsPlaying(channel)) channel++;
  if (channel == c_effectChannels) return;  // all busy: dropped
  bool relative = Dot(position, position) <= 0.0f;
  AudioPlay(channel, m_soundFXArray[index], gain, c_rolloff, relative, false);
  if (!relative) AudioSetPosition(channel, position);
}

void Vis::MusicPlay(const char* name) {
  if (m_links.music) {
    m_links.music(m_links.owner, name);
    return;
  }
  LOGI("MusicPlay()");
  int32_t index = VisSoundIndex(name);
  if (index < 0) {
    LOGE("Failed to play unknown music '%s'", name);
    return;
  }
  AudioPlay(c_musicChannel, m_soundFXArray[index], 1.0f, c_rolloff, true, true);
  AudioSetGain(c_musicChannel, m_musicVolume);
}

void Vis::MusicStop() {
  if (m_links.music) {
    m_links.music(m_links.owner, nullptr);
    return;
  }
  AudioStop(c_musicChannel);
}

void Vis::SoundStopAll() { AudioStopAll(); }

void Vis::MusicUpdateVolume() {
  float volume = m_overlay->m_musicVolume;
  if (volume == m_musicVolume) return;
  m_musicVolume = volume;
  AudioSetGain(c_musicChannel, volume);
}

// The music channel takes the warp only with the music-fast-forward option; without it the
// music still gets the pitch 1 back when fast forward ends.
void Vis::SoundSetWarp(float warp) {
  bool music = m_overlay->m_musicFF || warp == 1.0f;
  AudioSetPitch(warp, music ? c_audioChannelLimit : c_musicChannel);
  AudioSetGain(c_musicChannel, warp > 1.0f ? c_fastMusicGain * m_musicVolume : m_musicVolume);
  m_warp = warp;
}

void Vis::SoundRocket(Vec3 position, Vec3 velocity, float gain) {
  if (gain <= 0.0f) {
    AudioStop(c_rocketChannel);
    return;
  }
  if (!AudioIsPlaying(c_rocketChannel)) {
    int32_t index = VisSoundIndex("rocket");
    if (index < 0) {
      LOGE("Failed to play unknown rocket sound '%s'", "rocket");
      return;
    }
    AudioPlay(c_rocketChannel, m_soundFXArray[index], gain, c_rolloff, false, false);
  }
  if (AudioIsPlaying(c_rocketChannel)) {
    AudioSetPosition(c_rocketChannel, position);
    AudioSetVelocity(c_rocketChannel, velocity);
    AudioSetGain(c_rocketChannel, 2.3f * gain);
  }
}

void Vis::SoundSetListener(Vec3 position, Vec3 forward, Vec3 up) {
  AudioSetListener(position, forward, up);
}

// The engines of the shown world's trains, where they are drawn: a scaled world (the moon)
// scales its trains' places and speeds with it.
void Vis::SoundEngines(const SolarSystem* ss) {
  const World* w = ss ? ss->GetWorld(m_shownGlobe) : nullptr;
  if (!w) return;
  Vec3 positions[c_audioMaxEngines], velocities[c_audioMaxEngines];
  int32_t n = 0;
  Matrix44 turn = w->m_trf;
  turn.SetTranslation(Vec3{0, 0, 0});
  for (int32_t t = 0; t < w->m_trains.m_cnt && n < c_audioMaxEngines; t++, n++) {
    positions[n] = w->m_trf.TransformPoint(w->m_trains.GetPosition(t));
    velocities[n] = turn.TransformPoint(w->m_trains.GetVelocity(t));
  }
  AudioEnginesUpdate(n, positions, velocities, m_warp);
  const Rocketships& rockets = ss->m_rocketships;
  if (rockets.m_cnt > 0)
    SoundRocket(rockets.m_trfs[0].GetTranslation(), Vec3{0, 0, 0}, rockets.m_burn[0]);
}
