// Any bytes handed to the WAV reader: it must never read outside them, and whatever it
// accepts must describe sample data that lies inside the file.
#include "engine/wavfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WavFile wav;
  if (!wav.Parse(data, size)) return 0;
  if (uint64_t(wav.m_dataOffset) + wav.m_dataSize > size) abort();
  if (wav.Playable() && wav.m_channels * wav.m_bitsPerSample == 0) abort();
  return 0;
}
