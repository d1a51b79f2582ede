// Reader of RIFF WAVE headers. It finds the format and the sample data inside a whole file
// held in memory; the samples themselves stay where they are (m_dataOffset, m_dataSize).
#pragma once
#include <cstddef>
#include <cstdint>

enum : uint32_t {
  WAV_ENCODING_UNKNOWN = 0,
  WAV_ENCODING_PCM = 1,
  WAV_ENCODING_IMA_ADPCM = 2,
};

struct WavFile {
  uint32_t m_channels;
  uint32_t m_bitsPerSample;  // of the data as it will be played (16 for decoded IMA ADPCM)
  uint32_t m_sampleRate;     // Hz
  uint32_t m_encoding;       // WAV_ENCODING_*
  uint32_t m_blockAlign;     // bytes
  uint32_t m_bytesPerBlock;  // after decoding; the block align for PCM
  uint32_t m_dataOffset;     // bytes from the start of the file to the first sample
  uint32_t m_dataSize;       // bytes, never past the end of the file

  WavFile();

  // False, with a log line, for a file that is not RIFF WAVE, whose chunks run past its end,
  // whose format chunk is short or missing, or whose format is neither PCM nor IMA ADPCM.
  // A "data" chunk longer than the file is cut to the file.
  bool Parse(const void* data, size_t size);

  // True for what the audio engine plays as it is: PCM, 1 or 2 channels of 8 or 16 bits at
  // a rate above 0. Nothing in the game decodes IMA ADPCM.
  bool Playable() const;
};
