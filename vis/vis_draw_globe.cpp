// The globe surfaces (one static model per world) as drawn: stored by cells, without what
// cannot show, each frame only the cells that may show and of their outlines what the view
// can tell apart.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/geo.h"
#include "engine/graphics.h"
#include "engine/log.h"
#include "sim/wld.h"
#include "vis/vis.h"
#include "vis/vis_uniforms.h"

// A model the drawing may use: loaded into a slot that holds vertices.
static const ModelEntry* VisModelEntry(const ModelDB& db, int32_t model) {
  if (model < 0 || model >= c_modelDBCapacity) return nullptr;
  const ModelEntry& e = db.m_models[model];
  if (e.vertCount <= 0) return nullptr;
  return &e;
}

static bool VisSamePosition(const GeoVertex& a, const GeoVertex& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

static bool VisSameVertex(const GeoVertex& a, const GeoVertex& b) {
  return VisSamePosition(a, b) && a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A line's two ends in a fixed order, so that a line and its reverse compare equal.
static void VisLineEnds(const GeoVertex* line, GeoVertex ends[2]) {
  const bool swap = memcmp(&line[1], &line[0], sizeof(GeoVertex)) < 0;
  ends[0] = line[swap ? 1 : 0];
  ends[1] = line[swap ? 0 : 1];
}

// Which lines repeat an earlier opaque line exactly (drawn again over it, the copy changes no
// pixel). The lines are found by their ends' bytes in an open-addressed table of the first
// line with each pair of ends: one look-up a line, where sorting them took most of the build.
static std::vector<uint8_t> VisRepeatedLines(const GeoVertex* lines, int32_t count) {
  const size_t n = count > 0 ? size_t(count) : 0;
  size_t slots = 16;
  while (slots < 2 * n) slots *= 2;
  std::vector<uint32_t> table(slots, UINT32_MAX);
  std::vector<uint8_t> repeated(n, 0);
  for (size_t l = 0; l < n; l++) {
    GeoVertex b[2];
    VisLineEnds(lines + 2 * l, b);
    uint64_t words[4];
    static_assert(sizeof words == sizeof b);
    memcpy(words, b, sizeof words);
    const uint64_t h = (words[0] * 0x9E3779B97F4A7C15ull) ^ (words[1] * 0xC2B2AE3D27D4EB4Full) ^
                       (words[2] * 0x165667B19E3779F9ull) ^ (words[3] * 0xD6E8FEB86659FD93ull);
    size_t s = size_t(h ^ (h >> 29)) & (slots - 1);
    GeoVertex a[2];
    for (; table[s] != UINT32_MAX; s = (s + 1) & (slots - 1)) {
      VisLineEnds(lines + 2 * size_t(table[s]), a);
      if (memcmp(a, b, sizeof a) == 0) break;
    }
    if (table[s] == UINT32_MAX) {
      table[s] = uint32_t(l);
      continue;
    }
    const bool opaque = b[0].a == 255 && b[1].a == 255;
    if (opaque && VisSameVertex(a[0], b[0]) && VisSameVertex(a[1], b[1])) repeated[l] = 1;
  }
  return repeated;
}

// The length of an upright line, along its ends' common direction from the centre (the
// corner of a step between tiles of two heights), 0 for any other.
static float VisUprightLength(const GeoVertex& p, const GeoVertex& q) {
  const Vec3 a = {p.x, p.y, p.z}, b = {q.x, q.y, q.z};
  const float ra = a.Length(), rb = b.Length();
  if (!(ra > 0.0f) || !(rb > 0.0f)) return 0.0f;
  return (a * (1.0f / ra) - b * (1.0f / rb)).Length() < 1e-5f ? fabsf(rb - ra) : 0.0f;
}

// The height of a triangle of a step's wall (one of its sides is upright), 0 for a tile's top.
static float VisWallHeight(const GeoVertex* c) {
  return fmaxf(VisUprightLength(c[0], c[1]),
               fmaxf(VisUprightLength(c[1], c[2]), VisUprightLength(c[2], c[0])));
}

// The cone from the centre that holds each cell's vertices (`kept`, stored cell by cell as the
// drawing has them) and their largest distance from the centre. A cell about the centre, or
// one with no vertices, gets a spread of pi, which no view hides.
static void VisCellConesBuild(VisGlobeDraw& d, const GeoVertex* kept) {
  for (int c = 0; c < VIS_SURFACE_CELLS; c++) {
    const GeoVertex* corners[2] = {kept + 3 * size_t(d.triFirst[c]),
                                   kept + 3 * size_t(d.triangles) + 2 * size_t(d.lineFirst[c])};
    const size_t counts[2] = {3 * size_t(d.triFirst[c + 1] - d.triFirst[c]),
                              2 * size_t(d.lineFirst[c + 1] - d.lineFirst[c])};
    Vec3 sum = {0, 0, 0};
    float reach = 0.0f;
    for (int k = 0; k < 2; k++) {
      for (size_t i = 0; i < counts[k]; i++) {
        Vec3 p = {corners[k][i].x, corners[k][i].y, corners[k][i].z};
        float r = p.Length();
        if (r > 0.0f) sum = sum + p * (1.0f / r);
        reach = fmaxf(reach, r);
      }
    }
    float spread = float(M_PI);
    Vec3 axis = {0, 0, 1};
    if (sum.Length() > 0.0f) {
      axis = Normalize(sum);
      float cosMin = 1.0f;
      for (int k = 0; k < 2; k++) {
        for (size_t i = 0; i < counts[k]; i++) {
          Vec3 p = {corners[k][i].x, corners[k][i].y, corners[k][i].z};
          float r = p.Length();
          cosMin = r > 0.0f ? fminf(cosMin, Dot(axis, p) / r) : -1.0f;
        }
      }
      spread = acosf(fmaxf(-1.0f, fminf(1.0f, cosMin)));
    }
    d.cellAxis[c] = axis;
    d.cellSpread[c] = spread;
    d.cellReach[c] = reach;
  }
}

// Each of the first `triangles` triangles of `corners` (indices into `vertices`, three a
// triangle, counter-clockwise seen from outside) gets its face normal on the vertex that ends
// its corners, which a flat output of the vertex stage hands the whole triangle. A vertex ends
// at most one normal: where the last corner holds another, the corners are turned (their
// winding kept) to end on one that is free or holds the same, or else end on a copy of the
// last vertex, added to `vertices`. Returns the normals, one per vertex (0 where none ends).
static std::vector<Vec3> VisFaceNormalsPlace(int32_t triangles, std::vector<uint32_t>& corners,
                                             std::vector<GeoVertex>& vertices) {
  std::vector<Vec3> normals(vertices.size(), Vec3{0, 0, 0});
  std::vector<uint8_t> taken(vertices.size(), 0);
  for (size_t t = 0; t < size_t(triangles); t++) {
    uint32_t* c = &corners[3 * t];
    Vec3 p[3];
    for (int k = 0; k < 3; k++) p[k] = {vertices[c[k]].x, vertices[c[k]].y, vertices[c[k]].z};
    Vec3 n = Cross(p[1] - p[0], p[2] - p[0]);
    n = n.Length() > 0.0f ? Normalize(n) : Vec3{0, 0, 0};
    auto fits = [&](uint32_t v) {
      return !taken[v] || memcmp(&normals[v], &n, sizeof n) == 0;
    };
    if (!fits(c[2])) {
      if (fits(c[0])) {
        std::rotate(c, c + 1, c + 3);  // (0 1 2) -> (1 2 0)
      } else if (fits(c[1])) {
        std::rotate(c, c + 2, c + 3);  // (0 1 2) -> (2 0 1)
      } else {
        const GeoVertex copy = vertices[c[2]];
        vertices.push_back(copy);
        normals.push_back(Vec3{0, 0, 0});
        taken.push_back(0);
        c[2] = uint32_t(vertices.size() - 1);
      }
    }
    normals[c[2]] = n;
    taken[c[2]] = 1;
  }
  return normals;
}

uint64_t VisSurfaceLayoutCreate(uint64_t vbuffer) {
  static const VLayoutAttrib attribs[2] = {VLAYOUT_FLOAT3, VLAYOUT_UBYTE4};
  return vbuffer ? VLayoutCreate(vbuffer, sizeof(GeoVertex), 2, attribs, 0, 0, 0) : 0;
}

// The surface model drawn as it is but for what cannot show: triangles of no area and lines
// of no length (the walls between tiles of one height), and the second outline of a side two
// tiles of one height share. About half the primitives reach the rasteriser; the picture is
// the same but where another outline of the same depth met the dropped copy (a corner sample
// may keep the other's colour). The rest is stored cell by cell, so that a frame can leave out
// the cells outside the view or behind the globe before any vertex is processed.
void Vis::GlobeDrawBuild(int32_t globe, int32_t model) {
  GlobeDrawDelete(globe);
  const ModelEntry* e = VisModelEntry(m_modelDB, model);
  if (!e || !e->vertexData) return;
  const GeoVertex* v = reinterpret_cast<const GeoVertex*>(e->vertexData);
  const GeoVertex* lines = v + 3 * size_t(e->triangleCount);
  // The primitives kept, as (first vertex, vertex count, cell), triangles first.
  struct Prim {
    const GeoVertex* first;
    int32_t count, cell;
    float upright;  // a line's length when upright, a triangle's height in a wall, else 0
  };
  std::vector<Prim> prims;
  VisGlobeDraw& d = m_globeDraw[globe];
  // Each cell's triangles that are not in a wall, then its lines that are not upright.
  std::vector<int32_t> lying(2 * VIS_SURFACE_CELLS, 0);
  for (int32_t t = 0; t < e->triangleCount; t++) {
    const GeoVertex* c = v + 3 * size_t(t);
    if (VisSamePosition(c[0], c[1]) || VisSamePosition(c[1], c[2]) || VisSamePosition(c[2], c[0]))
      continue;
    Vec3 middle = {c[0].x + c[1].x + c[2].x, c[0].y + c[1].y + c[2].y, c[0].z + c[1].z + c[2].z};
    prims.push_back({c, 3, VisCubeCellOf(middle, VIS_SURFACE_CELL_SIDE), VisWallHeight(c)});
    d.triFirst[prims.back().cell + 1]++;
    if (!(prims.back().upright > 0.0f)) lying[size_t(prims.back().cell)]++;
  }
  std::vector<uint8_t> repeated = VisRepeatedLines(lines, e->lineCount);
  for (int32_t l = 0; l < e->lineCount; l++) {
    const GeoVertex* c = lines + 2 * size_t(l);
    if (repeated[size_t(l)] || VisSamePosition(c[0], c[1])) continue;
    Vec3 middle = {c[0].x + c[1].x, c[0].y + c[1].y, c[0].z + c[1].z};
    prims.push_back({c, 2, VisCubeCellOf(middle, VIS_SURFACE_CELL_SIDE),
                     VisUprightLength(c[0], c[1])});
    d.lineFirst[prims.back().cell + 1]++;
    if (!(prims.back().upright > 0.0f)) lying[VIS_SURFACE_CELLS + size_t(prims.back().cell)]++;
  }
  for (int c = 0; c < VIS_SURFACE_CELLS; c++) {
    d.triFirst[c + 1] += d.triFirst[c];
    d.lineFirst[c + 1] += d.lineFirst[c];
  }
  d.triangles = d.triFirst[VIS_SURFACE_CELLS];
  d.lines = d.lineFirst[VIS_SURFACE_CELLS];
  if (prims.empty()) return;
  // Place each primitive in its cell, in the model's order within the cell, but a cell's
  // wall triangles after its others and its upright lines after its others, the highest or
  // longest of them first: a view takes a cell's primitives up to the lowest that shows.
  std::vector<GeoVertex> kept(3 * size_t(d.triangles) + 2 * size_t(d.lines));
  std::vector<int32_t> nextTri(d.triFirst, d.triFirst + VIS_SURFACE_CELLS);
  std::vector<int32_t> nextLine(d.lineFirst, d.lineFirst + VIS_SURFACE_CELLS);
  std::vector<int32_t> nextWall(VIS_SURFACE_CELLS), nextUpright(VIS_SURFACE_CELLS);
  for (int c = 0; c < VIS_SURFACE_CELLS; c++) {
    d.triWallFirst[c] = nextWall[size_t(c)] = d.triFirst[c] + lying[size_t(c)];
    d.lineUprightFirst[c] = nextUpright[size_t(c)] =
        d.lineFirst[c] + lying[VIS_SURFACE_CELLS + size_t(c)];
  }
  d.wallHeights.assign(size_t(d.triangles), 0.0f);
  d.uprightLengths.assign(size_t(d.lines), 0.0f);
  std::vector<size_t> order(prims.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t i, size_t j) { return prims[i].upright > prims[j].upright; });
  Vec3 lo[VIS_SURFACE_CELLS], hi[VIS_SURFACE_CELLS];
  for (int c = 0; c < VIS_SURFACE_CELLS; c++) {
    lo[c] = {1e30f, 1e30f, 1e30f};
    hi[c] = lo[c] * -1.0f;
  }
  for (size_t i : order) {
    const Prim& p = prims[i];
    const size_t cell = size_t(p.cell);
    size_t at = 3 * size_t(d.triangles);
    if (p.count == 3 && p.upright > 0.0f) {
      const int32_t triangle = nextWall[cell]++;
      d.wallHeights[size_t(triangle)] = p.upright;
      at = 3 * size_t(triangle);
    } else if (p.count == 3) {
      at = 3 * size_t(nextTri[cell]++);
    } else if (p.upright > 0.0f) {
      const int32_t line = nextUpright[cell]++;
      d.uprightLengths[size_t(line)] = p.upright;
      at += 2 * size_t(line);
    } else {
      at += 2 * size_t(nextLine[cell]++);
    }
    for (int32_t k = 0; k < p.count; k++) {
      const GeoVertex& q = p.first[k];
      kept[at + size_t(k)] = q;
      Vec3& l = lo[p.cell];
      Vec3& h = hi[p.cell];
      l = {fminf(l.x, q.x), fminf(l.y, q.y), fminf(l.z, q.z)};
      h = {fmaxf(h.x, q.x), fmaxf(h.y, q.y), fmaxf(h.z, q.z)};
    }
  }
  for (int c = 0; c < VIS_SURFACE_CELLS; c++) {
    bool empty = d.triFirst[c + 1] == d.triFirst[c] && d.lineFirst[c + 1] == d.lineFirst[c];
    d.cellCentre[c] = empty ? Vec3{0, 0, 0} : (lo[c] + hi[c]) * 0.5f;
    d.cellRadius[c] = empty ? 0.0f : (hi[c] - lo[c]).Length() * 0.5f;
  }
  VisCellConesBuild(d, kept.data());
  // Each distinct vertex once, in the order of first use, the corners as indices into them.
  std::vector<uint32_t> indices;
  std::vector<GeoVertex> distinct;
  distinct.reserve(size_t(GeoVerticesShare(kept.data(), int32_t(kept.size()), &indices)));
  for (size_t i = 0; i < kept.size(); i++) {
    if (indices[i] == i) {
      indices[i] = uint32_t(distinct.size());
      distinct.push_back(kept[i]);
    } else {
      indices[i] = indices[indices[i]];  // the first one's new index, set already
    }
  }
  const std::vector<Vec3> normals = VisFaceNormalsPlace(d.triangles, indices, distinct);
  d.vbuffer = VBufferCreate(distinct.size() * sizeof(GeoVertex), distinct.data(), false);
  d.nbuffer = VBufferCreate(normals.size() * sizeof(Vec3), normals.data(), false);
  d.layout = VisSurfaceLayoutCreate(d.vbuffer);
  if (d.layout && VLayoutAttribAdd(d.layout, 2, d.nbuffer, VLAYOUT_FLOAT3)) {
    // The element binding is the layout's own: bind the layout first.
    VLayoutBind(d.layout);
    d.ibuffer = IBufferCreate(indices.size() * sizeof(uint32_t), indices.data(), false);
    VLayoutBind(0);
  }
  if (!d.ibuffer) {
    GlobeDrawDelete(globe);
    return;
  }
  d.model = model;
  LOGI("Surface %d draws %d of %d triangles and %d of %d lines through %zu vertices.", globe,
       d.triangles, e->triangleCount, d.lines, e->lineCount, distinct.size());
}

void Vis::GlobeDrawDelete(int32_t globe) {
  VisGlobeDraw& d = m_globeDraw[globe];
  VLayoutDelete(d.layout);
  IBufferDelete(d.ibuffer);
  VBufferDelete(d.vbuffer);
  VBufferDelete(d.nbuffer);
  d = VisGlobeDraw{};
}

// Whether the sphere (centre, radius) lies wholly behind the sphere of radius `occluder`
// about the origin, seen from `eye`: inside the cone of sight the occluder fills, and farther
// than the occluder's rim.
bool VisSphereOccluded(Vec3 eye, float occluder, Vec3 centre, float radius) {
  float eyeDistance = eye.Length();
  if (occluder <= 0.0f || eyeDistance <= occluder) return false;
  Vec3 toCentre = centre - eye;
  float distance = toCentre.Length();
  if (distance <= radius) return false;
  float rim = sqrtf(eyeDistance * eyeDistance - occluder * occluder);
  if (distance - radius < rim) return false;
  float cone = asinf(occluder / eyeDistance);
  float cosOff = Dot(toCentre, eye * -1.0f) / (distance * eyeDistance);
  float off = acosf(fmaxf(-1.0f, fminf(1.0f, cosOff)));
  return off + asinf(radius / distance) < cone;
}

// A margin (radians) for the rounding of the vertex stage's own test, which meets the same
// bound from the other side.
constexpr float c_cellHiddenMargin = 1e-3f;

bool VisCellHidden(Vec3 eye, float occluder, Vec3 axis, float spread, float reach) {
  float distance = eye.Length();
  if (!(occluder > 0.0f) || !(distance > occluder) || !(spread < float(M_PI))) return false;
  float cosOff = Dot(eye, axis) / distance;
  float off = acosf(fmaxf(-1.0f, fminf(1.0f, cosOff)));
  float horizon = acosf(occluder / distance) + acosf(occluder / fmaxf(reach, occluder));
  return off - spread > horizon + c_cellHiddenMargin;
}

// How a surface cell (the sphere centre, radius) lies to the view's eye: its nearest clip w,
// and the angle between the surface's upright and the line of sight at its middle with the
// widest turn of the upright within it. False where no pixel scale is set, or the cell
// reaches the camera's plane: every line shows there.
static bool VisCellSight(const VisInstanceView& view, Vec3 centre, float radius, float* nearest,
                         float* angle, float* turn) {
  if (!(view.pixelsPerUnit > 0.0f)) return false;
  const float* m = view.mvp.m;  // columns; clip w is row 3, its gradient the world's scale
  float w = m[3] * centre.x + m[7] * centre.y + m[11] * centre.z + m[15];
  *nearest = w - radius * sqrtf(m[3] * m[3] + m[7] * m[7] + m[11] * m[11]);
  float out = centre.Length(), toEye = (view.eye - centre).Length();
  if (!(*nearest > 0.0f) || !(out > 0.0f) || !(toEye > 0.0f)) return false;
  float cosMiddle = Dot(centre, view.eye - centre) / (out * toEye);
  *angle = acosf(fmaxf(-1.0f, fminf(1.0f, cosMiddle)));
  *turn = asinf(fminf(1.0f, radius / out));
  return true;
}

bool VisCellOutlinesShow(const VisInstanceView& view, Vec3 centre, float radius,
                         float spacing) {
  float nearest, angle, turn;
  if (!VisCellSight(view, centre, radius, &nearest, &angle, &turn)) return true;
  // The most face-on the cell can be.
  float facing = angle <= turn ? 1.0f : cosf(angle - turn);
  return spacing * facing * view.pixelsPerUnit >= c_outlineMinPixels * nearest;
}

float VisCellUprightLeast(const VisInstanceView& view, Vec3 centre, float radius,
                          float pixels) {
  float nearest, angle, turn;
  if (!VisCellSight(view, centre, radius, &nearest, &angle, &turn)) return 0.0f;
  // The most edge-on the cell can be: an upright line shows its whole length side on.
  float side = angle + turn >= 0.5f * float(M_PI) ? 1.0f : sinf(angle + turn);
  if (!(side > 0.0f)) return INFINITY;
  return pixels * nearest / (side * view.pixelsPerUnit);
}

// The end of a cell's triangles or lines in a view: all but its upright ones, then those of
// these (in `lengths` from `upright` on, the longest first) as long as `least` or longer.
static int32_t VisCellPrimitivesEnd(const std::vector<float>& lengths, int32_t upright,
                                    int32_t end, float least) {
  const float* first = lengths.data();
  return int32_t(std::partition_point(first + upright, first + end,
                                      [least](float l) { return l >= least; }) -
                 first);
}

// Which of a surface's cells show in the view of this world's drawing, and how: not at all
// (outside the view, or wholly behind the globe), with their outlines, or without them
// (VisCellOutlinesShow). Worked out once for the view and kept for the surface's other draws
// in it.
static void VisSurfaceCellsClassify(const Vis& vis, VisGlobeDraw& d, const World& world) {
  VisSurfaceView key;
  key.mvp = vis.m_mvp;
  VisWorldEye(vis, world, &key.eye, &key.occluder);  // the vertex stage's own hiding sphere
  key.pixelsPerUnit = vis.m_instanceView.on ? vis.m_instanceView.pixelsPerUnit : 0.0f;
  key.spacing = world.m_globe.m_hexw;
  const VisSurfaceView& was = d.cellsFor;
  if (d.cellsSorted && memcmp(was.mvp.m, key.mvp.m, sizeof key.mvp.m) == 0 &&
      was.eye.x == key.eye.x && was.eye.y == key.eye.y && was.eye.z == key.eye.z &&
      was.occluder == key.occluder && was.pixelsPerUnit == key.pixelsPerUnit &&
      was.spacing == key.spacing)
    return;
  VisInstanceView view = vis.m_instanceView;
  view.pixelsPerUnit = key.pixelsPerUnit;  // 0: every cell keeps its outlines
  for (int32_t c = 0; c < VIS_SURFACE_CELLS; c++) {
    uint8_t& shown = d.cellShown[c];
    if (d.triFirst[c + 1] == d.triFirst[c] && d.lineFirst[c + 1] == d.lineFirst[c]) {
      shown = VIS_CELL_HIDDEN;
    } else if (!VisSphereInView(key.mvp, d.cellCentre[c], d.cellRadius[c]) ||
               VisCellHidden(key.eye, key.occluder, d.cellAxis[c], d.cellSpread[c],
                             d.cellReach[c]) ||
               VisSphereOccluded(key.eye, key.occluder, d.cellCentre[c], d.cellRadius[c])) {
      shown = VIS_CELL_HIDDEN;
    } else if (!VisCellOutlinesShow(view, d.cellCentre[c], d.cellRadius[c], key.spacing)) {
      shown = VIS_CELL_BARE;
    } else {
      shown = VIS_CELL_OUTLINED;
      const Vec3 centre = d.cellCentre[c];
      const float radius = d.cellRadius[c];
      d.cellLinesEnd[c] =
          VisCellPrimitivesEnd(d.uprightLengths, d.lineUprightFirst[c], d.lineFirst[c + 1],
                               VisCellUprightLeast(view, centre, radius, c_outlineMinPixels));
      d.cellTrianglesEnd[c] =
          VisCellPrimitivesEnd(d.wallHeights, d.triWallFirst[c], d.triFirst[c + 1],
                               VisCellUprightLeast(view, centre, radius, c_wallHiddenPixels));
    }
  }
  d.cellsFor = key;
  d.cellsSorted = true;
}

// The runs of a surface's primitives (firsts and counts in corners, the index buffer's
// entries) in the cells that show, of those the ones `cells` asks for. Adjacent cells make
// one run.
static int32_t VisSurfaceRuns(const VisGlobeDraw& d, int32_t pass, VisCells cells, GLint* firsts,
                              GLsizei* counts) {
  const int32_t* first = pass == 0 ? d.triFirst : d.lineFirst;
  int32_t base = pass == 0 ? 0 : 3 * d.triangles, each = pass == 0 ? 3 : 2;
  int32_t runs = 0;
  for (int32_t c = 0; c < VIS_SURFACE_CELLS; c++) {
    const uint8_t shown = d.cellShown[c];
    // An outlined cell's lines end after its uprights long enough to show, its triangles
    // after its walls high enough to show between the outlines of their top and foot.
    const int32_t end = shown != VIS_CELL_OUTLINED ? first[c + 1]
                        : pass == 1                ? d.cellLinesEnd[c]
                                                   : d.cellTrianglesEnd[c];
    int32_t from = base + each * first[c], count = each * (end - first[c]);
    if (count <= 0 || shown == VIS_CELL_HIDDEN) continue;
    if (cells == VIS_CELLS_OUTLINED && shown != VIS_CELL_OUTLINED) continue;
    if (cells == VIS_CELLS_BARE && shown != VIS_CELL_BARE) continue;
    VisRunAdd(from, count, firsts, counts, &runs);
  }
  return runs;
}

void Vis::DrawGlobeModel(const World* world, int32_t model, int32_t pass, VisCells cells) {
  const ModelEntry* e = VisModelEntry(m_modelDB, model);
  if (!e) return;
  CBMeshPerInstVS inst = {};
  inst.transform.MakeIdentity();
  CBufferUpdate(m_cbuffers[VIS_CB_INST_VS], sizeof inst, &inst);
  CBufferBind(m_cbuffers[VIS_CB_INST_VS], VIS_BIND_INST_VS);
  GLenum mode = pass == 0 ? GL_TRIANGLES : GL_LINES;
  // The surface's own drawing when it was made from this model: only the cells that show.
  int32_t g = world ? world->m_index : -1;
  if ((g == 0 || g == 1) && m_globeDraw[g].model == model) {
    GLint firsts[VIS_SURFACE_CELLS];
    GLsizei counts[VIS_SURFACE_CELLS];
    VisSurfaceCellsClassify(*this, m_globeDraw[g], *world);
    int32_t runs = VisSurfaceRuns(m_globeDraw[g], pass, cells, firsts, counts);
    if (runs <= 0) return;
    const void* offsets[VIS_SURFACE_CELLS];  // bytes into the index buffer
    for (int32_t r = 0; r < runs; r++)
      offsets[r] = reinterpret_cast<const void*>(uintptr_t(firsts[r]) * sizeof(uint32_t));
    VLayoutBind(m_globeDraw[g].layout);
    glMultiDrawElements(mode, counts, GL_UNSIGNED_INT, offsets, runs);
    DrawCallCount(1);
    return;
  }
  // A surface whose own drawing was not made has no cells: it keeps its outlines. Nor has it
  // normals: its faces are lit by the fragment stage.
  if (!e->layout || !e->vertexBuffer || cells == VIS_CELLS_BARE) return;
  VLayoutBind(e->layout);
  if (pass == 0 && e->triangleCount > 0) {
    ProgramSelect(VIS_PR_STATIC_MODEL);
    glDrawArrays(mode, 0, 3 * e->triangleCount);
    DrawCallCount(1);
  } else if (pass == 1 && e->lineCount > 0) {
    glDrawArrays(mode, 3 * e->triangleCount, 2 * e->lineCount);
    DrawCallCount(1);
  }
}
