// The sound front: effects placed in the world or at the listener, the music, the trains'
// engines, the rocket and the listener.
#include <cstdio>
#include <cstdlib>

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/log.h"
#include "sim/solarsys.h"
#include "vis/vis.h"

int32_t Vis::SoundLoad(const char* name) {
  char path[128];
  snprintf(path, sizeof path, "data/sounds/%s.wav", name);
  FileHandle f = FileOpenRead(path, false);
  if (!f) return -1;
  size_t size = FileSize(f);
  void* data = malloc(size ? size : 1);
  size_t got = data ? FileRead(f, data, size) : 0;
  FileClose(f);
  int32_t buffer = (data && got == size) ? AudioBufferLoadWav(data, size, name) : -1;
  free(data);
  return buffer;
}

void Vis::SoundPlay(const char* name, float gain, Vec3 position) {
  if (m_links.soundPlay) m_links.soundPlay(m_links.owner, name, gain, position);
}

void Vis::MusicPlay(const char* name) {
  if (m_links.music) m_links.music(m_links.owner, name);
}

void Vis::MusicStop() {
  if (m_links.music) m_links.music(m_links.owner, nullptr);
}

void Vis::MusicUpdateVolume() {}

void Vis::SoundSetWarp(float) {}

void Vis::SoundRocket(Vec3, Vec3, float) {}

void Vis::SoundSetListener(Vec3 position, Vec3 forward, Vec3 up) {
  AudioSetListener(position, forward, up);
}

// The engines of the shown world's trains, where they are drawn: a scaled world (the moon)
// scales its trains' places and speeds with it.
void Vis::SoundEngines(SolarSystem* ss) {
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
