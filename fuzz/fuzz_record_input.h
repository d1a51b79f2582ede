// The input scheme shared by the saved-record fuzz targets. A whole saved record is too long
// for random bytes to get past its first checks, so most inputs are edits of a good one: first
// byte even, the rest is the file as it is; odd, the input edits `good`: a 4-byte length to
// cut it to, then 5-byte (offset, value) pokes. The file is a memory file, rewound.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline void FuzzFileSet(int fd, const uint8_t* bytes, size_t size) {
  if (ftruncate(fd, 0) != 0) return;
  if (size > 0 && pwrite(fd, bytes, size, 0) != (ssize_t)size) return;
  lseek(fd, 0, SEEK_SET);
}

// The whole content of the file.
inline std::vector<uint8_t> FuzzFileBytes(int fd) {
  std::vector<uint8_t> b((size_t)lseek(fd, 0, SEEK_END));
  if (pread(fd, b.data(), b.size(), 0) != (ssize_t)b.size()) b.clear();
  return b;
}

// Puts `good` into the file as `edits` change it: a 4-byte length to cut it to, then 5-byte
// (offset, value) pokes, the offset taken modulo the length.
inline void FuzzRecordEdit(int fd, const uint8_t* edits, size_t size,
                           const std::vector<uint8_t>& good) {
  std::vector<uint8_t> edited = good;
  size_t at = 0;
  if (size >= at + 4) {
    uint32_t cut;
    memcpy(&cut, edits + at, 4);
    if (cut < edited.size()) edited.resize(cut);
    at += 4;
  }
  for (; at + 5 <= size && !edited.empty(); at += 5) {
    uint32_t offset;
    memcpy(&offset, edits + at, 4);
    edited[offset % edited.size()] = edits[at + 4];
  }
  FuzzFileSet(fd, edited.data(), edited.size());
}

// Puts the record the input describes into the file; false for an empty input.
inline bool FuzzRecordInputApply(int fd, const uint8_t* data, size_t size,
                                 const std::vector<uint8_t>& good) {
  if (size == 0) return false;
  if ((data[0] & 1) == 0) {
    FuzzFileSet(fd, data + 1, size - 1);
  } else {
    FuzzRecordEdit(fd, data + 1, size - 1, good);
  }
  return true;
}

// The oracle after a read that succeeded: what was read saves, the saved bytes read back
// whole (so every check of the read holds for them), and a second save is byte for byte the
// first. `save` writes the record to the file; `load` reads it and returns the bytes it took
// (0 for a refusal). Stops the run with a trap when any of it fails, so the fuzzer reports the
// input.
template <class Save, class Load>
void FuzzRoundTripCheck(int fd, Save save, Load load) {
  FuzzFileSet(fd, nullptr, 0);
  save();
  const std::vector<uint8_t> first = FuzzFileBytes(fd);
  FuzzFileSet(fd, first.data(), first.size());
  if (first.empty() || load() != first.size()) __builtin_trap();
  FuzzFileSet(fd, nullptr, 0);
  save();
  if (FuzzFileBytes(fd) != first) __builtin_trap();
}
