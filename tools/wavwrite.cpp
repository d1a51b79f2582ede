/*
 * Builds a WAV file image in memory, header first and samples last.
 */
#include "tools/wavwrite.h"

#include "tools/genfile.h"

std::vector<uint8_t> WavWrite(int channels, int rate, const std::vector<int16_t>& samples) {
  uint32_t dataBytes = uint32_t(samples.size() * 2);
  std::vector<uint8_t> out;
  GenPutBytes(&out, "RIFF", 4);
  // Counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk, 8 for the data
  // header, then the samples.
  GenPutU32(&out, 36 + dataBytes);
  GenPutBytes(&out, "WAVEfmt ", 8);
  GenPutU32(&out, 16);
  GenPutU16(&out, 1);  // PCM
  GenPutU16(&out, uint16_t(channels));
  GenPutU32(&out, uint32_t(rate));
  GenPutU32(&out, uint32_t(rate * channels * 2));
  GenPutU16(&out, uint16_t(channels * 2));
  GenPutU16(&out, 16);
  GenPutBytes(&out, "data", 4);
  GenPutU32(&out, dataBytes);
  GenPutBytes(&out, samples.data(), dataBytes);
  return out;
}
