// Positional sound over OpenAL: one device and context, 34 channel sources for effects,
// the rocket and the music, and 40 looping engine sources of which only the five nearest to
// the listener sound. Main thread only. Without a device (AudioInit failed) every call does
// nothing and AudioIsPlaying is false: the game goes on silent.
#pragma once
#include "engine/matrix44.h"

#include <cstddef>
#include <cstdint>

constexpr int c_audioChannelLimit = 34;  // 0..31 effects, 32 the rocket, 33 the music
constexpr int c_audioMaxEngines = 40;    // one per train
constexpr int c_audioAudibleEngines = 5;

// deviceName null or empty opens the default device. Distances are in world units.
bool AudioInit(const char* deviceName, float referenceDistance);
void AudioExit();
bool AudioAvailable();  // the device, its context and the channels are open

// Buffers live as long as the context; -1 means none.
int AudioBufferCreate();
void AudioBufferFill(int buffer, int channelCount, int channelBits, int rate, int size,
                     const void* data);
// A whole WAV file in memory into a new buffer: PCM, 1 or 2 channels of 8 or 16 bits only.
// -1, with a log line naming the sound, for anything else. dataBytes, when given, receives
// the size of the file's sample data (its "data" chunk, headers not counted).
int AudioBufferLoadWav(const void* file, size_t size, const char* name,
                       uint32_t* dataBytes = nullptr);

// buffer -1 keeps the one attached. gain is taken as it is (AudioSetGain cubes its volume).
void AudioPlay(int channel, int buffer, float gain, float rolloff, bool relative, bool looping);
bool AudioIsPlaying(int channel);
void AudioSetPosition(int channel, Vec3 position);
void AudioSetVelocity(int channel, Vec3 velocity);
void AudioSetGain(int channel, float volume);  // gain = volume^3
void AudioStop(int channel);                   // and detaches its buffer
void AudioStopAll();                           // channels and engines
// Channels 0..n-1 get the pitch, except the music channel, which gets 3.0 for any pitch
// above 1 (fast forward).
void AudioSetPitch(float pitch, int n);
void AudioSetListener(Vec3 position, Vec3 forward, Vec3 up);
void AudioSetListenerGain(float volume);  // master volume; gain = volume^3

// The engine loops, all on one buffer; none plays until AudioEnginesUpdate picks it.
void AudioEnginesCreate(int buffer, float rolloff);
// Engine i (of numeng, at most c_audioMaxEngines) sounds on engine source i when it is one of
// the five nearest to the listener (the lower index wins a tie); pitch and gain rise with speed.
void AudioEnginesUpdate(int numeng, const Vec3* positions, const Vec3* velocities,
                        float pitchFactor);

// The OpenAL source behind a channel or an engine, 0 when there is none: for tests and
// debugging, which read its state straight from OpenAL.
unsigned AudioChannelSource(int channel);
unsigned AudioEngineSource(int engine);
