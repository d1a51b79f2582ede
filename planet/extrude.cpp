#include "planet/extrude.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/noise.h"
#include "planet/globe.h"

static ExtrudeSettings s_settings;

// The working state of one build. Output vertices are per-tile copies of the dump corners,
// so neighbouring tiles can stand at different heights; faces below numtiles are tile tops
// (face t is tile t), later faces are walls with four corners.
struct ExtrudeWork {
  const PlanetDump* dump;
  int32_t numtiles;
  std::vector<int32_t> neighbours;  // 6 per tile, dump edge order, -1 unused
  std::vector<int32_t> ncount;
  std::vector<int32_t> vtiles;      // 3 per dump corner: the tiles meeting there
  std::vector<int32_t> heights;
  std::vector<float> vx, vy, vz, shade;
  int32_t numnewvt = 0;
  std::vector<int32_t> faces;       // 6 output vertices per face, -1 unused
  int32_t numfaces = 0;
  std::vector<int32_t> lines;       // 2 output vertices per line
  int32_t numlines = 0;
  std::vector<int32_t> continent;   // per tile
  std::vector<std::vector<int32_t>> contlists;  // ascending tile numbers per continent
  float palette[c_extrudePaletteEntries][3];
};

static int32_t ExtrudeFaceCorners(const ExtrudeWork& w, int32_t face) {
  const int32_t* c = &w.faces[6 * size_t(face)];
  int32_t n = 0;
  while (n < 6 && c[n] != -1) ++n;
  return n;
}

static int32_t ExtrudeTileCorners(const ExtrudeWork& w, int32_t t) {
  return w.neighbours[6 * size_t(t) + 5] == -1 ? 5 : 6;
}

static void ExtrudeLineAdd(ExtrudeWork* w, int32_t a, int32_t b) {
  if (!ASSERT(2 * size_t(w->numlines) + 1 < w->lines.size())) return;
  w->lines[2 * size_t(w->numlines)] = a;
  w->lines[2 * size_t(w->numlines) + 1] = b;
  ++w->numlines;
}

// Face number `face count` (tile t while the dump is read) gets its own copy of each corner.
static void extrude_copy_tile_corners(ExtrudeWork* w, int32_t t) {
  const PlanetDump& d = *w->dump;
  int32_t face = w->numfaces++;
  for (int32_t k = 0; k < 6; ++k) {
    int32_t v = d.corners[6 * size_t(t) + k];
    if (v == -1) continue;
    int32_t nv = w->numnewvt++;
    w->vx[nv] = d.x[v];
    w->vy[nv] = d.y[v];
    w->vz[nv] = d.z[v];
    w->faces[6 * size_t(face) + k] = nv;
  }
}

static void extrude_add_vertex_tile(ExtrudeWork* w, int32_t v, int32_t t) {
  int32_t* slot = &w->vtiles[3 * size_t(v)];
  int32_t i = 0;
  while (i < 3 && slot[i] != -1 && slot[i] != t) ++i;
  if (ASSERT(i < 3)) slot[i] = t;
}

static void ExtrudeEdgesRead(ExtrudeWork* w) {
  const PlanetDump& d = *w->dump;
  for (int32_t e = 0; e < d.numedges; ++e) {
    const int32_t* r = &d.edges[4 * size_t(e)];
    int32_t t0 = r[0], t1 = r[1];
    // The dump check guarantees each tile exactly as many edges as corners.
    if (ASSERT(w->ncount[t0] < 6 && w->ncount[t1] < 6)) {
      w->neighbours[6 * size_t(t0) + w->ncount[t0]++] = t1;
      w->neighbours[6 * size_t(t1) + w->ncount[t1]++] = t0;
    }
    extrude_add_vertex_tile(w, r[2], t0);
    extrude_add_vertex_tile(w, r[2], t1);
    extrude_add_vertex_tile(w, r[3], t0);
    extrude_add_vertex_tile(w, r[3], t1);
  }
}

// The mean of the tile's dump corners.
static void ExtrudeTileCentre(const ExtrudeWork& w, int32_t t, float c[3]) {
  const PlanetDump& d = *w.dump;
  int32_t n = ExtrudeTileCorners(w, t);
  c[0] = c[1] = c[2] = 0.0f;
  for (int32_t k = 0; k < n; ++k) {
    int32_t v = d.corners[6 * size_t(t) + k];
    c[0] += d.x[v];
    c[1] += d.y[v];
    c[2] += d.z[v];
  }
  for (int32_t i = 0; i < 3; ++i) c[i] /= float(n);
}

static void ExtrudeHeights(ExtrudeWork* w) {
  const int32_t v = s_settings.variant;
  // Integer remainders, so a negative variant shifts by a negative offset.
  const float ox = float((7 * v) % 29), oy = float((3 * v) % 29), oz = float((11 * v) % 29);
  for (int32_t t = 0; t < w->numtiles; ++t) {
    float c[3];
    ExtrudeTileCentre(*w, t, c);
    float a = NoiseOctaves2(c[0], c[1]);
    float b = NoiseOctaves2(7.109f - c[0], 0.589f - c[1]);
    float n = NoiseOctaves3(c[0] + ox + 0.4f * a, c[1] + oy + 0.4f * b, c[2] + oz);
    int32_t h = int32_t(n * 20.0f);
    w->heights[t] = s_settings.moon ? std::abs(h) : h;
  }
}

// Numbers seas and landmasses breadth-first from the lowest unassigned tile; returns the
// largest landmass (the first of the largest size), -1 when there is no land.
static int32_t extrude_find_continents(ExtrudeWork* w) {
  const int32_t n = w->numtiles;
  w->continent.assign(n, -1);
  w->contlists.clear();
  int32_t seas = 0, landmasses = 0;
  std::vector<int32_t> queue(n);
  for (int32_t s = 0; s < n; ++s) {
    if (w->continent[s] != -1) continue;
    const bool land = w->heights[s] >= 1;
    const int32_t number = seas + landmasses;
    (land ? landmasses : seas) += 1;
    int32_t head = 0, tail = 0;
    w->continent[s] = number;
    queue[tail++] = s;
    while (head < tail) {
      int32_t t = queue[head++];
      for (int32_t k = 0; k < 6; ++k) {
        int32_t nb = w->neighbours[6 * size_t(t) + k];
        if (nb == -1 || w->continent[nb] != -1 || (w->heights[nb] >= 1) != land) continue;
        w->continent[nb] = number;
        queue[tail++] = nb;
      }
    }
  }
  LOGI("This globe has %d seas and %d landmasses.", seas, landmasses);
  w->contlists.resize(size_t(seas) + landmasses);
  for (int32_t t = 0; t < n; ++t) w->contlists[w->continent[t]].push_back(t);
  int32_t best = -1;
  size_t bestSize = 0;
  for (size_t c = 0; c < w->contlists.size(); ++c) {
    const std::vector<int32_t>& list = w->contlists[c];
    if (w->heights[list[0]] >= 1 && list.size() > bestSize) {
      best = int32_t(c);
      bestSize = list.size();
    }
  }
  LOGI("Largest land mass is continent %d of size %d", best, int32_t(bestSize));
  return best;
}

int32_t ExtrudeRingChanges(const int32_t* neighbours, const int32_t* heights, int32_t t) {
  // Order the neighbours into a ring: from slot 0, each next one borders the one before.
  const int32_t* nb = &neighbours[6 * size_t(t)];
  const int32_t n = nb[5] == -1 ? 5 : 6;
  int32_t ring[6];
  bool taken[6] = {false, false, false, false, false, false};
  ring[0] = nb[0];
  taken[0] = true;
  int32_t len = 1;
  for (; len < n; ++len) {
    const int32_t* prev = &neighbours[6 * size_t(ring[len - 1])];
    int32_t next = -1;
    for (int32_t s = 0; s < n && next < 0; ++s)
      if (!taken[s] && std::find(prev, prev + 6, nb[s]) != prev + 6) next = s;
    if (!ASSERT(next >= 0)) break;
    taken[next] = true;
    ring[len] = nb[next];
  }
  int32_t changes = 0;
  for (int32_t k = 0; k < len; ++k)
    changes += (heights[ring[k]] >= 1) != (heights[ring[(k + 1) % len]] >= 1);
  return changes;
}

// A land tile whose ring of neighbours has two or three separate runs of land is a narrow
// neck of the landmass; turning it to water splits the landmass there. Heights change in
// place, so later tiles see earlier changes.
static int32_t extrude_break_landmass(ExtrudeWork* w, int32_t c) {
  int32_t broken = 0;
  for (int32_t t : w->contlists[c]) {
    const int32_t changes = ExtrudeRingChanges(w->neighbours.data(), w->heights.data(), t);
    if (changes == 4 || changes == 6) {
      w->heights[t] = 0;
      ++broken;
    }
  }
  return broken;
}

static void ExtrudeRaise(ExtrudeWork* w) {
  for (int32_t t = 0; t < w->numtiles; ++t) {
    const float s = 1.0f + HEIGHT_STEP * float(std::max(w->heights[t], 0));
    const int32_t* f = &w->faces[6 * size_t(t)];
    const int32_t n = f[5] == -1 ? 5 : 6;
    for (int32_t k = 0; k < n; ++k) {
      w->vx[f[k]] *= s;
      w->vy[f[k]] *= s;
      w->vz[f[k]] *= s;
    }
    for (int32_t k = 0; k < n; ++k) ExtrudeLineAdd(w, f[k], f[(k + 1) % n]);
  }
}

float ExtrudeCornerShade(int32_t h, int32_t h1, int32_t h2, float ao) {
  h = std::max(h, 0);
  int32_t d1 = std::max(std::max(h1, 0) - h, 0), d2 = std::max(std::max(h2, 0) - h, 0);
  return 1.0f - float(std::min(d1, 4) + std::min(d2, 4)) * ao * 0.125f;
}

static void extrude_corner_shade(ExtrudeWork* w, int32_t t) {
  const PlanetDump& d = *w->dump;
  for (int32_t k = 0; k < 6; ++k) {
    int32_t v = d.corners[6 * size_t(t) + k];
    if (v == -1) continue;
    int32_t other[2] = {-1, -1}, written = 0;
    for (int32_t i = 0; i < 3; ++i) {
      int32_t cand = w->vtiles[3 * size_t(v) + i];
      if (!ASSERT(cand != -1)) continue;
      if (cand != t && written < 2) other[written++] = cand;
    }
    if (!ASSERT(written == 2, "written = %d", written)) continue;
    int32_t newv = w->faces[6 * size_t(t) + k];
    if (!ASSERT(newv >= 0 && newv < w->numnewvt)) continue;
    w->shade[newv] = ExtrudeCornerShade(w->heights[t], w->heights[other[0]],
                                        w->heights[other[1]], s_settings.ambientocclusion);
  }
}

// The output copies of the two corners tile a shares with tile b, the leading one (the later
// in a's counter-clockwise order) first.
static void ExtrudeSharedSide(const ExtrudeWork& w, int32_t a, int32_t b, int32_t* lead,
                              int32_t* trail) {
  const PlanetDump& d = *w.dump;
  const int32_t* ca = &d.corners[6 * size_t(a)];
  const int32_t* cb = &d.corners[6 * size_t(b)];
  int32_t pos[2] = {-1, -1}, found = 0;
  for (int32_t i = 0; i < 6 && found < 2; ++i)
    if (ca[i] != -1 && std::find(cb, cb + 6, ca[i]) != cb + 6) pos[found++] = i;
  *lead = *trail = -1;
  if (!ASSERT(found == 2)) return;
  const bool adjacent = pos[1] - pos[0] == 1;
  const int32_t* fa = &w.faces[6 * size_t(a)];
  *lead = fa[adjacent ? pos[1] : pos[0]];
  *trail = fa[adjacent ? pos[0] : pos[1]];
}

// The wall between tiles a and b: q0 and q3 are copies of one dump corner, q1 and q2 of the
// other, so (q0, q1, q2, q3) runs from a's top down to b's top and faces the lower tile.
static void extrude_shared_edge(const ExtrudeWork& w, int32_t a, int32_t b, int32_t q[4]) {
  ExtrudeSharedSide(w, a, b, &q[0], &q[1]);
  ExtrudeSharedSide(w, b, a, &q[2], &q[3]);
}

static void ExtrudeWalls(ExtrudeWork* w) {
  const PlanetDump& d = *w->dump;
  for (int32_t e = 0; e < d.numedges; ++e) {
    int32_t q[4];
    extrude_shared_edge(*w, d.edges[4 * size_t(e)], d.edges[4 * size_t(e) + 1], q);
    if (!ASSERT(q[0] >= 0 && q[1] >= 0 && q[2] >= 0 && q[3] >= 0)) continue;
    if (!ASSERT(size_t(w->numfaces) < w->faces.size() / 6)) return;
    int32_t* f = &w->faces[6 * size_t(w->numfaces++)];
    std::copy(q, q + 4, f);
    ExtrudeLineAdd(w, q[1], q[2]);
    ExtrudeLineAdd(w, q[3], q[0]);
  }
}

float extrude_hue(int32_t index) {
  static const float hues[6] = {7.0f / 360.0f,   93.0f / 360.0f,  228.0f / 360.0f,
                                279.0f / 360.0f, 164.0f / 360.0f, 27.0f / 360.0f};
  return index >= 0 && index < 6 ? hues[index] : 0.0f;
}

static void ExtrudeHsv(float H, float S, float V, float out[3]) {
  if (S == 0.0f) {
    out[0] = out[1] = out[2] = V;
    return;
  }
  const int32_t i = int32_t(std::floor(6.0f * H));
  const float f = 6.0f * H - float(i);
  const float p = V * (1.0f - S), q = V * (1.0f - f * S), t = V * (1.0f - (1.0f - f) * S);
  const float rgb[6][3] = {{V, t, p}, {q, V, p}, {p, V, t}, {p, q, V}, {t, p, V}, {V, p, q}};
  const int32_t row = i >= 0 && i < 5 ? i : 5;
  std::copy(rgb[row], rgb[row] + 3, out);
}

void ExtrudePaletteBuild(const ExtrudeSettings& s, float palette[c_extrudePaletteEntries][3]) {
  for (int32_t h = -19; h <= 19; ++h) {
    float H, S, V;
    if (s.moon) {
      H = 0.124f;
      S = 0.012f * float(h);
      V = 0.5f + float(h) / 100.0f;
    } else if (h > 0) {
      H = h <= 2 ? 50.0f / 360.0f : extrude_hue(s.landhue);
      S = 0.34f + 0.0375f * float(h);
      V = 0.75f - 0.025f * float(h);
    } else {
      const int32_t k = h + 19;
      H = extrude_hue(s.seahue);
      S = 1.0f - 0.03f * float(k);
      V = 0.32f + 0.01f * float(k);
    }
    ExtrudeHsv(H, S, V, palette[h + 19]);
  }
}

void ExtrudeColour(const float rgb[3], float shade, uint8_t out[3]) {
  static const float fade[3] = {0.04f, 0.04f, 0.22f};  // unlit light fades toward dark blue
  for (int32_t i = 0; i < 3; ++i) {
    float v = (shade * rgb[i] + (1.0f - shade) * fade[i]) * 255.999f;
    out[i] = uint8_t(v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f);  // NaN gives 0
  }
}

static GeoVertex ExtrudeVertex(const ExtrudeWork& w, int32_t v, const float rgb[3], float shade) {
  GeoVertex g{w.vx[v], w.vy[v], w.vz[v], 0, 0, 0, 255};
  uint8_t c[3];
  ExtrudeColour(rgb, shade, c);
  g.r = c[0];
  g.g = c[1];
  g.b = c[2];
  return g;
}

static void ExtrudeGeometry(const ExtrudeWork& w, ExtrudeResult* r) {
  const float ao = s_settings.ambientocclusion;
  r->triangles = 0;
  for (int32_t f = 0; f < w.numfaces; ++f) r->triangles += std::max(ExtrudeFaceCorners(w, f) - 2, 0);
  r->lines = w.numlines;
  r->faces = w.numfaces;
  r->geo.clear();
  r->geo.reserve(3 * size_t(r->triangles) + 2 * size_t(r->lines));
  for (int32_t f = 0; f < w.numfaces; ++f) {
    const int32_t* c = &w.faces[6 * size_t(f)];
    const int32_t n = ExtrudeFaceCorners(w, f);
    const bool top = f < w.numtiles;
    // Heights outside -19 .. 19 do not come from noise within -1 .. 1; clamp to the palette.
    const int32_t entry = top ? std::clamp(w.heights[f] + 19, 0, c_extrudePaletteEntries - 1) : 20;
    for (int32_t k = 1; k + 1 < n; ++k) {
      const int32_t tri[3] = {c[0], c[k], c[k + 1]};
      float r3[3], mean = 0.0f;
      for (int32_t i = 0; i < 3; ++i) {
        r3[i] = std::sqrt(w.vx[tri[i]] * w.vx[tri[i]] + w.vy[tri[i]] * w.vy[tri[i]] +
                          w.vz[tri[i]] * w.vz[tri[i]]);
        mean += r3[i];
      }
      mean /= 3.0f;
      for (int32_t i = 0; i < 3; ++i) {
        // The upper edge of a wall is lighter than its foot.
        float shade = top ? w.shade[tri[i]] : r3[i] > mean ? 1.0f - 0.2f * ao : 1.0f - 0.45f * ao;
        r->geo.push_back(ExtrudeVertex(w, tri[i], w.palette[entry], shade));
      }
    }
  }
  for (int32_t l = 0; l < w.numlines; ++l) {
    for (int32_t i = 0; i < 2; ++i) {
      int32_t v = w.lines[2 * size_t(l) + i];
      r->geo.push_back(GeoVertex{w.vx[v], w.vy[v], w.vz[v], c_extrudeOutlineGrey,
                                         c_extrudeOutlineGrey, c_extrudeOutlineGrey, 255});
    }
  }
}

// One tile record as the Globe loads it: neighbours in dump edge order; attribute bits,
// continent and edge costs zero (the loader fills them).
static TileNode ExtrudeTopRecord(const ExtrudeWork& w, int32_t t) {
  TileNode node;
  memset(&node, 0, sizeof node);
  const int32_t* f = &w.faces[6 * size_t(t)];
  const int32_t n = ExtrudeTileCorners(w, t);
  Vec3 pos{0.0f, 0.0f, 0.0f};
  for (int32_t k = 0; k < n; ++k) pos += Vec3{w.vx[f[k]], w.vy[f[k]], w.vz[f[k]]};
  node.nr = t;
  node.pos = Vec3{pos.x / float(n), pos.y / float(n), pos.z / float(n)};
  node.terrain = w.heights[t] < 1 ? TERRAIN_WATER : TERRAIN_LAND;
  node.height = int8_t(w.heights[t]);
  node.cardinality = int8_t(n);
  memcpy(node.neighbours, &w.neighbours[6 * size_t(t)], sizeof node.neighbours);
  return node;
}

static float ExtrudeHexWidth(const PlanetDump& d) {
  float sum = 0.0f;
  for (int32_t t = 12; t < d.numtiles; ++t) {
    int32_t a = d.corners[6 * size_t(t)], b = d.corners[6 * size_t(t) + 3];
    float dx = d.x[a] - d.x[b], dy = d.y[a] - d.y[b], dz = d.z[a] - d.z[b];
    sum += std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  return sum / float(d.numtiles - 12);
}

static void ExtrudeTopology(const ExtrudeWork& w, ExtrudeResult* r) {
  char header[96];
  int len = snprintf(header, sizeof header, "planet sz=%d hexw=%f\n", w.numtiles, double(r->hexw));
  r->top.assign(header, size_t(len));
  for (int32_t t = 0; t < w.numtiles; ++t) {
    const TileNode node = ExtrudeTopRecord(w, t);
    r->top.append(reinterpret_cast<const char*>(&node), sizeof node);
  }
}

bool ExtrudeBuild(const PlanetDump& d, ExtrudeResult* r) {
  *r = ExtrudeResult();
  if (d.numtiles <= 12) return false;
  ExtrudeWork w;
  w.dump = &d;
  w.numtiles = d.numtiles;
  w.neighbours.assign(6 * size_t(d.numtiles), -1);
  w.ncount.assign(d.numtiles, 0);
  w.vtiles.assign(3 * size_t(d.numvertices), -1);
  w.heights.assign(d.numtiles, 0);
  // Every corner copy, face and line the build makes: 3 copies per corner, numtiles +
  // numedges faces, outlines plus two lines per wall.
  for (std::vector<float>* a : {&w.vx, &w.vy, &w.vz, &w.shade}) a->assign(4 * size_t(d.numvertices), 1.0f);
  w.faces.assign(6 * 4 * size_t(d.numtiles), -1);
  w.lines.assign(2 * 2 * (size_t(d.numedges) + 3 * size_t(d.numtiles)), -1);
  ExtrudePaletteBuild(s_settings, w.palette);

  LOGI("Reading %d verts...", d.numvertices);
  LOGI("Reading 12 pentagons...");
  for (int32_t t = 0; t < 12; ++t) extrude_copy_tile_corners(&w, t);
  LOGI("Reading %d hexagons...", d.numtiles - 12);
  for (int32_t t = 12; t < d.numtiles; ++t) extrude_copy_tile_corners(&w, t);
  LOGI("Reading %d edges...", d.numedges);
  ExtrudeEdgesRead(&w);
  for (int32_t i = 0; i < d.numvertices; ++i) {
    ASSERT(w.vtiles[3 * size_t(i)] != -1);
    ASSERT(w.vtiles[3 * size_t(i) + 1] != -1);
    ASSERT(w.vtiles[3 * size_t(i) + 2] != -1);
  }
  r->hexw = ExtrudeHexWidth(d);

  ExtrudeHeights(&w);
  const int32_t largest = extrude_find_continents(&w);
  r->continents = int32_t(w.contlists.size());
  if (largest >= 0) {
    for (int32_t t : w.contlists[largest])
      if (w.heights[t] > 0) --w.heights[t];
    r->brokenPlaces = extrude_break_landmass(&w, largest);
  }
  LOGI("Broke largest landmass at %d places.", r->brokenPlaces);
  ExtrudeRaise(&w);
  for (int32_t t = 0; t < d.numtiles; ++t) extrude_corner_shade(&w, t);
  ExtrudeWalls(&w);
  ExtrudeTopology(w, r);
  ExtrudeGeometry(w, r);
  r->heights = w.heights;
  return true;
}

void ExtrudeSettingsApply(const char (*lines)[c_extrudeSettingsLineBytes]) {
  for (int32_t i = 0; lines && lines[i][0]; ++i) {
    const char* line = lines[i];
    const char* end = line + strnlen(line, c_extrudeSettingsLineBytes);
    auto number = [&](const char* key, auto* value) {
      size_t n = strlen(key);
      if (size_t(end - line) < n || memcmp(line, key, n) != 0) return;
      std::remove_reference_t<decltype(*value)> v;
      if (std::from_chars(line + n, end, v).ec == std::errc()) *value = v;
    };
    number("variant=", &s_settings.variant);
    number("land=", &s_settings.land);
    number("landhue=", &s_settings.landhue);
    number("seahue=", &s_settings.seahue);
    number("moon=", &s_settings.moon);
    number("ambientocclusion=", &s_settings.ambientocclusion);
  }
}

const ExtrudeSettings& ExtrudeSettingsGet() { return s_settings; }

// A dump of c_dumpTileLimit tiles is about 5 MB; a file many times that size is no dump.
constexpr size_t c_dumpFileLimit = 64u << 20;


int32_t extrude_planet(const char* dumpPath, const char* geoPath, const char* topPath,
                       const char (*settings)[c_extrudeSettingsLineBytes]) {
  std::vector<uint8_t> text;
  if (!FileReadWhole(dumpPath, c_dumpFileLimit, &text)) {
    LOGE("Cannot open %s for reading.", dumpPath);
    exit(1);
  }
  PlanetDump dump;
  const char* fault = nullptr;
  if (!PlanetDumpParse((const char*)text.data(), text.size(), &dump, &fault) || dump.numtiles <= 12) {
    LOGE("File %s has invalid planet dump format.", dumpPath);
    LOGI("Planet dump refused: %s.", fault ? fault : "no hexagons");
    exit(1);
  }
  ExtrudeSettingsApply(settings);
  LOGI("Using variant %d, land %d", s_settings.variant, s_settings.land);
  ExtrudeResult r;
  ExtrudeBuild(dump, &r);
  if (!FileWriteAtomicPath(topPath, r.top.data(), r.top.size(), nullptr)) {
    LOGE("Cannot open %s for writing.", topPath);
    exit(1);
  }
  LOGI("Wrote %d nodes of %zu bytes each.", dump.numtiles, sizeof(TileNode));
  if (!GeoWrite(geoPath, r.geo.data(), r.triangles, r.lines)) exit(1);
  LOGI("Generated %d triangles, %d faces, %d lines.", r.triangles, r.faces, r.lines);
  return 0;
}
