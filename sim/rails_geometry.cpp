// Track geometry: the frames at both ends of every piece (X along the direction of travel,
// Z the track's up), kept up to date when tiles are raised, points along a piece, and the
// extra frames of the loop-the-loop, the launch-tower climb and the track on a rocket.
// Lengths are scaled by the tile width w (the Globe's m_hexw).
#include <cmath>

#include "engine/log.h"
#include "planet/globe.h"
#include "sim/rails.h"

static constexpr float c_seaTrackLift = 0.006f;    // track over sea-level tiles, x w
static constexpr float c_tunnelMouthDrop = 0.02f;  // x w x the middle tile's position
static constexpr float c_tunnelDrop = 0.45f;

// The image of v under the unit quaternion q.
static Vec3 QuatRotate(const Quaternion& q, Vec3 v) {
  Vec3 u{q.x, q.y, q.z};
  Vec3 t = Cross(u, v) * 2.0f;
  return v + t * q.w + Cross(u, t);
}

static Quaternion QuatNormalize(Quaternion q) {
  float len = sqrtf(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (len <= 0.0f) return q;
  return {q.x / len, q.y / len, q.z / len, q.w / len};
}

bool Rails::ComputeEdgeFrame(int32_t i, int32_t j, Quaternion* q, Vec3* p) const {
  const Globe* g = world ? world->globe : nullptr;
  int32_t sz = g ? g->m_sz : 0;
  if (!ASSERT(i >= 0 && i < sz)) return false;
  const TileNode& node = g->m_nodes[i];
  if (!ASSERT(j >= 0 && j < node.cardinality && j < 6)) return false;
  int32_t k = node.neighbours[j];
  if (!ASSERT(k >= 0 && k < sz)) return false;

  Vec3 ci = node.pos, ck = g->m_nodes[k].pos;
  float li = ci.Length(), lk = ck.Length();
  if (li <= 0.0f || lk <= 0.0f) return false;
  Vec3 n = ci * (1.0f / li);
  // The lower centre is lifted to the higher one's radius, so the edge point lies on the
  // raised tile's side.
  Vec3 ci2 = ci, ck2 = ck;
  if (lk > li) {
    ci2 = ci * (lk / li);
  } else {
    ck2 = ck * (li / lk);
  }
  Vec3 pos = (ci2 + ck2) * 0.5f;
  Vec3 d = Normalize(ci - pos);
  Matrix44 m = Matrix44::MakeFrameZX(d, n);
  Quaternion quat = QuatFromMatrix(m);
  float qls = quat.x * quat.x + quat.y * quat.y + quat.z * quat.z + quat.w * quat.w;
  ASSERT(qls > 0.0f);
  Vec3 tx = QuatRotate(quat, {1.0f, 0.0f, 0.0f});
  Vec3 mx = m.GetXAxis();
  float dp = Dot(tx, mx);
  if (!(dp > 0.99f && dp < 1.01f)) {
    for (int r = 0; r < 4; r++) {
      LOGI("%f %f %f %f", m.m[r], m.m[4 + r], m.m[8 + r], m.m[12 + r]);
    }
    ASSERT(dp > 0.99f && dp < 1.01f, "tile %d edge %d, dp=%f, tx=%f,%f,%f  expected: %f,%f,%f", i,
           j, dp, tx.x, tx.y, tx.z, mx.x, mx.y, mx.z);
  }
  if (node.height < 1 && g->m_nodes[k].height < 1) {
    float len = pos.Length();
    pos = pos * ((len + c_seaTrackLift * g->m_hexw) / len);
  }
  *q = quat;
  *p = pos;
  return true;
}

void Rails::ComputeEndFrames(int32_t nr) {
  if (!ASSERT(IsPiece(nr), "Rails %d not in range.", nr)) return;
  const Globe* g = world->globe;
  int32_t fr = m_frtile[nr], md = m_mdtile[nr], to = m_totile[nr];
  RailFrame& en = m_entryframes[nr];
  RailFrame& ex = m_exitframes[nr];
  if (!ComputeEdgeFrame(md, g->FindEdge(md, fr), &en.orient, &en.pos)) return;
  if (!ComputeEdgeFrame(to, g->FindEdge(to, md), &ex.orient, &ex.pos)) return;
  en.one = ex.one = 1.0f;

  // Tunnels and the launch tower sink the track along the middle tile's position vector.
  float w = g->m_hexw;
  Vec3 P = g->GetTilePos(md);
  float dropEn = 0.0f, dropEx = 0.0f;
  if (TileIs(md, TA_TUNNELIN)) {
    dropEn = c_tunnelMouthDrop, dropEx = c_tunnelDrop;
  } else if (TileIs(md, TA_TUNNELEX)) {
    dropEn = c_tunnelDrop, dropEx = c_tunnelMouthDrop;
  } else if (TileIs(fr, TA_TUNNELEX)) {
    dropEn = c_tunnelMouthDrop;
  } else if (TileIs(to, TA_TUNNELIN)) {
    dropEx = c_tunnelMouthDrop;
  } else if (TileIs(md, TA_LAUNCHTOWER)) {
    dropEn = dropEx = c_tunnelDrop;
  }
  en.pos -= P * (dropEn * w);
  ex.pos -= P * (dropEx * w);
}

void Rails::UpdateFramesAroundTile(int32_t tile) {
  for (int32_t i = 0; i < m_cnt; i++) {
    if (RA_TEST(m_attrib[i], RA_DELETED)) continue;
    if (m_frtile[i] == tile || m_mdtile[i] == tile || m_totile[i] == tile) ComputeEndFrames(i);
  }
}

bool Rails::GetEndFrames(int32_t nr, Quaternion* q0, Vec3* p0, Quaternion* q1, Vec3* p1) const {
  if (!ASSERT(nr < m_cnt && nr >= 0, "Rails %d not in range.", nr)) return false;
  if (!ASSERT(!RA_TEST(m_attrib[nr], RA_DELETED))) return false;
  *q0 = m_entryframes[nr].orient;
  *p0 = m_entryframes[nr].pos;
  *q1 = m_exitframes[nr].orient;
  *p1 = m_exitframes[nr].pos;
  return true;
}

// A cubic Hermite curve between the end points, with tangents along the tile steps.
Vec3 Rails::PositionAt(int32_t nr, float t) const {
  if (!ASSERT(IsPiece(nr), "Rails %d not in range.", nr)) return {0.0f, 0.0f, 0.0f};
  const Globe* g = world->globe;
  Vec3 p0 = m_entryframes[nr].pos, p1 = m_exitframes[nr].pos;
  Vec3 pf = g->GetTilePos(m_frtile[nr]), pm = g->GetTilePos(m_mdtile[nr]);
  Vec3 pt = g->GetTilePos(m_totile[nr]);
  Vec3 m0 = pm - pf, m1 = pt - pm;
  float t2 = t * t, t3 = t2 * t;
  float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
  float h01 = 3.0f * t2 - 2.0f * t3;
  float h10 = t3 - 2.0f * t2 + t;
  float h11 = t3 - t2;
  return p0 * h00 + p1 * h01 + m0 * h10 + m1 * h11;
}

bool Rails::LoopingSegmentFrames(int32_t nr, Quaternion* q0, Vec3* p0, Quaternion* q1, Vec3* p1,
                                 int32_t part) const {
  if (!ASSERT(IsPiece(nr), "Rails %d not in range.", nr)) return false;
  const Globe* g = world->globe;
  float w = g->m_hexw;
  Vec3 n = g->m_trfs[m_mdtile[nr]].GetZAxis();
  const RailFrame& en = m_entryframes[nr];
  const RailFrame& ex = m_exitframes[nr];
  Vec3 u = Normalize(ex.pos - en.pos);
  Vec3 s = Cross(n, u);
  // The top points: above the exit edge to one side, above the entry edge to the other.
  Vec3 a = ex.pos + n * (0.64f * w) + s * (0.32f * w);
  Vec3 b = en.pos + n * (0.64f * w) - s * (0.32f * w);
  Vec3 d1 = Normalize(b - a - n * (0.08f * w));
  Vec3 d2 = Normalize(a - b - n * (0.08f * w));
  Quaternion qa = QuatFromMatrix(Matrix44::MakeFrameZX(n, d1));
  Quaternion qb = QuatFromMatrix(Matrix44::MakeFrameZX(-n, d2));
  float up = qa.x * qa.x + qa.y * qa.y + qa.z * qa.z + qa.w * qa.w;
  float dn = qb.x * qb.x + qb.y * qb.y + qb.z * qb.z + qb.w * qb.w;
  ASSERT(up > 0.0f, "qls_up > 0.0f");
  ASSERT(dn > 0.0f, "qls_dn > 0.0f");
  qa = QuatNormalize(qa);
  qb = QuatNormalize(qb);
  if (part == 0) {
    *q0 = en.orient, *p0 = en.pos, *q1 = qa, *p1 = a;
  } else if (part == 1) {
    *q0 = qa, *p0 = a, *q1 = qb, *p1 = b;
  } else {
    *q0 = qb, *p0 = b, *q1 = ex.orient, *p1 = ex.pos;
  }
  return true;
}

bool Rails::TowerSegmentFrames(int32_t nr, Quaternion* q0, Vec3* p0, Quaternion* q1, Vec3* p1,
                               int32_t part) const {
  if (!ASSERT(IsPiece(nr), "Rails %d not in range.", nr)) return false;
  const Globe* g = world->globe;
  float w = g->m_hexw;
  const Matrix44& trf = g->m_trfs[m_mdtile[nr]];
  Vec3 z = trf.GetZAxis(), c = trf.GetTranslation();
  Vec3 d = Normalize(g->GetTilePos(m_frtile[nr]) - g->GetTilePos(m_totile[nr]));
  Quaternion q = QuatFromMatrix(Matrix44::MakeFrameZX(z, d));
  Vec3 low = c + z * (0.1f * w), high = c + z * (0.8f * w);
  if (part == 0) {
    *q0 = m_entryframes[nr].orient, *p0 = m_entryframes[nr].pos, *q1 = q, *p1 = low;
  } else {
    *q0 = q, *p0 = low, *q1 = q, *p1 = high;
  }
  return true;
}

void Rails::RocketTrackFrames(const Matrix44& shipTrf, Quaternion* q0, Vec3* p0, Quaternion* q1,
                              Vec3* p1, Quaternion* q2, Vec3* p2) const {
  float w = world && world->globe ? world->globe->m_hexw : 0.0f;
  Vec3 x = shipTrf.GetXAxis(), c = shipTrf.GetTranslation();
  Quaternion q = QuatFromMatrix(shipTrf);
  *q0 = *q1 = *q2 = q;
  *p0 = c + x * (0.1f * w);
  *p1 = c + x * (0.8f * w);
  *p2 = c + x * (1.5f * w);
}
