// The globe surfaces (one static model per world) and the star field behind everything, with
// the Vis's own random generator that lays the stars out the same way at every start.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/geo.h"
#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/rng.h"
#include "sim/wld.h"
#include "vis/vis.h"
#include "vis/vis_uniforms.h"

static Rng visRng;

// Box-Muller with the second value of each pair kept for the next call.
float RandomGaussian(float mean, float deviation) {
  return RandomGaussian(visRng, mean, deviation);
}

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
  d.vbuffer = VBufferCreate(distinct.size() * sizeof(GeoVertex), distinct.data(), false);
  d.layout = VisSurfaceLayoutCreate(d.vbuffer);
  if (d.layout) {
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
    if (runs > 0 && firsts[runs - 1] + counts[runs - 1] == from) {
      counts[runs - 1] += count;
    } else {
      firsts[runs] = from;
      counts[runs++] = count;
    }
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
  // A surface whose own drawing was not made has no cells: it keeps its outlines.
  if (!e->layout || !e->vertexBuffer || cells == VIS_CELLS_BARE) return;
  VLayoutBind(e->layout);
  if (pass == 0 && e->triangleCount > 0) {
    glDrawArrays(mode, 0, 3 * e->triangleCount);
    DrawCallCount(1);
  } else if (pass == 1 && e->lineCount > 0) {
    glDrawArrays(mode, 3 * e->triangleCount, 2 * e->lineCount);
    DrawCallCount(1);
  }
}

struct StarVertex {
  float x, y, z, w;
  float r, g, b, a;
};
static_assert(sizeof(StarVertex) == 32);

// Uniform in [-1, 1) from the low 32 bits of one output.
static float VisUniform() { return float(uint32_t(visRng.Next())) * 4.656612873e-10f - 1.0f; }

static void VisHSV(float h, float s, float out[3]) {
  if (s == 0.0f) {
    out[0] = out[1] = out[2] = 1.0f;
    return;
  }
  int i = int(floorf(6.0f * h));
  float f = 6.0f * h - float(i);
  float p = 1.0f - s, q = 1.0f - f * s, t = 1.0f - (1.0f - f) * s;
  const float table[6][3] = {{1, t, p}, {q, 1, p}, {p, 1, t}, {p, q, 1}, {t, p, 1}, {1, p, q}};
  const float* c = table[((i % 6) + 6) % 6];
  out[0] = c[0], out[1] = c[1], out[2] = c[2];
}

// The sky is cut into cells, c_cubeCellSide x c_cubeCellSide on each face of a cube about
// the camera, and the stars are stored cell after cell: a frame draws only the cells that
// reach into the view, a few hundredths of the sky.
constexpr int c_cubeCellSide = 8;
static_assert(VIS_CUBE_CELLS == 6 * c_cubeCellSide * c_cubeCellSide);
constexpr float c_starFovY = 0.25132743f;  // radians, as the world's camera

// The point of the cube [-1, 1]^3 on face `face` (axis face / 2, the negative side for odd
// faces) at face coordinates u, v.
static Vec3 VisCubePoint(int32_t face, float u, float v) {
  float s = (face & 1) ? -1.0f : 1.0f;
  if (face >> 1 == 0) return {s, u, v};
  if (face >> 1 == 1) return {u, s, v};
  return {u, v, s};
}

int32_t VisCubeCell(Vec3 d) { return VisCubeCellOf(d, c_cubeCellSide); }

int32_t VisCubeCellOf(Vec3 d, int32_t side) {
  float ax = fabsf(d.x), ay = fabsf(d.y), az = fabsf(d.z);
  int32_t axis = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
  float major = axis == 0 ? d.x : axis == 1 ? d.y : d.z;
  float m = fabsf(major);
  if (!(m > 0.0f)) return 0;
  float u = (axis == 0 ? d.y : d.x) / m, v = (axis == 2 ? d.y : d.z) / m;
  auto index = [side](float c) {
    int32_t i = int32_t((c + 1.0f) * 0.5f * float(side));
    return i < 0 ? 0 : i >= side ? side - 1 : i;
  };
  int32_t face = axis * 2 + (major < 0.0f ? 1 : 0);
  return (face * side + index(v)) * side + index(u);
}

float VisCubeCellCone(int32_t cell, Vec3* centre) {
  int32_t face = cell / (c_cubeCellSide * c_cubeCellSide);
  int32_t iv = cell / c_cubeCellSide % c_cubeCellSide, iu = cell % c_cubeCellSide;
  float step = 2.0f / float(c_cubeCellSide);
  float u0 = -1.0f + float(iu) * step, v0 = -1.0f + float(iv) * step;
  *centre = Normalize(VisCubePoint(face, u0 + 0.5f * step, v0 + 0.5f * step));
  float cosMin = 1.0f;
  for (int k = 0; k < 4; k++) {
    float u = u0 + float(k & 1) * step, v = v0 + float(k >> 1) * step;
    Vec3 corner = Normalize(VisCubePoint(face, u, v));
    cosMin = fminf(cosMin, Dot(*centre, corner));
  }
  return acosf(fmaxf(-1.0f, fminf(1.0f, cosMin)));
}

void Vis::CreateStars(float radius) {
  visRng.Seed(0x10203040, 0x50607080);
  std::vector<StarVertex> stars(VIS_STAR_COUNT);
  std::vector<int32_t> cells(VIS_STAR_COUNT);
  for (int32_t& first : m_starCellFirst) first = 0;
  for (size_t i = 0; i < stars.size(); i++) {
    float x, y, z;
    do {
      x = VisUniform();
      y = VisUniform();
      z = VisUniform();
    } while (x * x + y * y + z * z >= 1.0f || x * x + y * y + z * z == 0.0f);
    Vec3 d = Normalize(Vec3{x, y, z});
    float h = (VisUniform() + 1.0f) * 0.5f;
    float s = 0.2f * VisUniform() + 0.25f;
    float rgb[3];
    VisHSV(h, s, rgb);
    float a = fmaxf(0.2f, RandomGaussian(0.2f, 0.23f));
    stars[i] = {d.x * radius, d.y * radius, d.z * radius, 1.0f, rgb[0], rgb[1], rgb[2], a};
    cells[i] = VisCubeCell(d);
    m_starCellFirst[cells[i] + 1]++;
  }
  for (int c = 0; c < VIS_CUBE_CELLS; c++) m_starCellFirst[c + 1] += m_starCellFirst[c];
  std::vector<StarVertex> sorted(VIS_STAR_COUNT);
  std::vector<int32_t> next(m_starCellFirst, m_starCellFirst + VIS_CUBE_CELLS);
  for (size_t i = 0; i < stars.size(); i++) sorted[size_t(next[size_t(cells[i])]++)] = stars[i];
  m_starsVBuffer = VBufferCreate(sorted.size() * sizeof(StarVertex), sorted.data(), false);
  static const VLayoutAttrib attribs[2] = {VLAYOUT_FLOAT4, VLAYOUT_FLOAT4};
  m_starsVLayout =
      m_starsVBuffer ? VLayoutCreate(m_starsVBuffer, sizeof(StarVertex), 2, attribs, 0, 0, 0) : 0;
  ASSERT(m_starsVBuffer > 0);
  ASSERT(m_starsVLayout > 0);
  VBufferLabel(m_starsVBuffer, "stars");
  VLayoutLabel(m_starsVLayout, "stars");
  GraphicsId program = m_programs[VIS_PR_STARS];
  m_starsMatV = program ? ProgramUniformLocation(program, "c_matV") : -1;
  m_starsMatP = program ? ProgramUniformLocation(program, "c_matP") : -1;
  m_starsPointSize = program ? ProgramUniformLocation(program, "c_pointSize") : -1;
  m_starsHidden = program ? ProgramUniformLocation(program, "c_hidden") : -1;
  if (program) {
    ASSERT(m_starsMatV >= 0);
    ASSERT(m_starsMatP >= 0);
  }
}

void Vis::DeleteStars() {
  VLayoutDelete(m_starsVLayout);
  VBufferDelete(m_starsVBuffer);
  m_starsVLayout = m_starsVBuffer = 0;
}

// The runs of stars in the cells that reach into a view looking along `forward` whose
// corners lie `halfAngle` (radians) off its axis; adjacent cells make one run.
static int32_t VisStarRuns(const int32_t* cellFirst, Vec3 forward, float halfAngle,
                           GLint* firsts, GLsizei* counts) {
  int32_t runs = 0;
  for (int32_t c = 0; c < VIS_CUBE_CELLS; c++) {
    int32_t first = cellFirst[c], count = cellFirst[c + 1] - first;
    if (count <= 0) continue;
    Vec3 centre;
    float radius = VisCubeCellCone(c, &centre);
    float off = acosf(fmaxf(-1.0f, fminf(1.0f, Dot(forward, centre))));
    if (off > halfAngle + radius) continue;
    if (runs > 0 && firsts[runs - 1] + counts[runs - 1] == first) {
      counts[runs - 1] += count;
    } else {
      firsts[runs] = first;
      counts[runs++] = count;
    }
  }
  return runs;
}

// The cone of directions from the camera in which a world's surface covers every pixel: about
// the direction to its centre, as wide as the sphere its surface encloses looks, less a
// margin of c_starHiddenMarginPx pixels for a star's square and the clipping at the limb.
// Written as (unit direction, cosine of the half angle); a cosine above 1 hides nothing.
constexpr float c_starHiddenMarginPx = 8.0f;

static void VisStarsHiddenCone(const Vis& vis, const World* world, float out[4]) {
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 2.0f;
  int32_t g = world ? world->m_index : -1;
  if (g != 0 && g != 1) return;
  // Only a surface drawn through its own cell table is sure to be drawn whole.
  const VisGlobeDraw& d = vis.m_globeDraw[g];
  if (d.model != vis.m_globeModels[g] || !d.ibuffer) return;
  Vec3 eyeLocal;
  float occluder = 0.0f;
  VisWorldEye(vis, *world, &eyeLocal, &occluder);
  Vec3 eye = vis.m_camera.m_transform.GetTranslation();
  Vec3 toCentre = world->m_trf.GetTranslation() - eye;
  float distance = toCentre.Length();
  float radius = occluder * world->m_trf.GetXAxis().Length();
  if (radius <= 0.0f || distance <= radius) return;
  // A pixel spans at most this angle, at the middle of the view.
  float pixel =
      2.0f * tanf(0.5f * c_starFovY) / fmaxf(1.0f, float(vis.m_winHeight) * vis.m_pixelScale);
  float half = asinf(radius / distance) - c_starHiddenMarginPx * pixel;
  if (half <= 0.0f) return;
  Vec3 dir = toCentre * (1.0f / distance);
  out[0] = dir.x, out[1] = dir.y, out[2] = dir.z;
  out[3] = cosf(half);
}

// The stars turn with the camera but never move with it: the view keeps only the rotation.
void Vis::DrawStars(const World* const* drawn) {
  if (!m_starsVLayout || m_starsMatV < 0 || m_starsMatP < 0) return;
  float aspect = float(m_winWidth) / float(m_winHeight);
  Matrix44 p = Matrix44::MakePerspective(c_starFovY, aspect, 10.0f, 110.0f);
  Matrix44 m;
  GetCameraMatrix(m);
  m.SetTranslation(Vec3{0, 0, 0});
  Matrix44 v = m.Inverse();
  glUniformMatrix4fv(m_starsMatV, 1, GL_FALSE, v.m);
  glUniformMatrix4fv(m_starsMatP, 1, GL_FALSE, p.m);
  // A star is a small square of about two pixels whatever the window's size.
  if (m_starsPointSize >= 0) {
    float wpx = fmaxf(1.0f, float(m_winWidth) * m_pixelScale);
    float hpx = fmaxf(1.0f, float(m_winHeight) * m_pixelScale);
    glUniform2f(m_starsPointSize, 2.2f / wpx, 2.2f / hpx);
  }
  if (m_starsHidden >= 0) {
    float cones[2][4];
    for (int k = 0; k < 2; k++) VisStarsHiddenCone(*this, drawn ? drawn[k] : nullptr, cones[k]);
    glUniform4fv(m_starsHidden, 2, cones[0]);
  }
  // The view's corners, with a margin for the stars' squares.
  float tanY = tanf(0.5f * c_starFovY), tanX = tanY * aspect;
  float halfAngle = atanf(sqrtf(tanX * tanX + tanY * tanY)) + 0.02f;
  GLint firsts[VIS_CUBE_CELLS];
  GLsizei counts[VIS_CUBE_CELLS];
  int32_t runs = VisStarRuns(m_starCellFirst, m.GetZAxis() * -1.0f, halfAngle, firsts, counts);
  if (runs <= 0) return;
  VLayoutBind(m_starsVLayout);
  glMultiDrawArrays(GL_POINTS, firsts, counts, runs);
  DrawCallCount(1);
}
