// Instanced models of a world: trees, rocks, deposits, items, buildings and puffs, and single
// models drawn with their own transform (markers, annotations). Each kind is one instanced
// draw per model and pass: pass 0 writes this world's instances into the model's instance area
// and always records how many it wrote (0 when none), pass 1 draws that many lines again.
#include <cmath>
#include <cstring>
#include <vector>
#include <cstdio>
#include <cstdlib>

#include "engine/graphics.h"
#include "engine/log.h"
#include "sim/wld.h"
#include "vis/vis.h"
#include "vis/vis_instances.h"
#include "vis/vis_uniforms.h"

// ---------------------------------------------------------------------------------------------
// The shared instanced draw

const ModelEntry* VisInstancedModel(const Vis& vis, int32_t model) {
  if (model < 0 || model >= c_modelDBCapacity) return nullptr;
  const ModelEntry& e = vis.m_modelDB.m_models[model];
  if (!e.layout || !e.vertexBuffer || e.vertCount <= 0) return nullptr;
  return &e;
}

void* VisInstancesMap(Vis& vis, int32_t model, int32_t count, int32_t recordBytes) {
  if (model < 0 || model >= c_modelDBCapacity) return nullptr;
  vis.m_instanceCounts[model] = vis.m_outlineCounts[model] = vis.m_farCounts[model] = 0;
  const ModelEntry* e = VisInstancedModel(vis, model);
  if (!e || count <= 0) return nullptr;  // never map 0 bytes
  return VBufferMap(e->vertexBuffer, size_t(e->vertexDataSize),
                    size_t(count) * size_t(recordBytes));
}

void VisInstancesUnmap(Vis& vis, int32_t model, int32_t written, int32_t outlined,
                       int32_t far) {
  const ModelEntry& e = vis.m_modelDB.m_models[model];
  VBufferUnmap(e.vertexBuffer);
  if (written < 0) written = 0;
  vis.m_instanceCounts[model] = written;
  outlined = outlined < 0 || outlined > written ? written : outlined;
  vis.m_outlineCounts[model] = outlined;
  far = e.farTriangleCount > 0 && far > 0 ? far : 0;
  vis.m_farCounts[model] = far > written - outlined ? written - outlined : far;
}

void VisInstancedDrawRange(Vis& vis, const ModelEntry& e, uint32_t mode, int32_t first,
                           int32_t count, int32_t from, int32_t n) {
  if (e.cornerBuffer) {
    glDrawElementsInstancedBaseInstance(
        mode, count, GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(uintptr_t(first) * sizeof(uint32_t)), n, GLuint(from));
  } else {
    glDrawArraysInstancedBaseInstance(mode, first, count, n, GLuint(from));
  }
  vis.DrawCallCount(1);
}

void VisInstancedDraw(Vis& vis, int32_t model, int32_t pass) {
  const ModelEntry* e = VisInstancedModel(vis, model);
  if (!e || (pass != 0 && pass != 1)) return;
  int32_t n = pass == 1 ? vis.m_outlineCounts[model] : vis.m_instanceCounts[model];
  if (n <= 0) return;
  VLayoutBind(e->layout);
  CBufferBind(vis.m_cbuffers[VIS_CB_FRAME_VS], VIS_BIND_FRAME_VS);
  CBufferBind(vis.m_cbuffers[VIS_CB_FRAME_PS], VIS_BIND_FRAME_PS);
  GLenum mode = pass == 0 ? GL_TRIANGLES : GL_LINES;
  int32_t first = pass == 0 ? 0 : 3 * e->triangleCount;
  int32_t count = pass == 0 ? 3 * e->triangleCount : 2 * e->lineCount;
  if (count <= 0) return;
  // Pass 0 draws the instances that get outlines as they are, and those too small for them
  // in their outlines' colour (while the instance view is on: the world's fragment block is
  // set then), the last of them as the far mesh.
  int32_t outlined = pass == 0 && VisInstanceViewOn(vis) ? vis.m_outlineCounts[model] : n;
  int32_t far = pass == 0 && VisInstanceViewOn(vis) ? vis.m_farCounts[model] : 0;
  if (outlined > 0) VisInstancedDrawRange(vis, *e, mode, first, count, 0, outlined);
  if (outlined < n) {
    VisWorldHazeSet(vis, VIS_HAZE_MODELS);
    int32_t bare = n - outlined - far;
    if (bare > 0) VisInstancedDrawRange(vis, *e, mode, first, count, outlined, bare);
    if (far > 0)
      VisInstancedDrawRange(vis, *e, mode, e->farFirst, 3 * e->farTriangleCount, n - far, far);
    VisWorldHazeSet(vis, VIS_HAZE_NONE);
  }
}

void VisInstancedDrawOne(Vis& vis, int32_t model, const void* record, int32_t recordBytes,
                         int32_t pass) {
  void* out = VisInstancesMap(vis, model, 1, recordBytes);
  if (!out) return;
  memcpy(out, record, size_t(recordBytes));
  VisInstancesUnmap(vis, model, 1);
  VisInstancedDraw(vis, model, pass);
  vis.m_instanceCounts[model] = vis.m_outlineCounts[model] = vis.m_farCounts[model] = 0;
}

bool VisInstanceViewOn(const Vis& vis) { return vis.m_instanceView.on; }

void* VisInstanceScratch(size_t bytes) {
  static std::vector<uint8_t> scratch;
  if (scratch.size() < bytes) scratch.resize(bytes);
  return scratch.data();
}

// A sphere in the world's space that can show: in the view and not wholly behind the surface.
// The margin covers the outlines' pull towards the viewer.
static bool VisSphereShows(const VisInstanceView& v, Vec3 centre, float radius) {
  radius = radius * 1.01f + 1e-5f;
  return VisSphereInView(v.mvp, centre, radius) &&
         !VisSphereOccluded(v.eye, v.occluder, centre, radius);
}

static Vec3 VisBoundsCentre(const ModelEntry& e) {
  return {0.5f * (e.boundsLo[0] + e.boundsHi[0]), 0.5f * (e.boundsLo[1] + e.boundsHi[1]),
          0.5f * (e.boundsLo[2] + e.boundsHi[2])};
}

// The largest factor by which a record stretches its model.
static float VisRecordScale(const Matrix44& record) {
  return fmaxf(record.GetXAxis().Length(),
               fmaxf(record.GetYAxis().Length(), record.GetZAxis().Length()));
}

bool VisInstanceShows(const Vis& vis, const ModelEntry& e, const Matrix44& record) {
  Vec3 half = {0.5f * (e.boundsHi[0] - e.boundsLo[0]), 0.5f * (e.boundsHi[1] - e.boundsLo[1]),
               0.5f * (e.boundsHi[2] - e.boundsLo[2])};
  return VisSphereShows(vis.m_instanceView, record.TransformPoint(VisBoundsCentre(e)),
                        half.Length() * VisRecordScale(record));
}

// The pixels a length in the world's space spans at `at`, seen side on; infinite where that
// cannot be told (no pixel scale, or a point at or behind the camera's plane).
static float VisPixelsAt(const VisInstanceView& v, Vec3 at, float length) {
  const float* m = v.mvp.m;  // columns; clip w is row 3
  float w = m[3] * at.x + m[7] * at.y + m[11] * at.z + m[15];
  if (!(v.pixelsPerUnit > 0.0f) || !(w > 0.0f)) return INFINITY;
  return length * v.pixelsPerUnit / w;
}

// Whether lines of `length` (the world's space) at `at` come out a pixel long or more: seen
// side on, as the worst case. A point at or behind the camera's plane keeps its outlines.
static bool VisLinesReachAPixel(const VisInstanceView& v, Vec3 at, float length) {
  return VisPixelsAt(v, at, length) >= 1.0f;
}

bool VisInstanceOutlined(const Vis& vis, const ModelEntry& e, const Matrix44& record) {
  return VisLinesReachAPixel(vis.m_instanceView, record.TransformPoint(VisBoundsCentre(e)),
                             e.lineLength * VisRecordScale(record));
}

VisDetail VisInstanceDetail(const Vis& vis, const ModelEntry& e, const Matrix44& record,
                            VisCull cull) {
  if (!VisInstanceShows(vis, e, record)) return VIS_DETAIL_HIDDEN;
  const float side[3] = {e.boundsHi[0] - e.boundsLo[0], e.boundsHi[1] - e.boundsLo[1],
                         e.boundsHi[2] - e.boundsLo[2]};
  const float scale = VisRecordScale(record);
  const Vec3 at = record.TransformPoint(VisBoundsCentre(e));
  const float diagonal = VisPixelsAt(
      vis.m_instanceView, at,
      sqrtf(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]) * scale);
  if (diagonal < c_instanceMinPixels) return VIS_DETAIL_HIDDEN;
  if (cull == VIS_CULL_LAMPS) {
    float breadth = fmaxf(fminf(side[0], side[1]), fminf(fmaxf(side[0], side[1]), side[2]));
    if (VisPixelsAt(vis.m_instanceView, at, breadth * scale) < c_instanceMinPixels)
      return VIS_DETAIL_HIDDEN;
  }
  if (diagonal <= c_farMeshPixels && e.farTriangleCount > 0) return VIS_DETAIL_FAR;
  return VisInstanceOutlined(vis, e, record) ? VIS_DETAIL_OUTLINED : VIS_DETAIL_BARE;
}

VisDetail VisInstanceDetail(const Vis& vis, const ModelEntry& e, const WarpedInstance& record,
                            VisCull) {
  return VisInstanceShows(vis, e, record) ? VIS_DETAIL_OUTLINED : VIS_DETAIL_HIDDEN;
}

// A track's outlines are its rails, lines a piece long among many short ones: seen from afar
// they are what shows of the track, so they stay.
bool VisInstanceOutlined(const Vis&, const ModelEntry&, const WarpedInstance&) { return true; }

// The piece's curve runs from B's position p0 to C's p1 as a cubic whose end tangents are the
// chord's length L along the frames' forward axes: it stays within 0.8 L of the chord's
// middle (0.5 L along the chord and 2 x 4/27 L off it). The model's cross-section reaches its
// y and z extent in tile widths beyond that. A model reaching outside 0..1 along the track
// would bend over frame A or beyond C, and is never left out.
bool VisInstanceShows(const Vis& vis, const ModelEntry& e, const WarpedInstance& record) {
  if (e.boundsLo[0] < 0.0f || e.boundsHi[0] > 1.0f || record.param[0] != 0.0f) return true;
  Vec3 p0 = record.b.pos, p1 = record.c.pos;
  float y = fmaxf(fabsf(e.boundsLo[1]), fabsf(e.boundsHi[1]));
  float z = fmaxf(fabsf(e.boundsLo[2]), fabsf(e.boundsHi[2]));
  float across = sqrtf(y * y + z * z) * fabsf(record.param[3]);
  return VisSphereShows(vis.m_instanceView, (p0 + p1) * 0.5f,
                        0.8f * (p1 - p0).Length() + across);
}

// ---------------------------------------------------------------------------------------------
// The builders

// Rows between the given ones are linear: a rise to the crest around 133, then a fall.
static const struct {
  int16_t k;
  float v;
} itemBounceRows[] = {{0, 47.0f},    {16, 79.3f},   {32, 97.3f},   {64, 107.2f},
                      {96, 109.9f},  {132, 132.3f}, {135, 132.3f}, {164, 130.0f},
                      {168, 124.7f}, {192, 80.4f},  {224, 50.9f},  {240, 47.6f},
                      {255, 47.6f}};

float VisItemBounce(int32_t k) {
  if (k <= 0) return itemBounceRows[0].v;
  for (size_t i = 1; i < sizeof itemBounceRows / sizeof itemBounceRows[0]; i++) {
    const auto &a = itemBounceRows[i - 1], &b = itemBounceRows[i];
    if (k <= b.k) return a.v + (b.v - a.v) * float(k - a.k) / float(b.k - a.k);
  }
  return itemBounceRows[sizeof itemBounceRows / sizeof itemBounceRows[0] - 1].v;
}

// The tile frame moved to tile slot `slot` and scaled uniformly.
static Matrix44 VisSlotTransform(const Globe& g, int32_t tile, int32_t slot, float scale) {
  if (slot < 0) slot = 0;
  if (slot >= NUMTILESLOTS) slot = NUMTILESLOTS - 1;
  const Matrix44& f = g.m_trfs[tile];
  float d = 0.4f * g.m_hexw;
  Vec3 p = f.TransformPoint({tileSlotOffsets[slot].x * d, tileSlotOffsets[slot].y * d, 0.0f});
  Matrix44 m = f;
  m.SetXAxis(f.GetXAxis() * scale);
  m.SetYAxis(f.GetYAxis() * scale);
  m.SetZAxis(f.GetZAxis() * scale);
  m.SetTranslation(p);
  return m;
}

static int32_t VisDensity(const Trees& t, int32_t type, int32_t tile) {
  return t.m_density[type] ? t.m_density[type][tile] : 0;
}

int32_t VisTreeInstances(const World& w, int32_t type, Matrix44* out, int32_t max) {
  const Globe& g = w.m_globe;
  const Trees& t = w.m_trees;
  if (type < 0 || type >= NUMTREETYPES || !t.m_density[type] || !g.m_trfs) return 0;
  float scale = 1.9f * g.m_hexw;
  int32_t n = 0;
  for (int32_t tile = 0; tile < g.m_sz && n < max; tile++) {
    int32_t d = VisDensity(t, type, tile);
    if (d <= 0) continue;
    int32_t below = 0;
    for (int32_t k = 0; k < type; k++) below += VisDensity(t, k, tile);
    for (int32_t j = 0; j < d && n < max; j++)
      out[n++] = VisSlotTransform(g, tile, below + j, scale);
  }
  return n;
}

int32_t VisItemInstances(const World& w, const char* stem, Matrix44* out, int32_t max) {
  const Globe& g = w.m_globe;
  const Items& items = w.m_items;
  if (!stem || !stem[0] || !g.m_trfs) return 0;
  float s = 0.7f * g.m_hexw;
  int32_t n = 0;
  for (int32_t i = 0; i < items.m_cnt && i < MAXITEMS && n < max; i++) {
    const char* name = items.m_name[i].text;
    if (!name[0] || !strstr(name, stem)) continue;
    int32_t tile = items.m_loca[i];
    if (!g.IsTile(tile)) continue;  // an item off the globe stands nowhere
    int32_t slot = w.m_trees.CountAll(tile) + items.CountEarlierOnTile(i);
    float scale = s;
    if (items.m_attr[i] & ITEM_ANIMATED) {
      float phase = items.m_tphs[i] < 1.0f ? items.m_tphs[i] : 1.0f;
      int32_t k = int32_t(phase * 255.999f);
      k = k < 0 ? 0 : (k > 255 ? 255 : k);
      scale = (VisItemBounce(k) * 0.0015f + 0.9f) * s;
    }
    out[n++] = VisSlotTransform(g, tile, slot, scale);
  }
  return n;
}

// The launch tower and the tunnels stand on foundation blocks renamed in place, whose height
// axis is stretched to the raise; they take the tile's own unit height axis like the others.
static bool VisKeepsStretch(const char* name) {
  return strcmp(name, "launchtower") != 0 && strcmp(name, "tunnel") != 0;
}

int32_t VisBuildingInstances(const World& w, const char* stem, Matrix44* out, int32_t max) {
  const Buildings& b = w.m_buildings;
  if (!stem || !stem[0]) return 0;
  size_t len = strlen(stem);
  float s = 0.5f * w.m_globe.m_hexw;
  int32_t n = 0;
  for (int32_t i = 0; i < b.m_cnt && i < MAXBUILDINGS && n < max; i++) {
    const char* name = b.m_name[i].text;
    if (b.m_loca[i] == -1 || !name[0] || strncmp(name, stem, len) != 0) continue;
    Matrix44 m = b.m_trfs[i];
    Vec3 z = m.GetZAxis();
    if (!VisKeepsStretch(name) && z.Length() > 0.0f) m.SetZAxis(Normalize(z));
    m.SetXAxis(m.GetXAxis() * s);
    m.SetYAxis(m.GetYAxis() * s);
    m.SetZAxis(m.GetZAxis() * s);
    out[n++] = m;
  }
  return n;
}

// ---------------------------------------------------------------------------------------------
// The draws

void Vis::DrawTrees(const World* world, int32_t type, int32_t model, int32_t pass) {
  if (!world || type < 0 || type >= NUMTREETYPES) return;
  int32_t cap = type == TREE_STUMP ? VIS_CAP_STUMPS : VIS_CAP_TREES;
  int32_t count = world->m_trees.m_count[type];
  if (count < 0) count = 0;
  if (pass == 0 && count > cap) LOGE("Cannot draw %d trees(tp%d), max=%d", count, type, cap);
  VisInstancedPass<Matrix44>(*this, model, pass, count, cap, VIS_CULL_HIDDEN, [&](Matrix44* out, int32_t n) {
    return VisTreeInstances(*world, type, out, n);
  });
}

// Copies a precomputed transform array, as much of it as the model holds.
static int32_t VisCopyTransforms(Matrix44* out, const Matrix44* src, int32_t n) {
  if (!src) return 0;
  memcpy(static_cast<void*>(out), src, size_t(n) * sizeof(Matrix44));
  return n;
}

void Vis::DrawRocks(const World* world, int32_t type, int32_t model, int32_t pass) {
  if (!world || type < 0 || type >= NUMROCKTYPES) return;
  const Rocks& r = world->m_rocks;
  VisInstancedPass<Matrix44>(
      *this, model, pass, r.m_counts[type], VIS_CAP_ROCKS, VIS_CULL_HIDDEN,
      [&](Matrix44* out, int32_t n) { return VisCopyTransforms(out, r.m_trfs[type], n); });
}

void Vis::DrawMinerals(const World* world, int32_t kind, int32_t model, int32_t pass) {
  if (!world || kind < 0 || kind >= NUMMINERALS) return;
  const Minerals& m = world->m_minerals;
  int32_t count = m.m_counts[kind];
  if (pass == 0 && count >= MAXDEPOSITS)
    LogAssertFailedDetail("n < MAXDEPOSITS", LOG_FILE_NAME, __LINE__,
                          "Number of minerals(%d) of type %d exceeds maximum(%d)", count, kind,
                          MAXDEPOSITS);
  VisInstancedPass<Matrix44>(
      *this, model, pass, count, VIS_CAP_MINERALS, VIS_CULL_HIDDEN,
      [&](Matrix44* out, int32_t n) { return VisCopyTransforms(out, m.m_trfs[kind], n); });
}

void Vis::DrawItems(const World* world, int32_t model, const char* file, int32_t pass) {
  if (!world) return;
  FixedString stem;
  stem.AssignStem(file);
  // Items are few: count the matches first so the mapping takes exactly their bytes.
  Matrix44 local[VIS_CAP_ITEMS];
  int32_t count = pass == 0 ? VisItemInstances(*world, stem.text, local, VIS_CAP_ITEMS) : 0;
  VisInstancedPass<Matrix44>(
      *this, model, pass, count, VIS_CAP_ITEMS, VIS_CULL_HIDDEN,
      [&](Matrix44* out, int32_t n) { return VisCopyTransforms(out, local, n); });
}

void Vis::DrawBuildings(const World* world, int32_t model, const char* file, int32_t pass) {
  if (!world) return;
  FixedString stem;
  stem.AssignStem(file);
  int32_t count = pass == 0 && stem.text[0] ? world->m_buildings.CountWithPrefix(stem.text) : 0;
  VisInstancedPass<Matrix44>(
      *this, model, pass, count, VIS_CAP_BUILDINGS, VIS_CULL_HIDDEN,
      [&](Matrix44* out, int32_t n) { return VisBuildingInstances(*world, stem.text, out, n); });
}

void Vis::DrawBillows(const World* world, int32_t model, int32_t pass) {
  if (!world) return;
  const Billows& b = world->m_billows;
  int32_t count = b.Count();
  if (count < 0 || count >= MAXBILLOWS) {
    LogAssertFailedDetail("numtrfs >= 0 && numtrfs<MAXBILLOWS", LOG_FILE_NAME, __LINE__, "%d",
                          count);
    count = 0;
  }
  // The ring's transforms carry each puff's age in their last element (column 3's w).
  VisInstancedPass<Matrix44>(*this, model, pass, count, VIS_CAP_BILLOWS, VIS_CULL_NONE,
                             [&](Matrix44* out, int32_t n) {
                               if (n < count) return 0;  // GetTransforms writes every live puff
                               return b.GetTransforms(out);
                             });
}

// A single model with its own transform in the per-instance block.
static void VisDrawSingle(Vis& vis, int32_t model, const Matrix44& transform) {
  const ModelEntry* e = VisInstancedModel(vis, model);
  if (!e || e->triangleCount <= 0) return;
  CBMeshPerInstVS inst = {};
  inst.transform = transform;
  CBufferBind(vis.m_cbuffers[VIS_CB_FRAME_VS], VIS_BIND_FRAME_VS);
  CBufferUpdate(vis.m_cbuffers[VIS_CB_INST_VS], sizeof inst, &inst);
  CBufferBind(vis.m_cbuffers[VIS_CB_INST_VS], VIS_BIND_INST_VS);
  VLayoutBind(e->layout);
  glDrawArrays(GL_TRIANGLES, 0, 3 * e->triangleCount);
  vis.DrawCallCount(1);
}

void Vis::DrawAnnotation(const Matrix44& transform, bool red) {
  VisDrawSingle(*this, m_annotationModels[red ? VIS_ANN_SPHERERED : VIS_ANN_SPHEREYEL],
                transform);
}

void Vis::DrawAnnotationScaled(Vec3 position, float scale, int32_t index) {
  if (index < 0 || index > 1) return;
  Matrix44 m;
  GetCameraMatrix(m);
  m.SetXAxis(m.GetXAxis() * scale);
  m.SetYAxis(m.GetYAxis() * scale);
  m.SetZAxis(m.GetZAxis() * scale);
  m.SetTranslation(position);
  VisDrawSingle(*this, m_annotationModels[VIS_ANN_DONOTENTER + index], m);
}
