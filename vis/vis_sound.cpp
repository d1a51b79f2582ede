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

void Vis::SoundPlay(const char*, float, Vec3) {}

void Vis::MusicPlay(const char*) {}

void Vis::MusicStop() {}

void Vis::MusicUpdateVolume() {}

void Vis::SoundSetWarp(float) {}

void Vis::SoundRocket(Vec3, Vec3, float) {}

void Vis::SoundSetListener(Vec3 position, Vec3 forward, Vec3 up) {
  AudioSetListener(position, forward, up);
}

// The engines of the shown world's trains, in solar-system coordinates.
void Vis::SoundEngines(SolarSystem* ss) {
  const World* w = ss ? ss->GetWorld(m_shownGlobe) : nullptr;
  if (!w) return;
  Vec3 positions[c_audioMaxEngines], velocities[c_audioMaxEngines];
  int32_t n = 0;
  Vec3 origin = w->m_trf.GetTranslation();
  for (int32_t t = 0; t < w->m_trains.m_cnt && n < c_audioMaxEngines; t++, n++) {
    positions[n] = origin + w->m_trains.GetPosition(t);
    velocities[n] = w->m_trains.GetVelocity(t);
  }
  AudioEnginesUpdate(n, positions, velocities, m_warp);
}
