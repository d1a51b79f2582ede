// Track, trains and signals: track and train models bent along their pieces (warped
// instances), signal lamps at the pieces' exits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/graphics.h"
#include "engine/log.h"
#include "sim/wld.h"
#include "vis/vis.h"
#include "vis/vis_instances.h"
#include "vis/vis_uniforms.h"

// ---------------------------------------------------------------------------------------------
// The builders

static bool VisRailMatches(const Rails& r, int32_t nr, uint32_t mask, uint32_t value) {
  return (r.m_attrib[nr] & mask) == value;
}

int32_t VisRailInstanceCount(const World& w, uint32_t mask, uint32_t value) {
  uint32_t sel = mask & value;
  int32_t n = w.m_rails.CountByAttrib(mask, value);
  if (sel & RA_LOOPING) return (n / 2) * 3;
  if (sel & RA_TOWER) return n * 2;
  if (!(sel & RA_ONEWAY)) return n / 2;
  return n;
}

// A piece's record from two of its frames: A zero, t 0.
static WarpedInstance VisTrackRecord(Quaternion q0, Vec3 p0, Quaternion q1, Vec3 p1, float hexw) {
  WarpedInstance r;
  memset(&r, 0, sizeof r);
  r.b = {q0, p0, 1.0f};
  r.c = {q1, p1, 1.0f};
  r.param[3] = hexw;
  return r;
}

int32_t VisRailInstances(const World& w, uint32_t mask, uint32_t value, WarpedInstance* out,
                         int32_t max) {
  const Rails& r = w.m_rails;
  uint32_t sel = mask & value;
  bool looping = sel & RA_LOOPING, tower = sel & RA_TOWER, twoWay = !(sel & RA_ONEWAY);
  float hexw = w.m_globe.m_hexw;
  int32_t n = 0;
  for (int32_t nr = 0; nr < r.m_cnt && nr < MAXRAILS && n < max; nr++) {
    if (!VisRailMatches(r, nr, mask, value)) continue;
    if (twoWay && r.m_frtile[nr] >= r.m_totile[nr]) continue;  // its twin draws the pair
    Quaternion q0, q1;
    Vec3 p0, p1;
    if (looping || tower) {
      for (int32_t part = 0; part < (looping ? 3 : 2) && n < max; part++) {
        bool ok = looping ? r.LoopingSegmentFrames(nr, &q0, &p0, &q1, &p1, part)
                          : r.TowerSegmentFrames(nr, &q0, &p0, &q1, &p1, part);
        if (ok) out[n++] = VisTrackRecord(q0, p0, q1, p1, hexw);
      }
    } else if (r.GetEndFrames(nr, &q0, &p0, &q1, &p1)) {
      out[n++] = VisTrackRecord(q0, p0, q1, p1, hexw);
    }
  }
  return n;
}

int32_t VisTrainInstances(const World& w, WarpedInstance* out, int32_t max) {
  const Trains& t = w.m_trains;
  int32_t n = 0;
  for (int32_t i = 0; i < t.m_cnt && i < MAXTRAINS && n < max; i++) {
    // Built whole in a zeroed record: the frames may be left unwritten after a refusal, and
    // the destination is write-only mapped memory.
    WarpedInstance rec;
    memset(&rec, 0, sizeof rec);
    t.GetCurveFrames(i, &rec.a, &rec.b, &rec.c, rec.param);
    rec.param[3] = w.m_globe.m_hexw;
    memcpy(static_cast<void*>(&out[n++]), &rec, sizeof rec);
  }
  return n;
}

int32_t VisSignalInstances(const World& w, uint32_t mask, uint32_t value, Matrix44* out,
                           int32_t max) {
  const Rails& r = w.m_rails;
  const Globe& g = w.m_globe;
  if (!g.m_trfs) return 0;
  float hexw = g.m_hexw;
  int32_t n = 0;
  for (int32_t nr = 0; nr < r.m_cnt && nr < MAXRAILS && n < max; nr++) {
    if (!r.IsPiece(nr) || !VisRailMatches(r, nr, mask, value)) continue;
    int32_t md = r.m_mdtile[nr];
    Quaternion q0, q1;
    Vec3 p0, p;
    if (!g.IsTile(md) || !r.GetEndFrames(nr, &q0, &p0, &q1, &p)) continue;
    Vec3 z = g.m_trfs[md].GetZAxis();
    Vec3 x = p - g.GetTilePos(md);
    x = x - z * Dot(x, z);
    if (x.Length() <= 1e-9f) continue;  // no direction to face
    Matrix44 m = Matrix44::MakeFrameZX(Normalize(x), z);
    m.SetXAxis(m.GetXAxis() * hexw);
    m.SetYAxis(m.GetYAxis() * hexw);
    m.SetZAxis(m.GetZAxis() * hexw);
    m.SetTranslation(p);
    out[n++] = m;
  }
  return n;
}

// ---------------------------------------------------------------------------------------------
// The far lines

namespace {
constexpr float c_trackFarSame = 1e-4f;  // model units: one place across the piece, one x

// Where a line lies across the piece: (y, z) of a line along x, or none.
bool VisTrackLineAlong(const GeoVertex* line, float* y, float* z) {
  const GeoVertex &a = line[0], &b = line[1];
  if (fabsf(a.y - b.y) > c_trackFarSame || fabsf(a.z - b.z) > c_trackFarSame) return false;
  if (!(fabsf(a.x - b.x) > c_trackFarSame)) return false;
  *y = a.y;
  *z = a.z;
  return true;
}

float VisTrackAcross(float y0, float z0, float y1, float z1) {
  return sqrtf((y1 - y0) * (y1 - y0) + (z1 - z0) * (z1 - z0));
}

// A band of lines along the piece: its place across it and its lengths, each as (the vertex
// at its lower x, the one at its higher x).
struct VisTrackBand {
  float y, z;
  std::vector<uint32_t> lengths;
};
}  // namespace

int32_t VisTrackFarLines(const GeoVertex* lines, int32_t count, uint32_t firstVertex,
                         std::vector<uint32_t>* vertices) {
  vertices->clear();
  std::vector<VisTrackBand> bands;
  for (int32_t l = 0; l < count; l++) {
    const GeoVertex* line = lines + 2 * size_t(l);
    float y, z;
    if (!VisTrackLineAlong(line, &y, &z)) continue;
    VisTrackBand* same = nullptr;
    bool beside = false;  // within a far pixel or two of a band: left out
    for (VisTrackBand& b : bands) {
      const float across = VisTrackAcross(b.y, b.z, y, z);
      if (across <= c_trackFarSame) same = &b;
      beside |= across < c_trackFarCover;
    }
    if (!same && beside) continue;
    if (!same) {
      bands.push_back({y, z, {}});
      same = &bands.back();
    }
    const uint32_t v = firstVertex + 2 * uint32_t(l);
    const bool forward = line[0].x < line[1].x;
    same->lengths.push_back(forward ? v : v + 1);
    same->lengths.push_back(forward ? v + 1 : v);
  }
  auto x = [&](uint32_t v) { return lines[v - firstVertex].x; };
  for (VisTrackBand& b : bands) {
    // Lengths in order along the piece, joined while they meet and the run stays short.
    const size_t n = b.lengths.size() / 2;
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; i++) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t i, size_t j) { return x(b.lengths[2 * i]) < x(b.lengths[2 * j]); });
    for (size_t k = 0; k < n;) {
      const uint32_t start = b.lengths[2 * order[k]];
      uint32_t end = b.lengths[2 * order[k] + 1];
      for (k++; k < n; k++) {
        const uint32_t from = b.lengths[2 * order[k]], to = b.lengths[2 * order[k] + 1];
        if (fabsf(x(from) - x(end)) > c_trackFarSame ||
            x(to) - x(start) > c_trackFarRun + c_trackFarSame)
          break;
        end = to;
      }
      vertices->push_back(start);
      vertices->push_back(end);
    }
  }
  // A line across the piece stays unless all of it lies within the cover of a band.
  for (int32_t l = 0; l < count; l++) {
    const GeoVertex* line = lines + 2 * size_t(l);
    float y, z;
    if (VisTrackLineAlong(line, &y, &z)) continue;
    bool covered = true;
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
      const float py = line[0].y + t * (line[1].y - line[0].y);
      const float pz = line[0].z + t * (line[1].z - line[0].z);
      bool near = false;
      for (const VisTrackBand& b : bands)
        near |= VisTrackAcross(b.y, b.z, py, pz) < c_trackFarCover;
      covered &= near;
    }
    if (covered) continue;
    vertices->push_back(firstVertex + 2 * uint32_t(l));
    vertices->push_back(firstVertex + 2 * uint32_t(l) + 1);
  }
  return int32_t(vertices->size() / 2);
}

bool VisTrackLinesFar(const VisInstanceView& view, const WarpedInstance& record) {
  if (!view.on || !(view.pixelsPerUnit > 0.0f)) return false;
  const Vec3 p0 = record.b.pos, p1 = record.c.pos, middle = (p0 + p1) * 0.5f;
  const float* m = view.mvp.m;  // columns; clip w is row 3, its gradient the world's scale
  const float w = m[3] * middle.x + m[7] * middle.y + m[11] * middle.z + m[15];
  const float reach = 0.5f * (p1 - p0).Length() + 0.3f * fabsf(record.param[3]);
  const float nearest = w - reach * sqrtf(m[3] * m[3] + m[7] * m[7] + m[11] * m[11]);
  if (!(nearest > 0.0f)) return false;
  return c_trackFarCover * fabsf(record.param[3]) * view.pixelsPerUnit <
         c_trackFarPixels * nearest;
}

void Vis::TrackFarLinesBuild() {
  for (int i = 0; i < VIS_TRACK_MODELS; i++) {
    m_trackFarFirst[i] = m_trackFarCorners[i] = 0;
    const int32_t model = m_trackModels[i];
    const ModelEntry* e = VisInstancedModel(*this, model);
    if (!e || !e->cornerBuffer || !e->vertexData || e->lineCount <= 0) continue;
    const auto* v = reinterpret_cast<const GeoVertex*>(e->vertexData);
    const uint32_t firstLine = 3 * uint32_t(e->triangleCount);
    std::vector<uint32_t> kept;
    const int32_t lines = VisTrackFarLines(v + firstLine, e->lineCount, firstLine, &kept);
    if (lines <= 0 || lines >= e->lineCount) continue;  // nothing to gain
    const int32_t first = m_modelDB.SetExtraCorners(model, kept.data(), int32_t(kept.size()));
    if (first < 0) continue;
    m_trackFarFirst[i] = first;
    m_trackFarCorners[i] = int32_t(kept.size());
    LOGI("Track model '%s' keeps %d of its %d lines far off.", e->name.text, lines, e->lineCount);
  }
}

// ---------------------------------------------------------------------------------------------
// The draws

static int32_t VisTrackIndex(const Vis& vis, int32_t model) {
  for (int i = 0; i < VIS_TRACK_MODELS; i++) {
    if (vis.m_trackModels[i] == model) return i;
  }
  return -1;
}

// Pass 0 of a track model with far lines: the pieces that show, those that keep all their
// lines first, then those far enough for the far lines, each in piece order.
static void VisTrackPiecesWrite(Vis& vis, int32_t track, int32_t model, const World& world,
                                uint32_t mask, uint32_t value, int32_t count) {
  vis.m_trackFullCounts[track] = 0;
  const ModelEntry* e = VisInstancedModel(vis, model);
  const int32_t n = count < VIS_CAP_TRACK ? count : VIS_CAP_TRACK;
  if (!e || n <= 0) {
    VisInstancesMap(vis, model, 0, int32_t(sizeof(WarpedInstance)));  // records none
    return;
  }
  auto* local =
      static_cast<WarpedInstance*>(VisInstanceScratch(2 * size_t(n) * sizeof(WarpedInstance)));
  WarpedInstance* far = local + n;
  int32_t written = VisRailInstances(world, mask, value, local, n), full = 0, farCount = 0;
  for (int32_t i = 0; i < written; i++) {
    if (!VisInstanceShows(vis, *e, local[i])) continue;
    if (VisTrackLinesFar(vis.m_instanceView, local[i]))
      far[farCount++] = local[i];
    else
      local[full++] = local[i];
  }
  const int32_t kept = full + farCount;
  auto* out = static_cast<WarpedInstance*>(
      VisInstancesMap(vis, model, kept, int32_t(sizeof(WarpedInstance))));
  if (!out) return;
  memcpy(static_cast<void*>(out), local, size_t(full) * sizeof(WarpedInstance));
  memcpy(static_cast<void*>(out + full), far, size_t(farCount) * sizeof(WarpedInstance));
  VisInstancesUnmap(vis, model, kept);
  vis.m_trackFullCounts[track] = full;
}

// Pass 1 of a track model with far lines: all lines of the first pieces, the far lines of
// the rest.
static void VisTrackLinesDraw(Vis& vis, int32_t track, int32_t model) {
  const ModelEntry* e = VisInstancedModel(vis, model);
  const int32_t n = model >= 0 && model < c_modelDBCapacity ? vis.m_instanceCounts[model] : 0;
  if (!e || n <= 0) return;
  const int32_t full = vis.m_trackFullCounts[track] < n ? vis.m_trackFullCounts[track] : n;
  VLayoutBind(e->layout);
  CBufferBind(vis.m_cbuffers[VIS_CB_FRAME_VS], VIS_BIND_FRAME_VS);
  CBufferBind(vis.m_cbuffers[VIS_CB_FRAME_PS], VIS_BIND_FRAME_PS);
  if (full > 0)
    VisInstancedDrawRange(vis, *e, GL_LINES, 3 * e->triangleCount, 2 * e->lineCount, 0, full);
  if (full < n)
    VisInstancedDrawRange(vis, *e, GL_LINES, vis.m_trackFarFirst[track],
                          vis.m_trackFarCorners[track], full, n - full);
}

void Vis::DrawRails(const World* world, int32_t model, uint32_t mask, uint32_t value,
                    int32_t pass) {
  if (!ASSERT(world)) return;
  int32_t count = 0;
  if (pass == 0) {
    uint32_t sel = mask & value;
    if (!(sel & (RA_ONEWAY | RA_LOOPING | RA_TOWER))) {
      int32_t pieces = world->m_rails.CountByAttrib(mask, value);
      ASSERT(pieces % 2 == 0, "Cannot have an uneven number of rails(%d) with attrib x%x",
             pieces, value);
    }
    count = VisRailInstanceCount(*world, mask, value);
  }
  // Where the model has far lines and the view may choose them, its pieces are split by them.
  const int32_t track = VisTrackIndex(*this, model);
  if (track >= 0 && m_trackFarCorners[track] > 0 && VisInstanceViewOn(*this)) {
    if (pass == 0) {
      VisTrackPiecesWrite(*this, track, model, *world, mask, value, count);
      VisInstancedDraw(*this, model, 0);
    } else if (pass == 1) {
      VisTrackLinesDraw(*this, track, model);
    }
    return;
  }
  VisInstancedPass<WarpedInstance>(
      *this, model, pass, count, VIS_CAP_TRACK, VIS_CULL_HIDDEN,
      [&](WarpedInstance* out, int32_t n) {
        return VisRailInstances(*world, mask, value, out, n);
      });
}

void Vis::DrawTrains(const World* world, int32_t model, int32_t pass) {
  if (!ASSERT(world)) return;
  VisInstancedPass<WarpedInstance>(*this, model, pass, world->m_trains.m_cnt, VIS_CAP_TRAINS,
                                   VIS_CULL_NONE,
                [&](WarpedInstance* out, int32_t n) { return VisTrainInstances(*world, out, n); });
}

void Vis::DrawSignals(const World* world, int32_t model, uint32_t mask, uint32_t value) {
  if (!ASSERT(world)) return;
  VisInstancedPass<Matrix44>(*this, model, 0, world->m_rails.CountByAttrib(mask, value),
                             VIS_CAP_SIGNALS, VIS_CULL_LAMPS, [&](Matrix44* out, int32_t n) {
                               return VisSignalInstances(*world, mask, value, out, n);
                             });
}
