// Builds WAV files byte by byte for the reader's and the sound loader's tests, including
// files whose chunk sizes lie.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

typedef std::vector<uint8_t> Bytes;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A chunk as it is written: identifier, size field, body, pad byte after an odd body. The
// size field may lie (`claimed`); the body is what really follows.
inline void PutChunk(Bytes& b, const char* id, const Bytes& body, int64_t claimed = -1) {
  b.insert(b.end(), id, id + 4);
  Put32(b, claimed < 0 ? uint32_t(body.size()) : uint32_t(claimed));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
}

inline Bytes FormatBody(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t blockAlign,
                        uint32_t bits) {
  Bytes f;
  Put16(f, tag);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * blockAlign);
  Put16(f, blockAlign);
  Put16(f, bits);
  return f;
}

inline Bytes Riff(const char* form = "WAVE") {
  Bytes b = {'R', 'I', 'F', 'F'};
  Put32(b, 0);  // not read
  b.insert(b.end(), form, form + 4);
  return b;
}

inline Bytes WavBuild(std::initializer_list<std::pair<const char*, Bytes>> chunks,
                      const char* form = "WAVE") {
  Bytes b = Riff(form);
  for (auto& c : chunks) PutChunk(b, c.first, c.second);
  return b;
}
