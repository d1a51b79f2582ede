#include "engine/wavfile.h"

#include "engine/log.h"

#include <cstring>

static constexpr uint32_t c_wavFormatTagPcm = 1;
static constexpr uint32_t c_wavFormatTagImaAdpcm = 17;
static constexpr uint32_t c_wavFormatBodyMin = 16;

static uint32_t WavReadU16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

static uint32_t WavReadU32(const uint8_t* p) { return WavReadU16(p) | WavReadU16(p + 2) << 16; }

// A chunk identifier fit for a log line: unprintable bytes become '?'.
static void WavChunkName(const uint8_t* id, char out[5]) {
  for (int i = 0; i < 4; i++) out[i] = (id[i] >= 32 && id[i] < 127) ? char(id[i]) : '?';
  out[4] = 0;
}

WavFile::WavFile() { memset(this, 0, sizeof *this); }

bool WavFile::Parse(const void* data, size_t size) {
  *this = WavFile();
  const uint8_t* file = static_cast<const uint8_t*>(data);
  if (!file || size <= 12 || memcmp(file, "RIFF", 4) != 0 || memcmp(file + 8, "WAVE", 4) != 0) {
    LOGE("Not a RIFF WAVE file (%zu bytes).", size);
    return false;
  }

  // Offsets are 64-bit so that no chunk size, however large, can wrap the walk around.
  const uint8_t* format = nullptr;
  uint64_t formatSize = 0;
  uint64_t dataStart = 0;
  uint64_t dataSize = 0;
  bool haveData = false;
  uint64_t offset = 12;
  while (offset + 8 <= size) {
    const uint8_t* header = file + offset;
    uint64_t bodySize = WavReadU32(header + 4);
    uint64_t body = offset + 8;
    bool isData = memcmp(header, "data", 4) == 0;
    if (body + bodySize > size) {
      char name[5];
      WavChunkName(header, name);
      if (!isData) {
        LOGE("WAV chunk '%s' at byte %llu claims %llu bytes, past the end of the %zu-byte file.",
             name, (unsigned long long)offset, (unsigned long long)bodySize, size);
        return false;
      }
      // Recorders that were cut off leave the full size in the header: keep what is there.
      LOGW("WAV data chunk cut from %llu to %llu bytes at the end of the file.",
           (unsigned long long)bodySize, (unsigned long long)(size - body));
      bodySize = size - body;
    }
    if (memcmp(header, "fmt ", 4) == 0) {
      format = file + body;
      formatSize = bodySize;
    } else if (isData) {
      dataStart = body;
      dataSize = bodySize;
      haveData = true;
    }
    offset = body + bodySize + (bodySize & 1);
  }

  if (!format || !haveData) {
    LOGE("WAV file has no %s chunk.", format ? "data" : "format");
    return false;
  }
  if (formatSize < c_wavFormatBodyMin) {
    LOGE("WAV format chunk has %llu bytes, %u needed.", (unsigned long long)formatSize,
         c_wavFormatBodyMin);
    return false;
  }

  if (dataStart > UINT32_MAX) {
    LOGE("WAV data starts at byte %llu, beyond what a sound may hold.",
         (unsigned long long)dataStart);
    return false;
  }

  uint32_t tag = WavReadU16(format);
  m_channels = WavReadU16(format + 2);
  m_sampleRate = WavReadU32(format + 4);
  m_blockAlign = WavReadU16(format + 12);
  m_bitsPerSample = WavReadU16(format + 14);
  m_dataOffset = uint32_t(dataStart);
  m_dataSize = uint32_t(dataSize);

  if (tag == c_wavFormatTagPcm) {
    m_encoding = WAV_ENCODING_PCM;
    m_bytesPerBlock = m_blockAlign;
    return true;
  }
  if (tag == c_wavFormatTagImaAdpcm) {
    m_encoding = WAV_ENCODING_IMA_ADPCM;
    uint32_t fileBits = m_bitsPerSample;
    m_bitsPerSample = 16;
    // Each channel's block starts with a 4-byte header; the rest holds two samples a byte.
    if (m_blockAlign >= 4 * m_channels) m_bytesPerBlock = (m_blockAlign - 4 * m_channels) * 4;
    if (m_channels < 1 || m_channels > 2 || fileBits != 4 || m_bytesPerBlock == 0) {
      LOGE("WAV IMA ADPCM with %u channels of %u bits, block align %u, is not supported.",
           m_channels, fileBits, m_blockAlign);
      return false;
    }
    return true;
  }
  LOGE("WAV format tag %u is not supported.", tag);
  return false;
}

bool WavFile::Playable() const {
  return m_encoding == WAV_ENCODING_PCM && (m_channels == 1 || m_channels == 2) &&
         (m_bitsPerSample == 8 || m_bitsPerSample == 16) && m_sampleRate > 0;
}
