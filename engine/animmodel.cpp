/*
 * Turns the bytes of an MD2 model into flat arrays that an AnimModel owns. Load checks the header,
 * the table bounds and the triangle indices before it allocates, so the readers after it index
 * without checks of their own. Those readers run in a fixed order: corners first, then texture
 * coordinates, which rewrite the corners' st indices, then frames, and last the pairs, which are
 * built from the rewritten indices. A failed Load leaves the model empty.
 */
#include "engine/animmodel.h"

#include "engine/log.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// The destructor releases nothing: the owner must call Free before a loaded model goes away.
AnimModel::~AnimModel() { ASSERT(m_posIdxArray == NULL); }

// Works on an empty model and may be called repeatedly, since free ignores null and each pointer
// is nulled afterwards. Load relies on the zeroed pair count and the fresh box, which its readers
// only add to.
void AnimModel::Free() {
  free(m_posIdxArray);
  free(m_stIdxArray);
  free(m_pairIdxArray);
  free(m_framePositions);
  free(m_st);
  free(m_pairs);
  free(m_skinNames);
  free(m_frameNames);
  m_posIdxArray = m_stIdxArray = m_pairIdxArray = m_pairs = nullptr;
  m_framePositions = m_st = nullptr;
  m_skinNames = nullptr;
  m_frameNames = nullptr;
  m_cornerCount = m_vertsPerFrame = m_stCount = m_pairCount = m_skinCount = m_frameCount = 0;
  m_box = Box3();
}

// A table of count records of recordBytes at offset lies wholly inside the buffer.
static bool Md2TableFits(int64_t offset, int64_t count, int64_t recordBytes, size_t size) {
  // The sum is done in 64 bits so that large counts from the file can't wrap round and pass. A
  // table may end exactly at the buffer's end: offset 68 with 2 records of 12 bytes needs a size
  // of 92.
  return offset >= 0 && count >= 0 && offset + count * recordBytes <= int64_t(size);
}

static bool Md2HeaderValid(const Md2Header& h, size_t size) {
  if (memcmp(h.magic, "IDP2", 4) != 0 || h.version != c_md2Version) return false;
  if (h.vertCount <= 0 || h.stCount <= 0 || h.triCount <= 0 || h.frameCount <= 0 ||
      h.skinCount < 0)
    return false;
  // The skin's sides become divisors in Md2ReadSt, so zero must be refused here.
  if (h.vertCount > c_md2MaxVerts || h.skinWidth <= 0 || h.skinHeight <= 0) return false;
  int64_t frameBytes = c_md2FrameHeaderBytes + 4 * int64_t(h.vertCount);
  return Md2TableFits(h.ofsSkins, h.skinCount, c_md2SkinNameBytes, size) &&
         Md2TableFits(h.ofsSt, h.stCount, c_md2StBytes, size) &&
         Md2TableFits(h.ofsTris, h.triCount, c_md2TriangleBytes, size) &&
         Md2TableFits(h.ofsFrames, h.frameCount, frameBytes, size);
}

static void Md2Triangle(const uint8_t* file, const Md2Header& h, int t, uint16_t vert[3],
                        uint16_t st[3]) {
  const uint8_t* p = file + h.ofsTris + int64_t(t) * c_md2TriangleBytes;
  // Copied with memcpy because the record may lie unaligned in the buffer: three 16-bit vertex
  // indices, then three st indices.
  memcpy(vert, p, 6);
  memcpy(st, p + 6, 6);
}

static bool Md2IndicesValid(const uint8_t* file, const Md2Header& h) {
  for (int t = 0; t < h.triCount; t++) {
    uint16_t vert[3], st[3];
    Md2Triangle(file, h, t, vert, st);
    for (int k = 0; k < 3; k++)
      if (vert[k] >= h.vertCount || st[k] >= h.stCount) return false;
  }
  return true;
}

// Open-addressing map from a 64-bit key to the first value stored under it; keeps the
// merging of texture coordinates and of pairs linear in the number of corners.
class Md2FirstSeen {
 public:
  explicit Md2FirstSeen(int count) {
    // The size is a power of two, so a mask can replace the modulo, and at least twice count, so a
    // probe always meets an empty slot. For 36 corners it grows from 16 to 128, as 64 is below 72.
    size_t n = 16;
    while (n < size_t(count) * 2) n *= 2;
    m_keys.assign(n, 0);
    m_values.assign(n, c_empty);
  }
  // The value first stored under key; stores value when the key is new.
  uint32_t FindOrAdd(uint64_t key, uint32_t value) {
    size_t mask = m_keys.size() - 1;
    for (size_t i = size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;; i = (i + 1) & mask) {
      // The value marks a free slot, not the key, so key 0 is usable; in return ~0u must never be
      // stored as a value.
      if (m_values[i] == c_empty) {
        m_keys[i] = key;
        m_values[i] = value;
        return value;
      }
      if (m_keys[i] == key) return m_values[i];
    }
  }

 private:
  static constexpr uint32_t c_empty = ~0u;
  std::vector<uint64_t> m_keys;
  std::vector<uint32_t> m_values;
};

static uint64_t Md2StKey(float s, float t) {
  // -0 and +0 are equal floats, so they must share a key (NaN cannot occur: the skin's
  // sides are above 0).
  s += 0.0f;
  t += 0.0f;
  uint32_t a, b;
  memcpy(&a, &s, 4);
  memcpy(&b, &t, 4);
  return uint64_t(a) << 32 | b;
}

static void Md2ReadCorners(AnimModel* m, const uint8_t* file, const Md2Header& h) {
  // Vertex and st indices go through the same order, so each corner keeps its own texture
  // coordinate.
  static const int order[3] = {0, 2, 1};  // the file's winding reversed
  for (int t = 0; t < h.triCount; t++) {
    uint16_t vert[3], st[3];
    Md2Triangle(file, h, t, vert, st);
    for (int k = 0; k < 3; k++) {
      m->m_posIdxArray[3 * t + k] = vert[order[k]];
      m->m_stIdxArray[3 * t + k] = st[order[k]];
    }
  }
}

// Texture coordinates as fractions of the skin; corners whose coordinates are equal take
// the index of the first corner with them.
static void Md2ReadSt(AnimModel* m, const uint8_t* file, const Md2Header& h) {
  for (int i = 0; i < h.stCount; i++) {
    int16_t st[2];
    memcpy(st, file + h.ofsSt + int64_t(i) * c_md2StBytes, 4);
    m->m_st[2 * i] = float(st[0]) / float(h.skinWidth);
    m->m_st[2 * i + 1] = float(st[1]) / float(h.skinHeight);
  }
  Md2FirstSeen first(m->m_cornerCount);
  for (int c = 0; c < m->m_cornerCount; c++) {
    uint16_t idx = m->m_stIdxArray[c];
    // Only the corners' indices are merged; m_st keeps every entry. If entries 5 and 9 hold equal
    // coordinates and a corner with 5 comes first, later corners with 9 are changed to 5.
    m->m_stIdxArray[c] = uint16_t(first.FindOrAdd(Md2StKey(m->m_st[2 * idx], m->m_st[2 * idx + 1]), idx));
  }
}

static void Md2ReadFrames(AnimModel* m, const uint8_t* file, const Md2Header& h, float scale) {
  int64_t frameBytes = c_md2FrameHeaderBytes + 4 * int64_t(h.vertCount);
  for (int f = 0; f < h.frameCount; f++) {
    const uint8_t* p = file + h.ofsFrames + f * frameBytes;
    float mul[3], add[3];
    memcpy(mul, p, 12);
    memcpy(add, p + 12, 12);
    memcpy(m->m_frameNames[f], p + 24, c_md2FrameNameBytes);
    m->m_frameNames[f][c_md2FrameNameBytes] = 0;
    const uint8_t* v = p + c_md2FrameHeaderBytes;
    float* out = m->m_framePositions + int64_t(f) * h.vertCount * 3;
    for (int i = 0; i < h.vertCount; i++, v += 4, out += 3) {
      // Positions are stored as bytes with a scale and an offset per frame, and the model's scale
      // applies to both. Byte 200 with mul 0.1, add -10 and scale 2 gives (20 - 10) * 2 = 20. The
      // fourth byte of each vertex is skipped.
      for (int k = 0; k < 3; k++) out[k] = (float(v[k]) * mul[k] + add[k]) * scale;
      // The box covers the first frame only, so later frames may reach outside it.
      if (f == 0) m->m_box.Extend(Vec3{out[0], out[1], out[2]});
    }
  }
}

// Distinct (vertex, st) pairs in order of first use; false when there are more than a
// 16-bit index can name.
static bool Md2ReadPairs(AnimModel* m) {
  Md2FirstSeen first(m->m_cornerCount);
  for (int c = 0; c < m->m_cornerCount; c++) {
    uint64_t key = uint64_t(m->m_posIdxArray[c]) << 16 | m->m_stIdxArray[c];
    uint32_t pair = first.FindOrAdd(key, uint32_t(m->m_pairCount));
    // Stored pair numbers are all below m_pairCount, so getting the count itself back means the
    // pair is new.
    if (pair == uint32_t(m->m_pairCount)) {
      if (m->m_pairCount == c_md2MaxPairs) return false;
      m->m_pairs[2 * pair] = m->m_posIdxArray[c];
      m->m_pairs[2 * pair + 1] = m->m_stIdxArray[c];
      m->m_pairCount++;
    }
    m->m_pairIdxArray[c] = uint16_t(pair);
  }
  return true;
}

template <typename T>
static T* Md2Alloc(int64_t count) {
  // At least one element is allocated, so a model without skins still gets a real pointer. The
  // zero fill also ends the skin names, whose last byte Load never writes.
  return static_cast<T*>(calloc(size_t(count > 0 ? count : 1), sizeof(T)));
}

bool AnimModel::Load(const void* bytes, size_t size, float scale) {
  // The previous model is dropped first, even if the new bytes then prove invalid.
  Free();
  const uint8_t* file = static_cast<const uint8_t*>(bytes);
  Md2Header h;
  if (!file || size < sizeof h) return false;
  memcpy(&h, file, sizeof h);
  if (!Md2HeaderValid(h, size) || !Md2IndicesValid(file, h)) return false;

  m_cornerCount = 3 * h.triCount;
  m_vertsPerFrame = h.vertCount;
  m_stCount = h.stCount;
  m_skinCount = h.skinCount;
  m_frameCount = h.frameCount;
  m_posIdxArray = Md2Alloc<uint16_t>(m_cornerCount);
  m_stIdxArray = Md2Alloc<uint16_t>(m_cornerCount);
  m_pairIdxArray = Md2Alloc<uint16_t>(m_cornerCount);
  // Room for the worst case, in which no two corners share a pair.
  m_pairs = Md2Alloc<uint16_t>(2 * int64_t(m_cornerCount));
  m_framePositions = Md2Alloc<float>(int64_t(m_frameCount) * m_vertsPerFrame * 3);
  m_st = Md2Alloc<float>(2 * int64_t(m_stCount));
  m_skinNames = Md2Alloc<char[c_md2SkinNameBytes + 1]>(m_skinCount);
  m_frameNames = Md2Alloc<char[c_md2FrameNameBytes + 1]>(m_frameCount);
  for (int i = 0; i < m_skinCount; i++)
    memcpy(m_skinNames[i], file + h.ofsSkins + int64_t(i) * c_md2SkinNameBytes,
           c_md2SkinNameBytes);

  Md2ReadCorners(this, file, h);
  Md2ReadSt(this, file, h);
  Md2ReadFrames(this, file, h, scale);
  if (!Md2ReadPairs(this)) {
    Free();
    return false;
  }
  return true;
}
