/*
 * Moves triangle-and-line models between disk and memory and derives per-vertex data from them.
 * Bytes pass the header check before they are copied out as one vertex array, three vertices per
 * triangle first and two per line after them; writing lays out the same order behind the header.
 * The two derivation functions work on such an array, compare vertices by their bits and keep no
 * state between calls.
 */
#include "engine/geo.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "engine/files.h"
#include "engine/log.h"

static const char c_geoMagic[4] = {'g', 'e', 'o', ' '};

// `out` is zeroed first and filled only on success, so a refused header leaves counts of 0. The
// size is tested before the magic, which keeps `memcmp` from reading past a short or empty buffer.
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
  // Two triangles and three lines give 3 * 2 + 2 * 3 = 12 vertices.
  size_t count = 3 * size_t(header->triangles) + 2 * size_t(header->lines);
  vertices->resize(count);
  if (count) memcpy(vertices->data(), data + c_geoHeaderBytes, count * sizeof(GeoVertex));
  return true;
}

bool GeoRead(const char* path, GeoHeader* header, std::vector<GeoVertex>* vertices) {
  *header = GeoHeader{0, 0};
  vertices->clear();
  std::vector<uint8_t> bytes;
  // SIZE_MAX sets no size limit; the parse then judges the bytes actually read.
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
    // A model without vertices is written as its header alone.
    ok = FileWriteAtomicPieces(path, pieces, count ? 2 : 1, nullptr);
  }
  return ok;
}

// Gives each vertex the index of the first one with identical bytes and, when given, an equal tag:
// A, B, A yields 0, 1, 0 and returns 2. Being bitwise, it keeps 0.0 and -0.0 apart.
int32_t GeoVerticesShare(const GeoVertex* v, int32_t count, std::vector<uint32_t>* firstSame,
                         const uint64_t* tags) {
  const size_t n = count > 0 ? size_t(count) : 0;
  // A power of two lets a mask replace the modulo, and at least 2n slots keep half of them empty,
  // so every probe ends. For n = 20 this gives 64.
  size_t slots = 16;
  while (slots < 2 * n) slots *= 2;
  std::vector<uint32_t> table(slots, UINT32_MAX);  // open addressing: first vertices
  firstSame->resize(n);
  auto same = [&](size_t a, size_t b) {
    return memcmp(&v[a], &v[b], sizeof(GeoVertex)) == 0 && (!tags || tags[a] == tags[b]);
  };
  int32_t distinct = 0;
  for (size_t i = 0; i < n; i++) {
    uint64_t words[2];
    memcpy(words, &v[i], sizeof words);
    uint64_t h = (words[0] * 0x9E3779B97F4A7C15ull) ^ (words[1] * 0xC2B2AE3D27D4EB4Full) ^
                 (tags ? tags[i] * 0x165667B19E3779F9ull : 0);
    // Multiplication carries only upwards, so high bits are folded down before the mask. The hash
    // merely picks where probing starts; `same` decides equality.
    size_t s = size_t(h ^ (h >> 29)) & (slots - 1);
    while (table[s] != UINT32_MAX && !same(table[s], i)) s = (s + 1) & (slots - 1);
    if (table[s] == UINT32_MAX) {
      table[s] = uint32_t(i);
      distinct++;
    }
    (*firstSame)[i] = table[s];
  }
  return distinct;
}

namespace {

using GeoCorner = std::array<uint32_t, 3>;  // a position's bits

// Bits rather than floats give the map keys a strict order even for NaN.
GeoCorner GeoCornerOf(const GeoVertex& v) {
  GeoCorner c;
  memcpy(c.data(), &v.x, sizeof c);
  return c;
}

// The edge between two corners, whichever way round.
std::pair<GeoCorner, GeoCorner> GeoEdgeOf(const GeoVertex& a, const GeoVertex& b) {
  GeoCorner p = GeoCornerOf(a), q = GeoCornerOf(b);
  return p < q ? std::make_pair(p, q) : std::make_pair(q, p);
}

// Face f's unit normal as signed bytes x, y, z, 0 in the low bytes; 0 for a face without
// area (or not of numbers), whose side no camera can be told to be on.
uint32_t GeoFaceNormalBytes(const GeoVertex* f) {
  const double a[3] = {double(f[1].x) - f[0].x, double(f[1].y) - f[0].y, double(f[1].z) - f[0].z};
  const double b[3] = {double(f[2].x) - f[0].x, double(f[2].y) - f[0].y, double(f[2].z) - f[0].z};
  const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
  const double length = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // Written as a negation so that a NaN length is caught too.
  if (!(length > 0.0) || !std::isfinite(length)) return 0;
  uint32_t word = 0;
  for (int k = 0; k < 3; k++) {
    // The largest part of a unit normal is at least 0.577, or 73 here, so a real face never yields
    // 0. A normal of (0, 0, -1) becomes 0x00810000; the cast through `uint8_t` stops the sign
    // spreading into higher bytes.
    const auto byte = int8_t(lround(n[k] / length * 127.0));
    word |= uint32_t(uint8_t(byte)) << (8 * k);
  }
  return word;
}

}  // namespace

// Gives both ends of a line the normals of the two faces sharing its edge, the lower-numbered face
// in the low 32 bits. Triangle vertices and all other lines keep 0.
void GeoLineFacesBuild(const GeoVertex* v, int32_t triangles, int32_t lines,
                       std::vector<uint64_t>* out) {
  const size_t t = triangles > 0 ? size_t(triangles) : 0, l = lines > 0 ? size_t(lines) : 0;
  out->assign(3 * t + 2 * l, 0);
  std::map<std::pair<GeoCorner, GeoCorner>, std::vector<uint32_t>> edgeFaces;
  for (size_t f = 0; f < t; f++)
    for (size_t i = 0; i < 3; i++) {
      const GeoVertex &a = v[3 * f + i], &b = v[3 * f + (i + 1) % 3];
      // An edge whose ends coincide has no direction to share, so it is not recorded.
      if (GeoCornerOf(a) != GeoCornerOf(b)) edgeFaces[GeoEdgeOf(a, b)].push_back(uint32_t(f));
    }
  const GeoVertex* line = v + 3 * t;
  for (size_t j = 0; j < l; j++) {
    auto it = edgeFaces.find(GeoEdgeOf(line[2 * j], line[2 * j + 1]));
    // A border edge has one face and a branching edge more than two; neither has a single pair of
    // sides.
    if (it == edgeFaces.end() || it->second.size() != 2) continue;
    const uint32_t first = GeoFaceNormalBytes(v + 3 * size_t(it->second[0]));
    const uint32_t second = GeoFaceNormalBytes(v + 3 * size_t(it->second[1]));
    if (!first || !second) continue;
    (*out)[3 * t + 2 * j] = (*out)[3 * t + 2 * j + 1] = first | uint64_t(second) << 32;
  }
}
