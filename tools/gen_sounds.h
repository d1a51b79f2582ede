// The twelve sounds of the game, synthesised as 16-bit PCM WAV files in OUTDIR/sounds.
// Everything that plays at a place in the world is mono; the music is stereo. The music
// and the diesel engine are loops: whole periods that start and end at a zero crossing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int c_soundCount = 12;
constexpr int c_soundRate = 44100;
extern const char* const c_soundNames[c_soundCount];  // in the order the game loads them

struct GenSound {
  int channels = 1;
  std::vector<int16_t> samples;  // interleaved when stereo
};

GenSound GenSoundMake(int index);
bool GenSounds(const std::string& outDir);
