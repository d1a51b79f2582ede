#include "engine/geo.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/files.h"
#include "engine/log.h"

static const char c_geoMagic[4] = {'g', 'e', 'o', ' '};

bool GeoHeaderCheck(const uint8_t* header, uint64_t fileSize, const char* name, GeoHeader* out) {
  *out = GeoHeader{0, 0};
  if (fileSize < c_geoHeaderBytes || memcmp(header, c_geoMagic, 4) != 0) {
    LOGE("File %s is not a geometry file.", name);
    return false;
  }
  GeoHeader h;
  memcpy(&h.triangles, header + 4, 4);
  memcpy(&h.lines, header + 8, 4);
  if (h.triangles < 0 || h.lines < 0 || uint64_t(GeoFileBytes(h.triangles, h.lines)) > fileSize) {
    LOGE("Geometry file %s is %llu bytes, too short for %d triangles and %d lines.", name,
         (unsigned long long)fileSize, h.triangles, h.lines);
    return false;
  }
  *out = h;
  return true;
}

bool GeoParse(const uint8_t* data, size_t size, const char* name, GeoHeader* header,
              std::vector<GeoVertex>* vertices) {
  vertices->clear();
  if (!GeoHeaderCheck(data, size, name, header)) return false;
  size_t count = 3 * size_t(header->triangles) + 2 * size_t(header->lines);
  vertices->resize(count);
  if (count) memcpy(vertices->data(), data + c_geoHeaderBytes, count * sizeof(GeoVertex));
  return true;
}

bool GeoRead(const char* path, GeoHeader* header, std::vector<GeoVertex>* vertices) {
  *header = GeoHeader{0, 0};
  vertices->clear();
  std::vector<uint8_t> bytes;
  if (!FileReadWhole(path, SIZE_MAX, &bytes)) {
    LOGE("Cannot open %s for reading.", path);
    return false;
  }
  return GeoParse(bytes.data(), bytes.size(), path, header, vertices);
}

bool GeoWrite(const char* path, const GeoVertex* vertices, int32_t triangles, int32_t lines) {
  const bool ok = GeoWriteQuiet(path, vertices, triangles, lines);
  if (!ok) LOGE("Cannot write %s for writing.", path);
  return ok;
}

bool GeoWriteQuiet(const char* path, const GeoVertex* vertices, int32_t triangles,
                   int32_t lines) {
  bool ok = triangles >= 0 && lines >= 0;
  if (ok) {
    // Whole or not at all: a model cut by a full disk would load as another model.
    size_t count = 3 * size_t(triangles) + 2 * size_t(lines);
    uint8_t header[c_geoHeaderBytes];
    memcpy(header, c_geoMagic, 4);
    memcpy(header + 4, &triangles, 4);
    memcpy(header + 8, &lines, 4);
    const FilePiece pieces[2] = {{header, sizeof header}, {vertices, count * sizeof(GeoVertex)}};
    ok = FileWriteAtomicPieces(path, pieces, count ? 2 : 1, nullptr);
  }
  return ok;
}

int32_t GeoVerticesShare(const GeoVertex* v, int32_t count, std::vector<uint32_t>* firstSame) {
  const size_t n = count > 0 ? size_t(count) : 0;
  size_t slots = 16;
  while (slots < 2 * n) slots *= 2;
  std::vector<uint32_t> table(slots, UINT32_MAX);  // open addressing: first vertices
  firstSame->resize(n);
  int32_t distinct = 0;
  for (size_t i = 0; i < n; i++) {
    uint64_t words[2];
    memcpy(words, &v[i], sizeof words);
    uint64_t h = (words[0] * 0x9E3779B97F4A7C15ull) ^ (words[1] * 0xC2B2AE3D27D4EB4Full);
    size_t s = size_t(h ^ (h >> 29)) & (slots - 1);
    while (table[s] != UINT32_MAX && memcmp(&v[table[s]], &v[i], sizeof(GeoVertex)) != 0)
      s = (s + 1) & (slots - 1);
    if (table[s] == UINT32_MAX) {
      table[s] = uint32_t(i);
      distinct++;
    }
    (*firstSame)[i] = table[s];
  }
  return distinct;
}
