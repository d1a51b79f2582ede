#include "tools/gen_sounds.h"

#include "engine/log.h"
#include "tools/genfile.h"
#include "tools/wavwrite.h"

#include <algorithm>
#include <cmath>

const char* const c_soundNames[c_soundCount] = {
    "townthemeraw", "diesel", "rocket", "destroy", "globeswitch", "newtrack",
    "brake0",       "brake1", "routeset", "tick", "ting", "confirm"};

// Every sound is built in floats at c_soundRate (mono unless said), then scaled to its peak
// and written as 16-bit samples. Noise comes from fixed seeds, so every run gives the same
// bytes.
namespace {

constexpr double c_twoPi = 6.283185307179586;
using Wave = std::vector<float>;

struct Noise {
  uint32_t state;
  float Next() {  // -1 .. 1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return float(state) / 2147483648.0f - 1.0f;
  }
};

// One-pole filter; cutoff in Hz may change from sample to sample.
struct OnePole {
  float y = 0;
  float LowPass(float x, double cutoff) {
    float a = float(1.0 - std::exp(-c_twoPi * cutoff / c_soundRate));
    y += a * (x - y);
    return y;
  }
  float HighPass(float x, double cutoff) { return x - LowPass(x, cutoff); }
};

int Samples(double seconds) { return int(seconds * c_soundRate + 0.5); }
double Seconds(int i) { return double(i) / c_soundRate; }

// Frequency of a MIDI note (69 = A 440 Hz).
double NoteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A struck tone: partials (ratio to the fundamental, level, decay time in seconds) under a
// short attack, added into w from sample `at` on; the tail wraps when wrap is set (loops).
struct Partial {
  double ratio, level, decay;
};

void AddStruck(Wave* w, int channels, int channel, int at, double hz, double gain,
               const Partial* partials, int count, double length, bool wrap) {
  int n = Samples(length);
  int frames = int(w->size()) / channels;
  for (int i = 0; i < n; i++) {
    int f = at + i;
    if (wrap) f %= frames;
    if (f >= frames) break;
    double t = Seconds(i);
    double attack = t < 0.004 ? t / 0.004 : 1.0;
    double release = double(n - i) / Samples(0.02);
    double env = gain * attack * (release < 1.0 ? release : 1.0);
    double v = 0;
    for (int p = 0; p < count; p++)
      v += partials[p].level * std::exp(-t / partials[p].decay) *
           std::sin(c_twoPi * hz * partials[p].ratio * t);
    (*w)[size_t(f) * channels + channel] += float(env * v);
  }
}

// A held tone for the chords: slow swell and fade, the fundamental with a soft octave,
// added round the loop (the tail wraps).
void AddPad(Wave* w, int channels, int channel, int at, double hz, double gain, double length) {
  int n = Samples(length), frames = int(w->size()) / channels, edge = Samples(0.35);
  for (int i = 0; i < n; i++) {
    double env = gain * std::min(1.0, double(i) / edge) * std::min(1.0, double(n - i) / edge);
    double t = Seconds(i);
    double v = std::sin(c_twoPi * hz * t) + 0.3 * std::sin(c_twoPi * 2 * hz * t);
    (*w)[size_t((at + i) % frames) * channels + channel] += float(env * v);
  }
}

// Gentle ends for one-shot sounds: a 2 ms rise and a 15 ms fall to exactly zero.
void FadeEnds(Wave* w) {
  int n = int(w->size()), in = Samples(0.002), out = Samples(0.015);
  for (int i = 0; i < in && i < n; i++) (*w)[i] *= float(i) / in;
  for (int i = 0; i < out && i < n; i++) (*w)[n - 1 - i] *= float(i) / out;
}

// Turns a loop so it starts at the upward zero crossing of channel 0 that lies closest to
// the start; the content is periodic, so the seam stays where the signal is continuous.
void LoopStartAtZero(Wave* w, int channels) {
  int frames = int(w->size()) / channels;
  int best = 0;
  float bestLevel = 2.0f;
  for (int f = 1; f < frames / 4; f++) {
    float a = (*w)[size_t(f - 1) * channels], b = (*w)[size_t(f) * channels];
    float level = std::fabs(b);
    if (a < 0 && b >= 0 && level < bestLevel) {
      best = f;
      bestLevel = level;
      if (level < 1e-4f) break;
    }
  }
  Wave turned(w->size());
  for (int f = 0; f < frames; f++)
    for (int c = 0; c < channels; c++)
      turned[size_t(f) * channels + c] = (*w)[size_t((f + best) % frames) * channels + c];
  w->swap(turned);
}

GenSound Finish(const Wave& w, int channels, float peak) {
  float most = 0;
  for (float v : w) most = std::fabs(v) > most ? std::fabs(v) : most;
  float scale = most > 0 ? peak * 32767.0f / most : 0.0f;
  GenSound s;
  s.channels = channels;
  s.samples.reserve(w.size());
  for (float v : w) s.samples.push_back(int16_t(std::lround(v * scale)));
  return s;
}

// A short tune of eight bars in C major at 100 beats a minute: plucked bass, held chords,
// an arpeggio on them, a soft lead and a shaker. Rendered round a circle, so notes that ring past
// the end sound at the start and the loop has no seam.
GenSound TownTheme() {
  const int beat = Samples(0.6), bars = 8, frames = bars * 4 * beat;
  Wave w(size_t(frames) * 2, 0.0f);
  static const int chords[bars][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62},
                                      {60, 64, 67}, {52, 55, 59}, {53, 57, 60}, {55, 59, 62}};
  static const Partial bass[] = {{1, 1.0, 0.5}, {2, 0.35, 0.25}, {3, 0.1, 0.12}};
  static const Partial mallet[] = {{1, 1.0, 0.35}, {4, 0.18, 0.05}, {10, 0.04, 0.01}};
  static const Partial lead[] = {{1, 1.0, 0.9}, {2, 0.2, 0.5}, {3, 0.12, 0.3}};
  // Lead notes as (MIDI note, length in eighths), bar after bar.
  static const int melody[][2] = {
      {76, 2}, {79, 2}, {84, 2}, {79, 2}, {81, 3}, {79, 1}, {76, 4}, {77, 2}, {81, 2},
      {84, 2}, {81, 2}, {79, 4}, {74, 2}, {71, 2}, {72, 2}, {76, 2}, {79, 3}, {76, 1},
      {71, 2}, {76, 2}, {79, 4}, {81, 2}, {77, 2}, {72, 2}, {77, 2}, {74, 2}, {79, 2},
      {71, 4}};
  for (int bar = 0; bar < bars; bar++) {
    int at = bar * 4 * beat;
    for (int b : {0, 2}) {
      // The chord's root two octaves down, or one where that would sink below C2.
      int root = chords[bar][0] - (chords[bar][0] - 24 < 36 ? 12 : 24) + (b == 2 ? 7 : 0);
      for (int c = 0; c < 2; c++)
        AddStruck(&w, 2, c, at + b * beat, NoteHz(root), 0.55, bass, 3, 1.2, true);
    }
    // The chord held under the bar, a little sharp on the right and flat on the left.
    for (int k = 0; k < 3; k++) {
      double hz = NoteHz(chords[bar][k]);
      AddPad(&w, 2, 0, at, hz * 0.998, 0.045, 4 * 0.6 + 0.35);
      AddPad(&w, 2, 1, at, hz * 1.002, 0.045, 4 * 0.6 + 0.35);
    }
    for (int e = 0; e < 8; e++) {
      static const int pattern[8] = {0, 1, 2, 1, 0, 1, 2, 1};
      int note = chords[bar][pattern[e]] + (e == 6 ? 12 : 0);
      AddStruck(&w, 2, 0, at + e * beat / 2, NoteHz(note), 0.10, mallet, 3, 0.6, true);
      AddStruck(&w, 2, 1, at + e * beat / 2, NoteHz(note), 0.20, mallet, 3, 0.6, true);
    }
  }
  int at = 0;
  for (const auto& m : melody) {
    double length = m[1] * 0.3;
    AddStruck(&w, 2, 0, at, NoteHz(m[0]), 0.30, lead, 3, length + 0.4, true);
    AddStruck(&w, 2, 1, at, NoteHz(m[0]), 0.18, lead, 3, length + 0.4, true);
    at += m[1] * beat / 2;
  }
  Noise noise{0x7A11CE5u};
  for (int e = 0; e < bars * 8; e++) {
    OnePole hp;
    int start = e * beat / 2 + beat / 4;
    for (int i = 0; i < Samples(0.05); i++) {
      float v = hp.HighPass(noise.Next(), 6000) * float(std::exp(-Seconds(i) / 0.012)) * 0.05f;
      size_t f = size_t((start + i) % frames) * 2;
      w[f] += v * 0.7f;
      w[f + 1] += v;
    }
  }
  LoopStartAtZero(&w, 2);
  return Finish(w, 2, 0.7f);
}

// A low diesel drone: firing pulses at 32 Hz with their harmonics, a slow 4 Hz throb and
// filtered rumble. Every part repeats within the two seconds, so the loop is seamless.
GenSound Diesel() {
  const int frames = Samples(2.0);
  Wave w(frames, 0.0f);
  Noise noise{0xD1E5E1u};
  Wave raw(frames), rumble(frames);
  for (float& v : raw) v = noise.Next();
  OnePole lp;
  for (int pass = 0; pass < 2; pass++)  // the first lap only settles the filter round the loop
    for (int i = 0; i < frames; i++) rumble[i] = lp.LowPass(raw[i], 120);
  for (int i = 0; i < frames; i++) {
    double t = Seconds(i), v = 0;
    for (int k = 1; k <= 10; k++)
      v += std::sin(c_twoPi * 32.0 * k * t + 0.3 * k) / std::pow(double(k), 1.1);
    double throb = 0.8 + 0.2 * std::sin(c_twoPi * 4.0 * t);
    w[i] = float(v * throb) + 2.5f * rumble[i];
  }
  LoopStartAtZero(&w, 1);
  return Finish(w, 1, 0.7f);
}

// A rocket lifting off: a roar whose brightness and loudness rise over three seconds
// above a rumble that climbs in pitch.
GenSound Rocket() {
  const int n = Samples(3.0);
  Wave w(n);
  Noise noise{0x20C4E7u};
  OnePole body, air1, air2;
  double phase = 0;
  for (int i = 0; i < n; i++) {
    double t = Seconds(i), rise = t / 3.0;
    double env = (t < 0.4 ? t / 0.4 : 1.0) * (0.5 + 0.5 * rise) * (t > 2.6 ? (3.0 - t) / 0.4 : 1.0);
    phase += c_twoPi * (45.0 + 40.0 * rise) / c_soundRate;
    double cutoff = 250 + 1250 * rise * rise;
    float roar = air2.LowPass(air1.LowPass(noise.Next(), cutoff), cutoff);
    float low = body.LowPass(noise.Next(), 90);
    w[i] = float(env * (3.0 * roar + 4.0 * low + 0.25 * std::sin(phase)));
  }
  FadeEnds(&w);
  return Finish(w, 1, 0.8f);
}

// Track torn up: a dull thump under a cluster of short gritty bursts.
GenSound Destroy() {
  const int n = Samples(0.6);
  Wave w(n, 0.0f);
  Noise noise{0xDE57u};
  for (int i = 0; i < n; i++) {
    double t = Seconds(i);
    w[i] = float(0.6 * std::exp(-t / 0.08) * std::sin(c_twoPi * (40 + 40 * std::exp(-t / 0.05)) * t));
  }
  for (int g = 0; g < 9; g++) {
    int start = Samples(0.28 * g / 9.0) + int((noise.Next() + 1) * Samples(0.01));
    double bright = 900 + 2500 * (noise.Next() + 1) / 2;
    OnePole lp;
    for (int i = 0; start + i < n && i < Samples(0.09); i++) {
      float env = float(std::exp(-Seconds(i) / 0.025)) * (1.0f - 0.07f * g);
      w[start + i] += 0.5f * env * lp.LowPass(noise.Next(), bright);
    }
  }
  FadeEnds(&w);
  return Finish(w, 1, 0.8f);
}

// Switching worlds: a soft whoosh that sweeps up and down under a rising glide.
GenSound GlobeSwitch() {
  const int n = Samples(0.7);
  Wave w(n);
  Noise noise{0x610BEu};
  OnePole lo1, lo2, hi;
  double phase = 0;
  for (int i = 0; i < n; i++) {
    double u = double(i) / n, swell = std::sin(3.14159265 * u);
    double centre = 400 + 1800 * swell;
    float band = hi.HighPass(lo2.LowPass(lo1.LowPass(noise.Next(), centre * 1.5), centre * 1.5),
                             centre * 0.6);
    phase += c_twoPi * (440 + 440 * u) / c_soundRate;
    w[i] = float(swell * swell * (1.6 * band + 0.12 * std::sin(phase)));
  }
  FadeEnds(&w);
  return Finish(w, 1, 0.7f);
}

// One metallic clack: a knock and three ringing partials over a noise edge.
void AddClack(Wave* w, int at, double gain, uint32_t seed) {
  static const Partial ring[] = {{1, 0.5, 0.04}, {1.61, 0.35, 0.03}, {2.28, 0.25, 0.02}};
  static const Partial knock[] = {{1, 1.0, 0.035}};
  AddStruck(w, 1, 0, at, 1700, gain, ring, 3, 0.12, false);
  AddStruck(w, 1, 0, at, 170, gain, knock, 1, 0.1, false);
  Noise noise{seed};
  for (int i = 0; i < Samples(0.006) && at + i < int(w->size()); i++)
    (*w)[at + i] += float(gain * 0.6 * (1.0 - Seconds(i) / 0.006)) * noise.Next();
}

GenSound NewTrack() {
  Wave w(Samples(0.25), 0.0f);
  AddClack(&w, 0, 1.0, 0x7AC1u);
  AddClack(&w, Samples(0.085), 0.7, 0x7AC2u);
  FadeEnds(&w);
  return Finish(w, 1, 0.75f);
}

// A train braking: a released hiss of air under a soft wavering squeal.
GenSound Brake(double squealHz, double seconds, uint32_t seed) {
  const int n = Samples(seconds);
  Wave w(n);
  Noise noise{seed};
  OnePole hp, lp1, lp2;
  double phase = 0;
  for (int i = 0; i < n; i++) {
    double t = Seconds(i), u = t / seconds;
    double hiss = (t < 0.05 ? t / 0.05 : 1.0) * std::exp(-t / (0.35 * seconds));
    double squeal = std::sin(3.14159265 * u) * std::sin(3.14159265 * u);
    phase += c_twoPi * squealHz * (1.0 + 0.012 * std::sin(c_twoPi * 5.5 * t)) / c_soundRate;
    float air = lp2.LowPass(lp1.LowPass(hp.HighPass(noise.Next(), 1200), 4500), 4500);
    w[i] = float(hiss * 1.5 * air + 0.22 * squeal * (std::sin(phase) + 0.2 * std::sin(2 * phase)));
  }
  FadeEnds(&w);
  return Finish(w, 1, 0.7f);
}

// A route stop set: two bright mallet notes a fifth apart.
GenSound RouteSet() {
  static const Partial mallet[] = {{1, 1.0, 0.18}, {3.0, 0.15, 0.04}, {4.0, 0.1, 0.03}};
  Wave w(Samples(0.5), 0.0f);
  AddStruck(&w, 1, 0, 0, NoteHz(84), 0.8, mallet, 3, 0.35, false);
  AddStruck(&w, 1, 0, Samples(0.11), NoteHz(91), 1.0, mallet, 3, 0.38, false);
  FadeEnds(&w);
  return Finish(w, 1, 0.7f);
}

GenSound Tick() {
  static const Partial tick[] = {{1, 1.0, 0.004}, {1.5, 0.4, 0.003}};
  Wave w(Samples(0.04), 0.0f);
  AddStruck(&w, 1, 0, 0, 2800, 1.0, tick, 2, 0.04, false);
  FadeEnds(&w);
  return Finish(w, 1, 0.6f);
}

// A small bell: inharmonic partials, the high ones dying first.
GenSound Ting() {
  static const Partial bell[] = {{1, 1.0, 0.9}, {2.0, 0.5, 0.6}, {2.76, 0.4, 0.35},
                                 {5.4, 0.25, 0.15}, {8.93, 0.12, 0.07}};
  Wave w(Samples(1.6), 0.0f);
  AddStruck(&w, 1, 0, 0, 1318.5, 1.0, bell, 5, 1.6, false);
  FadeEnds(&w);
  return Finish(w, 1, 0.7f);
}

// A button press: a short rounded blip that slides up.
GenSound Confirm() {
  const int n = Samples(0.12);
  Wave w(n);
  double phase = 0;
  for (int i = 0; i < n; i++) {
    double t = Seconds(i), glide = t < 0.05 ? t / 0.05 : 1.0;
    phase += c_twoPi * (660 + 330 * glide) / c_soundRate;
    double env = (t < 0.005 ? t / 0.005 : 1.0) * std::exp(-t / 0.04);
    w[i] = float(env * (std::sin(phase) + 0.2 * std::sin(2 * phase)));
  }
  FadeEnds(&w);
  return Finish(w, 1, 0.6f);
}

}  // namespace

GenSound GenSoundMake(int index) {
  switch (index) {
    case 0: return TownTheme();
    case 1: return Diesel();
    case 2: return Rocket();
    case 3: return Destroy();
    case 4: return GlobeSwitch();
    case 5: return NewTrack();
    case 6: return Brake(1900, 1.2, 0xB4A0u);
    case 7: return Brake(2250, 1.0, 0xB4A1u);
    case 8: return RouteSet();
    case 9: return Tick();
    case 10: return Ting();
    case 11: return Confirm();
    default: return GenSound();
  }
}

bool GenSounds(const std::string& outDir) {
  std::string dir = outDir + "/sounds";
  if (!GenMakeDir(dir)) return false;
  for (int i = 0; i < c_soundCount; i++) {
    GenSound s = GenSoundMake(i);
    if (!GenWriteFile(dir + "/" + c_soundNames[i] + ".wav", WavWrite(s.channels, c_soundRate, s.samples)))
      return false;
  }
  LOGI("Wrote %d sounds to %s", c_soundCount, dir.c_str());
  return true;
}
