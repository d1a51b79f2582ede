/*
 * Keeps one OpenAL device, its context and two fixed tables of sources in file statics, and turns
 * channel and engine numbers into calls on those sources. AudioInit has to succeed first: later
 * calls test the context or one of the two created flags and do nothing while it is unset. Sample
 * data passes from a WAV image in memory into an OpenAL buffer, whose id is then given to
 * AudioPlay or AudioEnginesCreate. Channels play on request, while engines are started and stopped
 * by AudioEnginesUpdate, which compares their distances with the position last given to
 * AudioSetListener.
 */
#include "engine/audio.h"

#include "engine/log.h"
#include "engine/wavfile.h"

#include <AL/al.h>
#include <AL/alc.h>

// Attenuation stops growing here, so a farther source gets no quieter. With a reference distance
// of 1.5 and a rolloff of 1, the factor is 1.5 / 12 = 0.125 at 12 units and still 0.125 at 100.
static constexpr float c_audioMaxDistance = 12.0f;
static constexpr int c_audioMusicChannel = 33;

static ALCdevice* audioDevice;
static ALCcontext* audioContext;
// Each flag is set only after its alGenSources succeeded, so AudioExit deletes no source that was
// never made.
static bool audioChannelsCreated;
static bool audioEnginesCreated;
static ALuint audioChannels[c_audioChannelLimit];
static ALuint audioEngines[c_audioMaxEngines];
static float audioReferenceDistance = 1.5f;

// Every channel call goes through here: no sources (no device) or a channel outside the
// table means the call does nothing.
static bool AudioChannelValid(int channel) {
  // A missing device is a normal state and passes without an assertion; only a channel number
  // outside the table trips one.
  if (!audioChannelsCreated) return false;
  return ASSERT((channel >= 0) && (channel < c_audioChannelLimit));
}

static bool AudioSourcePlaying(ALuint source) {
  // The preset value stands if the query fails, which then reads as not playing. A paused source
  // counts as not playing too.
  ALint state = AL_STOPPED;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

bool AudioInit(const char* deviceName, float referenceDistance) {
  audioReferenceDistance = referenceDistance;
  const char* name = (deviceName && deviceName[0]) ? deviceName : nullptr;
  audioDevice = alcOpenDevice(name);
  if (!audioDevice) {
    LOGE("alcOpenDevice(%s) failed.", name ? name : "default");
    return false;
  }
  audioContext = alcCreateContext(audioDevice, nullptr);
  // A failure from here on leaves what was opened in the statics, where AudioExit finds and
  // releases it.
  if (!audioContext || !alcMakeContextCurrent(audioContext)) {
    LOGE("OpenAL context failed: error 0x%x.", alcGetError(audioDevice));
    return false;
  }
  // Clears any older error, so that the check after alGenSources reports that call alone.
  alGetError();
  LOGI("AL_VENDOR %s", alGetString(AL_VENDOR));
  LOGI("AL_RENDERER %s", alGetString(AL_RENDERER));
  LOGI("AL_VERSION %s", alGetString(AL_VERSION));

  alGenSources(c_audioChannelLimit, audioChannels);
  if (alGetError() != AL_NO_ERROR) {
    LOGE("alGenSources failed for %d channels.", c_audioChannelLimit);
    return false;
  }
  audioChannelsCreated = true;
  alDistanceModel(AL_EXPONENT_DISTANCE_CLAMPED);
  return true;
}

bool AudioAvailable() { return audioChannelsCreated; }

void AudioExit() {
  // Sources go while their context is still current; the context is then released before it is
  // destroyed, and destroyed before its device closes.
  if (audioEnginesCreated) alDeleteSources(c_audioMaxEngines, audioEngines);
  if (audioChannelsCreated) alDeleteSources(c_audioChannelLimit, audioChannels);
  alcMakeContextCurrent(nullptr);
  if (audioContext) alcDestroyContext(audioContext);
  if (audioDevice) alcCloseDevice(audioDevice);
  audioContext = nullptr;
  audioDevice = nullptr;
  audioChannelsCreated = audioEnginesCreated = false;
  for (ALuint& s : audioChannels) s = 0;
  for (ALuint& s : audioEngines) s = 0;
  audioReferenceDistance = 0.0f;
}

int AudioBufferCreate() {
  if (!audioContext) return -1;
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) return -1;
  return int(buffer);
}

void AudioBufferFill(int buffer, int channelCount, int channelBits, int rate, int size,
                     const void* data) {
  if (!ASSERT((channelCount == 1) || (channelCount == 2))) return;
  if (!ASSERT((channelBits == 8) || (channelBits == 16))) return;
  // The -1 of a failed AudioBufferCreate may be passed on here and is ignored.
  if (buffer == -1 || !audioContext) return;
  ALenum format = channelCount == 1 ? (channelBits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                    : (channelBits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
  alBufferData(ALuint(buffer), format, data, size, rate);
}

int AudioBufferLoadWav(const void* file, size_t size, const char* name, uint32_t* dataBytes) {
  WavFile wav;
  if (!wav.Parse(file, size)) {
    LOGE("Sound %s is not a WAV file we can read.", name);
    return -1;
  }
  if (!wav.Playable()) {
    LOGE("Sound %s has encoding %u, %u channels of %u bits at %u Hz; only 8- or 16-bit PCM "
         "mono or stereo plays.",
         name, wav.m_encoding, wav.m_channels, wav.m_bitsPerSample, wav.m_sampleRate);
    return -1;
  }
  int buffer = AudioBufferCreate();
  if (buffer == -1) return -1;
  // OpenAL takes whole sample frames only; a cut file may end inside one.
  uint32_t frame = wav.m_channels * wav.m_bitsPerSample / 8;
  // For 16-bit stereo a frame is 4 bytes, so 1003 bytes of data are cut to 1000.
  uint32_t bytes = wav.m_dataSize - wav.m_dataSize % frame;
  const uint8_t* samples = static_cast<const uint8_t*>(file) + wav.m_dataOffset;
  AudioBufferFill(buffer, int(wav.m_channels), int(wav.m_bitsPerSample), int(wav.m_sampleRate),
                  int(bytes), samples);
  // Reports the size before the cut, 1003 in that example. The failing returns above leave the
  // caller's variable untouched.
  if (dataBytes) *dataBytes = wav.m_dataSize;
  return buffer;
}

void AudioPlay(int channel, int buffer, float gain, float rolloff, bool relative, bool looping) {
  if (!AudioChannelValid(channel)) return;
  ALuint s = audioChannels[channel];
  // A source keeps its settings from one sound to the next, so they are set anew here. Pitch and
  // velocity are not, and carry over from earlier calls.
  alSourcef(s, AL_REFERENCE_DISTANCE, audioReferenceDistance);
  alSourcef(s, AL_MAX_DISTANCE, c_audioMaxDistance);
  alSourcef(s, AL_ROLLOFF_FACTOR, rolloff);
  alSourcef(s, AL_GAIN, gain);
  alSourcef(s, AL_MAX_GAIN, 3.0f);
  alSourcei(s, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
  alSourcei(s, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
  // Puts a relative sound at the listener. For any other sound, call AudioSetPosition after
  // AudioPlay, since a position set before is lost here.
  alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
  if (buffer != -1) alSourcei(s, AL_BUFFER, buffer);
  // A source that is already playing starts again from the beginning.
  alSourcePlay(s);
}

bool AudioIsPlaying(int channel) {
  if (!AudioChannelValid(channel)) return false;
  return AudioSourcePlaying(audioChannels[channel]);
}

void AudioSetPosition(int channel, Vec3 p) {
  if (AudioChannelValid(channel)) alSource3f(audioChannels[channel], AL_POSITION, p.x, p.y, p.z);
}

void AudioSetVelocity(int channel, Vec3 v) {
  if (AudioChannelValid(channel)) alSource3f(audioChannels[channel], AL_VELOCITY, v.x, v.y, v.z);
}

void AudioSetGain(int channel, float volume) {
  // A volume of 0.5 gives a gain of 0.125.
  if (AudioChannelValid(channel)) alSourcef(audioChannels[channel], AL_GAIN, volume * volume * volume);
}

void AudioStop(int channel) {
  if (!AudioChannelValid(channel)) return;
  // The stop comes first because OpenAL refuses to change the buffer of a playing source.
  alSourceStop(audioChannels[channel]);
  alSourcei(audioChannels[channel], AL_BUFFER, 0);
}

// Buffers stay attached, so the next AudioEnginesUpdate can start the engines it picks again.
void AudioStopAll() {
  if (audioChannelsCreated) alSourceStopv(c_audioChannelLimit, audioChannels);
  if (audioEnginesCreated) alSourceStopv(c_audioMaxEngines, audioEngines);
}

void AudioSetPitch(float pitch, int n) {
  if (!audioChannelsCreated) return;
  if (!ASSERT(n <= c_audioChannelLimit)) n = c_audioChannelLimit;
  for (int i = 0; i < n; i++) {
    // Only n = 34 reaches the music channel. A pitch of 1 or less applies to it unchanged.
    float p = (i == c_audioMusicChannel && pitch > 1.0f) ? 3.0f : pitch;
    alSourcef(audioChannels[i], AL_PITCH, p);
  }
}

void AudioSetListener(Vec3 position, Vec3 forward, Vec3 up) {
  if (!audioContext) return;
  alListener3f(AL_POSITION, position.x, position.y, position.z);
  const float orientation[6] = {forward.x, forward.y, forward.z, up.x, up.y, up.z};
  alListenerfv(AL_ORIENTATION, orientation);
}

void AudioSetListenerGain(float volume) {
  if (audioContext) alListenerf(AL_GAIN, volume * volume * volume);
}

void AudioEnginesCreate(int buffer, float rolloff) {
  if (!audioChannelsCreated) return;
  if (!audioEnginesCreated) {
    alGenSources(c_audioMaxEngines, audioEngines);
    if (alGetError() != AL_NO_ERROR) {
      LOGE("alGenSources failed for %d engines.", c_audioMaxEngines);
      // The flag stays false, so updates do nothing and a later call tries again.
      return;
    }
    audioEnginesCreated = true;
  }
  for (ALuint s : audioEngines) {
    alSourcei(s, AL_BUFFER, buffer);
    alSourcei(s, AL_LOOPING, AL_TRUE);
    alSourcef(s, AL_MAX_GAIN, 1.0f);
    alSourcef(s, AL_REFERENCE_DISTANCE, audioReferenceDistance);
    alSourcef(s, AL_MAX_DISTANCE, c_audioMaxDistance);
    alSourcef(s, AL_ROLLOFF_FACTOR, rolloff);
  }
}

void AudioEnginesUpdate(int numeng, const Vec3* positions, const Vec3* velocities,
                        float pitchFactor) {
  if (!audioEnginesCreated) return;
  // Every train may have an engine: 40 is a full table, more is the caller's fault.
  if (!ASSERT(numeng <= c_audioMaxEngines)) numeng = c_audioMaxEngines;
  // A negative count or a missing array counts as no engines, and the last loop then stops all
  // that play.
  if (numeng < 0 || (numeng > 0 && (!positions || !velocities))) numeng = 0;

  Vec3 listener = {0.0f, 0.0f, 0.0f};
  alGetListener3f(AL_POSITION, &listener.x, &listener.y, &listener.z);
  float distSq[c_audioMaxEngines];
  bool selected[c_audioMaxEngines] = {};
  for (int i = 0; i < numeng; i++) {
    Vec3 d = positions[i] - listener;
    // Squared distances sort in the same order as distances, so no root is needed.
    distSq[i] = Dot(d, d);
  }
  int picks = numeng < c_audioAudibleEngines ? numeng : c_audioAudibleEngines;
  // Each pass takes the nearest engine not yet taken. Squared distances 9, 4, 4 give the order 1,
  // 2, 0, because the strict comparison keeps the lower index on a tie.
  for (int k = 0; k < picks; k++) {
    int smallest_idx = -1;
    for (int i = 0; i < numeng; i++) {
      if (!selected[i] && (smallest_idx < 0 || distSq[i] < distSq[smallest_idx])) smallest_idx = i;
    }
    if (!ASSERT(smallest_idx > -1)) break;
    selected[smallest_idx] = true;
  }

  // Runs over the whole table, so engines past numeng fall silent when the count drops. Only
  // indices below numeng can be selected, which keeps the array reads below in range.
  for (int i = 0; i < c_audioMaxEngines; i++) {
    ALuint s = audioEngines[i];
    if (!selected[i]) {
      if (AudioSourcePlaying(s)) alSourceStop(s);
      continue;
    }
    // Starting only a silent source lets a running loop go on instead of jumping back to its
    // beginning at each update.
    if (!AudioSourcePlaying(s)) alSourcePlay(s);
    const Vec3 p = positions[i], v = velocities[i];
    float speed = v.Length();
    alSource3f(s, AL_POSITION, p.x, p.y, p.z);
    alSource3f(s, AL_VELOCITY, v.x, v.y, v.z);
    // At speed 1 the pitch is exactly pitchFactor; at rest it is three quarters of it.
    alSourcef(s, AL_PITCH, (speed * 0.25f + 0.75f) * pitchFactor);
    // Above the source's maximum gain of 1 on purpose: distance attenuation comes first.
    alSourcef(s, AL_GAIN, speed * 0.35f + 2.5f);
  }
}

unsigned AudioChannelSource(int channel) {
  return AudioChannelValid(channel) ? audioChannels[channel] : 0;
}

unsigned AudioEngineSource(int engine) {
  if (!audioEnginesCreated || !ASSERT(engine >= 0 && engine < c_audioMaxEngines)) return 0;
  return audioEngines[engine];
}
