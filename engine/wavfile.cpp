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

// Where the walk over the chunks found the format and the samples. Offsets are 64-bit so
// that no chunk size, however large, can wrap the walk around.
struct WavChunks {
  const uint8_t* format = nullptr;
  uint64_t formatSize = 0;
  uint64_t dataStart = 0;
  uint64_t dataSize = 0;
  bool haveData = false;
};

// Walks the chunks after the RIFF header; a later chunk of the same name replaces an earlier
// one. False with a log line when a chunk other than the samples runs past the end.
static bool WavChunksFind(const uint8_t* file, size_t size, WavChunks* found) {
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
      found->format = file + body;
      found->formatSize = bodySize;
    } else if (isData) {
      found->dataStart = body;
      found->dataSize = bodySize;
      found->haveData = true;
    }
    offset = body + bodySize + (bodySize & 1);
  }
  return true;
}

// False with a log line when the chunks lack what a sound needs.
static bool WavChunksSound(const WavChunks& c) {
  if (!c.format || !c.haveData) {
    LOGE("WAV file has no %s chunk.", c.format ? "data" : "format");
    return false;
  }
  if (c.formatSize < c_wavFormatBodyMin) {
    LOGE("WAV format chunk has %llu bytes, %u needed.", (unsigned long long)c.formatSize,
         c_wavFormatBodyMin);
    return false;
  }
  if (c.dataStart > UINT32_MAX) {
    LOGE("WAV data starts at byte %llu, beyond what a sound may hold.",
         (unsigned long long)c.dataStart);
    return false;
  }
  return true;
}

// The encoding the format tag names, with the block size it decodes to; false with a log
// line for a tag or an IMA ADPCM layout the game does not read.
static bool WavEncodingSet(WavFile& w, uint32_t tag) {
  if (tag == c_wavFormatTagPcm) {
    w.m_encoding = WAV_ENCODING_PCM;
    w.m_bytesPerBlock = w.m_blockAlign;
    return true;
  }
  if (tag == c_wavFormatTagImaAdpcm) {
    w.m_encoding = WAV_ENCODING_IMA_ADPCM;
    uint32_t fileBits = w.m_bitsPerSample;
    w.m_bitsPerSample = 16;
    // Each channel's block starts with a 4-byte header; the rest holds two samples a byte.
    if (w.m_blockAlign >= 4 * w.m_channels) {
      w.m_bytesPerBlock = (w.m_blockAlign - 4 * w.m_channels) * 4;
    }
    if (w.m_channels < 1 || w.m_channels > 2 || fileBits != 4 || w.m_bytesPerBlock == 0) {
      LOGE("WAV IMA ADPCM with %u channels of %u bits, block align %u, is not supported.",
           w.m_channels, fileBits, w.m_blockAlign);
      return false;
    }
    return true;
  }
  LOGE("WAV format tag %u is not supported.", tag);
  return false;
}

WavFile::WavFile() { memset(this, 0, sizeof *this); }

bool WavFile::Parse(const void* data, size_t size) {
  *this = WavFile();
  const uint8_t* file = static_cast<const uint8_t*>(data);
  if (!file || size <= 12 || memcmp(file, "RIFF", 4) != 0 || memcmp(file + 8, "WAVE", 4) != 0) {
    LOGE("Not a RIFF WAVE file (%zu bytes).", size);
    return false;
  }
  WavChunks chunks;
  if (!WavChunksFind(file, size, &chunks) || !WavChunksSound(chunks)) return false;

  const uint8_t* format = chunks.format;
  m_channels = WavReadU16(format + 2);
  m_sampleRate = WavReadU32(format + 4);
  m_blockAlign = WavReadU16(format + 12);
  m_bitsPerSample = WavReadU16(format + 14);
  m_dataOffset = uint32_t(chunks.dataStart);
  m_dataSize = uint32_t(chunks.dataSize);
  return WavEncodingSet(*this, WavReadU16(format));
}

bool WavFile::Playable() const {
  return m_encoding == WAV_ENCODING_PCM && (m_channels == 1 || m_channels == 2) &&
         (m_bitsPerSample == 8 || m_bitsPerSample == 16) && m_sampleRate > 0;
}
