#include "planet/planetdump.h"

#include <charconv>
#include <cmath>
#include <cstdio>

// How far a corner may lie from the unit sphere. The generator's corners are within 1e-7;
// the builder's height steps and the Globe's absolute steps agree only on the sphere.
static const double c_unitTolerance = 1e-5;

// Matches scanf-style patterns over text that knows where it ends: a blank in the pattern
// skips any run of white space (none included), "%d" and "%f" skip white space and read a
// number, every other character must match itself. A failed match sticks.
struct DumpScanner {
  const char* p;
  const char* end;
  bool ok = true;

  static bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  void SkipSpace() {
    while (p < end && IsSpace(*p)) ++p;
  }
  template <typename T>
  void Number(T* value) {
    SkipSpace();
    if (p < end && *p == '+') ++p;
    std::from_chars_result r = std::from_chars(p, end, *value);
    if (r.ec != std::errc()) ok = false;
    p = r.ptr;
  }
  // Fills ints and floats in pattern order; returns whether every field matched.
  bool Match(const char* pattern, int32_t* ints, float* floats = nullptr) {
    for (const char* q = pattern; *q && ok; ++q) {
      if (*q == ' ') {
        SkipSpace();
      } else if (q[0] == '%' && q[1] == 'd') {
        Number(ints++);
        ++q;
      } else if (q[0] == '%' && q[1] == 'f') {
        Number(floats++);
        ++q;
      } else if (p < end && *p == *q) {
        ++p;
      } else {
        ok = false;
      }
    }
    return ok;
  }
};

// Euler's formula for a grid of pentagons and hexagons whose corners each join three tiles.
static bool DumpCountsValid(int32_t tiles, int32_t vertices, int32_t edges) {
  if (tiles < 12 || tiles > c_dumpTileLimit) return false;
  return vertices == 2 * tiles - 4 && edges == 3 * tiles - 6;
}

bool PlanetDumpParse(const char* text, size_t size, PlanetDump* d, const char** reason) {
  *d = PlanetDump();
  DumpScanner in{text, text + size};
  int32_t v[8];
  float f[3];
  if (!in.Match("sphere numtiles=%d numvertices=%d numedges=%d ", v)) {
    *reason = "header";
    return false;
  }
  if (!DumpCountsValid(v[0], v[1], v[2])) {
    *reason = "header counts";
    return false;
  }
  d->numtiles = v[0];
  d->numvertices = v[1];
  d->numedges = v[2];
  d->x.resize(d->numvertices);
  d->y.resize(d->numvertices);
  d->z.resize(d->numvertices);
  d->corners.assign(6 * size_t(d->numtiles), -1);
  d->edges.resize(4 * size_t(d->numedges));
  for (int32_t i = 0; i < d->numvertices; ++i) {
    if (!in.Match("vert id=%d x=%f y=%f z=%f ", v, f)) {
      *reason = "vert line";
      return false;
    }
    d->x[i] = f[0];
    d->y[i] = f[1];
    d->z[i] = f[2];
  }
  for (int32_t t = 0; t < d->numtiles; ++t) {
    bool pentagon = t < 12;
    if (!in.Match(pentagon ? "pentagon id=%d v0=%d v1=%d v2=%d v3=%d v4=%d "
                           : "hexagon id=%d v0=%d v1=%d v2=%d v3=%d v4=%d v5=%d ",
                  v)) {
      *reason = pentagon ? "pentagon line" : "hexagon line";
      return false;
    }
    for (int k = 0; k < (pentagon ? 5 : 6); ++k) d->corners[6 * t + k] = v[1 + k];
  }
  for (int32_t e = 0; e < d->numedges; ++e) {
    if (!in.Match("edge id=%d t0=%d t1=%d v0=%d v1=%d ", v)) {
      *reason = "edge line";
      return false;
    }
    for (int k = 0; k < 4; ++k) d->edges[4 * e + k] = v[1 + k];
  }
  *reason = PlanetDumpCheck(*d);
  return *reason == nullptr;
}

static const char* DumpCheckCorners(const PlanetDump& d) {
  for (int32_t i = 0; i < d.numvertices; ++i) {
    double x = d.x[i], y = d.y[i], z = d.z[i];
    double r = std::sqrt(x * x + y * y + z * z);
    if (!std::isfinite(r) || std::fabs(r - 1.0) > c_unitTolerance) return "corner off the unit sphere";
  }
  std::vector<uint8_t> tilesAt(d.numvertices, 0);
  for (int32_t t = 0; t < d.numtiles; ++t) {
    const int32_t* c = &d.corners[6 * t];
    if ((t < 12) != (c[5] < 0)) return "pentagons are not tiles 0 to 11";
    int n = PlanetDumpCardinality(d, t);
    for (int k = 0; k < n; ++k) {
      if (c[k] < 0 || c[k] >= d.numvertices) return "corner index out of range";
      for (int j = 0; j < k; ++j)
        if (c[j] == c[k]) return "corner repeated in a tile";
      if (++tilesAt[c[k]] > 3) return "corner in more than three tiles";
    }
  }
  for (int32_t i = 0; i < d.numvertices; ++i)
    if (tilesAt[i] != 3) return "corner in fewer than three tiles";
  return nullptr;
}

// Every fan triangle (c0, ck, ck+1) must face outward: its normal points away from the centre.
static const char* DumpCheckWinding(const PlanetDump& d) {
  for (int32_t t = 0; t < d.numtiles; ++t) {
    const int32_t* c = &d.corners[6 * t];
    int n = PlanetDumpCardinality(d, t);
    double ox = d.x[c[0]], oy = d.y[c[0]], oz = d.z[c[0]];
    for (int k = 1; k + 1 < n; ++k) {
      double ax = d.x[c[k]] - ox, ay = d.y[c[k]] - oy, az = d.z[c[k]] - oz;
      double bx = d.x[c[k + 1]] - ox, by = d.y[c[k + 1]] - oy, bz = d.z[c[k + 1]] - oz;
      double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
      if (nx * ox + ny * oy + nz * oz <= 0.0) return "tile not counter-clockwise from outside";
    }
  }
  return nullptr;
}

// Ring position of corner v in tile t, or -1.
static int DumpRingIndex(const PlanetDump& d, int32_t t, int32_t v) {
  for (int k = 0; k < PlanetDumpCardinality(d, t); ++k)
    if (d.corners[6 * t + k] == v) return k;
  return -1;
}

// The side of tile t running from corner a to corner b, counter-clockwise: its ring position,
// else -1 (also when a and b are not consecutive in that direction).
static int DumpRingSide(const PlanetDump& d, int32_t t, int32_t a, int32_t b) {
  int i = DumpRingIndex(d, t, a);
  if (i < 0) return -1;
  int n = PlanetDumpCardinality(d, t);
  return d.corners[6 * t + (i + 1) % n] == b ? i : -1;
}

// Each edge joins two tiles over one side of each, run in opposite directions (the two tiles
// wind alike); every side of every tile has exactly one edge, so a pentagon gets five edges
// and a hexagon six, and the builder's corner-to-tiles table fills from the edges alone.
static const char* DumpCheckEdges(const PlanetDump& d) {
  std::vector<uint8_t> sides(d.numtiles, 0);
  std::vector<int32_t> vtiles(3 * size_t(d.numvertices), -1);
  for (int32_t e = 0; e < d.numedges; ++e) {
    const int32_t* r = &d.edges[4 * e];
    int32_t t0 = r[0], t1 = r[1], v0 = r[2], v1 = r[3];
    if (t0 < 0 || t0 >= d.numtiles || t1 < 0 || t1 >= d.numtiles) return "edge tile out of range";
    if (t0 == t1) return "edge joins a tile to itself";
    if (v0 < 0 || v0 >= d.numvertices || v1 < 0 || v1 >= d.numvertices) return "edge corner out of range";
    int s0 = DumpRingSide(d, t0, v0, v1), s1 = DumpRingSide(d, t1, v1, v0);
    if (s0 < 0 || s1 < 0) {
      s0 = DumpRingSide(d, t0, v1, v0);
      s1 = DumpRingSide(d, t1, v0, v1);
    }
    if (s0 < 0 || s1 < 0) return "edge corners not a shared side of both tiles";
    if ((sides[t0] & (1 << s0)) || (sides[t1] & (1 << s1))) return "tile side with two edges";
    sides[t0] |= uint8_t(1 << s0);
    sides[t1] |= uint8_t(1 << s1);
    for (int32_t vert : {v0, v1}) {
      for (int32_t tile : {t0, t1}) {
        int32_t* slot = &vtiles[3 * size_t(vert)];
        int k = 0;
        while (k < 3 && slot[k] != -1 && slot[k] != tile) ++k;
        if (k == 3) return "corner in more than three tiles";
        slot[k] = tile;
      }
    }
  }
  for (int32_t t = 0; t < d.numtiles; ++t)
    if (sides[t] != (t < 12 ? 0x1f : 0x3f)) return "tile side without an edge";
  for (int32_t i = 0; i < d.numvertices; ++i)
    if (vtiles[3 * size_t(i) + 2] == -1) return "corner in fewer than three tiles of the edges";
  return nullptr;
}

const char* PlanetDumpCheck(const PlanetDump& d) {
  if (!DumpCountsValid(d.numtiles, d.numvertices, d.numedges)) return "counts";
  if (d.x.size() != size_t(d.numvertices) || d.y.size() != size_t(d.numvertices) ||
      d.z.size() != size_t(d.numvertices) || d.corners.size() != 6 * size_t(d.numtiles) ||
      d.edges.size() != 4 * size_t(d.numedges))
    return "table sizes";
  const char* fault = DumpCheckCorners(d);
  if (!fault) fault = DumpCheckWinding(d);
  if (!fault) fault = DumpCheckEdges(d);
  return fault;
}

void PlanetDumpFormat(const PlanetDump& d, std::string* text) {
  char line[160];
  auto put = [&](int len) { text->append(line, size_t(len)); };
  put(snprintf(line, sizeof line, "sphere numtiles=%d numvertices=%d numedges=%d\n", d.numtiles,
               d.numvertices, d.numedges));
  for (int32_t i = 0; i < d.numvertices; ++i)
    put(snprintf(line, sizeof line, "vert id=%d x=%.9g y=%.9g z=%.9g\n", i, double(d.x[i]),
                 double(d.y[i]), double(d.z[i])));
  for (int32_t t = 0; t < d.numtiles; ++t) {
    const int32_t* c = &d.corners[6 * t];
    if (t < 12)
      put(snprintf(line, sizeof line, "pentagon id=%d v0=%d v1=%d v2=%d v3=%d v4=%d\n", t, c[0],
                   c[1], c[2], c[3], c[4]));
    else
      put(snprintf(line, sizeof line, "hexagon id=%d v0=%d v1=%d v2=%d v3=%d v4=%d v5=%d\n", t,
                   c[0], c[1], c[2], c[3], c[4], c[5]));
  }
  for (int32_t e = 0; e < d.numedges; ++e) {
    const int32_t* r = &d.edges[4 * e];
    put(snprintf(line, sizeof line, "edge id=%d t0=%d t1=%d v0=%d v1=%d\n", e, r[0], r[1], r[2],
                 r[3]));
  }
}
