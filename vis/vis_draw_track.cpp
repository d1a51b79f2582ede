// Track, trains and signals: track and train models bent along their pieces (warped
// instances), signal lamps at the pieces' exits.
#include <cstring>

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
// The draws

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
