// Train movement along the track: speed control, progress from the middle of one piece to the
// middle of the next, the choice of the next piece (the planned path at junctions, the rule
// at the tunnel entrance under a launch tower, dead ends), waiting at signals, boarding a
// rocket at the top of the tower, and the position and frames the drawing reads.
//
// Speeds are progress units per second: one unit is the way from one tile's middle to the
// next.
#include <cmath>

#include "engine/log.h"
#include "sim/sim.h"
#include "sim/trains.h"
#include "sim/wld.h"

int32_t brakeSoundIndex = 0;
int32_t signalPassCount = 0;

static constexpr float c_cruise = 2.2f;
static constexpr float c_creep = 0.1f;         // aimed at on reaching the end when braking
static constexpr float c_accel = 1.2f;         // per second squared
static constexpr float c_decel = 2.9f;         // per second squared
static constexpr float c_loopingFactor = 0.334f;
static constexpr float c_towerFactor = 0.5f;
static constexpr float c_towerScale = 1.99999f;  // drawing parameter on a tower piece

// A piece's attribute bits; none for a number outside the table.
static uint32_t PieceAttrib(const Rails& rails, int32_t piece) {
  return piece >= 0 && piece < rails.m_cnt ? rails.m_attrib[piece] : 0u;
}

static void TrainSpeedUpdate(Trains& t, int32_t nr, float dt, uint32_t a) {
  float p = t.m_progress[nr];
  float diff = t.m_tgtspeed[nr] - t.m_speed[nr];
  diff = fminf(fmaxf(diff, -c_decel * dt), c_accel * dt);
  t.m_speed[nr] += diff;
  bool blocked = RA_TEST(a, RA_SIGNAL) && !RA_TEST(a, RA_GREEN);
  float target;
  if (!blocked && t.m_stage[nr] != TS_ARRIVE && !RA_TEST(a, RA_TOWER)) {
    target = c_cruise;
  } else {
    target = p >= 1.0f ? 0.0f : (1.0f - p) * c_cruise + p * c_creep;
  }
  t.m_tgtspeed[nr] = target;
  if (blocked) {
    t.m_attrib[nr] |= TA_BLOCKED;
  } else {
    t.m_attrib[nr] &= ~TA_BLOCKED;
  }
  // The approach to full speed ends exactly on c_cruise, so only a train pulling in at full
  // speed matches here.
  if (t.m_speed[nr] == c_cruise && target < c_cruise && t.m_stage[nr] == TS_ARRIVE) {
    FixedString name, text;
    const Rails& rails = t.world->m_rails;
    t.world->SendEvent(SimEvtSoundEffect(text, name.Format("brake%d", brakeSoundIndex), 1.2f,
                                         t.world->m_index,
                                         rails.IsPiece(t.m_dst[nr]) ? rails.m_mdtile[t.m_dst[nr]]
                                                                    : -1));
    brakeSoundIndex = (brakeSoundIndex + 1) % 2;
  }
}

// At the top of the tower a train boards only a ship that stands ready for it.
static bool TrainBoard(Trains& t, int32_t nr) {
  const Rails& rails = t.world->m_rails;
  const TrainsLinks& l = t.m_links;
  if (!l.shipWaitingAt || !l.shipBoard || !rails.IsPiece(t.m_dst[nr])) return false;
  int32_t ship = l.shipWaitingAt(l.owner, t.world->m_index, rails.m_mdtile[t.m_dst[nr]]);
  if (ship < 0) return false;
  l.shipBoard(l.owner, ship, nr);
  t.SetStage(nr, TS_ONROCKET);
  return true;
}

void Trains::Move(int32_t nr, float dt) {
  const uint32_t a = PieceAttrib(world->m_rails, m_dst[nr]);
  TrainSpeedUpdate(*this, nr, dt, a);
  if (nr == 0) signalPassCount = 0;
  float step = dt * m_speed[nr];
  if (RA_TEST(a, RA_LOOPING)) step *= c_loopingFactor;
  if (RA_TEST(a, RA_TOWER)) step *= c_towerFactor;
  float p = m_progress[nr] + step;
  // A train waiting at the top of the tower has stopped there (its target speed is 0 at the
  // middle of the piece), so it keeps looking for a ship from p = 1 on.
  bool atEnd = p > 1.0f || (RA_TEST(a, RA_TOWER) && p >= 1.0f);
  if (!atEnd) {
    m_progress[nr] = p;
    return;
  }
  // The train reached the middle of m_dst.
  if (RA_TEST(a, RA_TOWER)) {
    if (TrainBoard(*this, nr)) return;  // aboard; the stage entry put p to 0
    p = 1.0f;
  } else if (m_attrib[nr] & TA_BLOCKED) {
    p = 1.0f;
  } else if (RA_TEST(a, RA_SIGNAL) && RA_TEST(a, RA_GREEN) && RA_TEST(a, RA_SIGNALCHANGED)) {
    // One train per tick through a signal that has just turned to go.
    if (signalPassCount != 0) {
      p = 1.0f;
    } else if (PickNextRail(nr)) {
      signalPassCount++;
      p -= 1.0f;
    } else {
      p = 1.0f;
    }
  } else {
    p = PickNextRail(nr) ? p - 1.0f : 1.0f;
  }
  m_progress[nr] = p;
}

// Whether a train on the track stands on the tower piece itself. The rails' count also takes
// the piece's slot neighbour, which on a launch line is the entrance piece or the tower's
// through twin: every train arriving there would keep the tower closed.
static bool TowerTaken(const Trains& t, int32_t tower) {
  for (int32_t nr = 0; nr < t.m_cnt; nr++) {
    if (t.m_stage[nr] == TS_ONROCKET) continue;
    if (t.m_dst[nr] == tower || (t.m_src[nr] == tower && t.m_progress[nr] < 1.0f)) return true;
  }
  return false;
}

// The tunnel entrance in front of a launch tower: two successors on the tower tile, one
// climbing into the tower. Climbs only on the planet, with cargo for the spaceport, a ship
// standing ready and nobody on the tower piece; else goes through to the spaceport's stop.
// -1 when the piece is not such an entrance (the normal rules apply then).
int32_t Trains::TowerPick(int32_t nr, const int32_t* succ, int32_t count) const {
  const Rails& rails = world->m_rails;
  if (count != 2) return -1;
  bool up0 = RA_TEST(rails.m_attrib[succ[0]], RA_TOWER);
  bool up1 = RA_TEST(rails.m_attrib[succ[1]], RA_TOWER);
  int32_t towerTile = rails.m_mdtile[succ[0]];
  if (up0 == up1 || towerTile != rails.m_mdtile[succ[1]]) return -1;
  int32_t tower = up0 ? succ[0] : succ[1], through = up0 ? succ[1] : succ[0];
  int32_t spaceport = m_links.stationOnTile ? m_links.stationOnTile(m_links.owner, towerTile) : -1;
  int32_t cargo = -1;
  if (spaceport >= 0) {
    int32_t len = m_routelen[nr] < MAXROUTELEN ? m_routelen[nr] : MAXROUTELEN;
    for (int32_t j = 0; j < len && cargo < 0; j++) {
      if (m_routes[nr][j].type != 1 || m_routes[nr][j].station != spaceport) continue;
      cargo = 0;
      for (int32_t i = 0; i < len; i++) cargo += m_cargo[nr][i][j];
    }
  }
  int32_t ship = -1;
  if (m_links.shipWaitingAt) ship = m_links.shipWaitingAt(m_links.owner, world->m_index, towerTile);
  bool climb = world->m_index == WORLD_PLANET && ship >= 0 && cargo >= 1 && !TowerTaken(*this, tower);
  return climb ? tower : through;
}

bool Trains::PickNextRail(int32_t nr) {
  Rails& rails = world->m_rails;
  if (m_stage[nr] == TS_ARRIVE) return false;
  if (m_deadEndPiece[nr] == m_dst[nr] && m_deadEndChanges[nr] == rails.m_changes) return false;
  int32_t succ[c_railLinkLimit];
  int32_t count = rails.GetSuccessors(m_dst[nr], succ, c_railLinkLimit);
  if (count == 0) {
    // Said once: the train is held here until the track changes.
    LOGI("Train %d hit a dead end.", nr);
    m_deadEndPiece[nr] = m_dst[nr];
    m_deadEndChanges[nr] = rails.m_changes;
    return false;
  }
  if (RA_TEST(rails.m_attrib[m_dst[nr]], RA_LOOPING)) {
    FixedString text;
    SendEvent(SimEvtIntStat(text, "s_coasterrides", 1));
  }
  int32_t next = -1;
  if (world->TileAttrib(rails.m_mdtile[m_dst[nr]]) & TA_TUNNELIN) next = TowerPick(nr, succ, count);
  if (next < 0 && count == 1) next = succ[0];
  if (next < 0 && count > 1) {
    // A junction: the successor the path takes, or the one on the goal tile where the path
    // ends right before the junction. Without either, plan again from here.
    if (m_followingPath[nr]) {
      next = PathChooseSuccessor(m_path[nr], m_pathlen[nr], succ, count, rails.m_mdtile,
                                 m_pathgoal[nr].tile);
      if (next < 0) LOGI("Path of length %d for train %d failed.", m_pathlen[nr], nr);
    }
    if (next < 0) {
      SetStage(nr, TS_PLAN);
      return false;
    }
  }
  if (!rails.IsPiece(next)) return false;
  m_src[nr] = m_dst[nr];
  m_dst[nr] = next;
  if (world->m_globe.m_nodes[rails.m_mdtile[m_src[nr]]].cardinality == 5) {
    FixedString text;
    SendEvent(SimEvtIntStat(text, "s_pentdrives", 1));
  }
  return true;
}

// -- What the drawing and the sound read -------------------------------------------------------

Vec3 Trains::GetPosition(int32_t nr) const {
  float t = m_progress[nr] - 0.5f;
  const Rails& rails = world->m_rails;
  return t < 0.0f ? rails.PositionAt(m_src[nr], t + 1.0f) : rails.PositionAt(m_dst[nr], t);
}

Vec3 Trains::GetVelocity(int32_t nr) const {
  const Rails& rails = world->m_rails;
  if (!rails.IsPiece(m_src[nr]) || !rails.IsPiece(m_dst[nr])) return {0.0f, 0.0f, 0.0f};
  Vec3 d = world->m_globe.GetTilePos(rails.m_mdtile[m_dst[nr]]) -
           world->m_globe.GetTilePos(rails.m_mdtile[m_src[nr]]);
  float len = d.Length();
  if (len <= 0.0f) return {0.0f, 0.0f, 0.0f};
  return d * (m_speed[nr] / len);
}

static RailFrame FrameOf(const Quaternion& q, const Vec3& p) { return {q, p, 1.0f}; }

// Frames of part k of a looping or tower piece into *x and *y.
static void SegmentFrames(const Rails& rails, int32_t piece, bool tower, int32_t k, RailFrame* x,
                          RailFrame* y) {
  Quaternion q0, q1;
  Vec3 p0, p1;
  bool ok = tower ? rails.TowerSegmentFrames(piece, &q0, &p0, &q1, &p1, k)
                  : rails.LoopingSegmentFrames(piece, &q0, &p0, &q1, &p1, k);
  if (!ok) return;
  *x = FrameOf(q0, p0);
  *y = FrameOf(q1, p1);
}

void Trains::GetCurveFrames(int32_t nr, RailFrame* a, RailFrame* b, RailFrame* c,
                            float params[4]) const {
  const Rails& rails = world->m_rails;
  params[0] = params[1] = params[2] = 0.0f;
  params[3] = world->m_globe.m_hexw;
  if (!ASSERT(nr >= 0 && nr < m_cnt, "nr < m_cnt")) return;
  int32_t fr = m_src[nr], to = m_dst[nr];
  if (!ASSERT(rails.IsPiece(fr) && rails.IsPiece(to),
              "fr<rails.m_cnt && to<rails.m_cnt: fr/to %d/%d out of range 0..%d", fr, to,
              rails.m_cnt)) {
    return;
  }
  float t = m_progress[nr];
  if (m_stage[nr] == TS_ONROCKET && m_links.shipByPayload && m_links.shipTransform) {
    Matrix44 trf;
    int32_t ship = m_links.shipByPayload(m_links.owner, nr, world->m_index);
    if (ship >= 0 && m_links.shipTransform(m_links.owner, ship, &trf)) {
      Quaternion q[3];
      Vec3 p[3];
      rails.RocketTrackFrames(trf, &q[0], &p[0], &q[1], &p[1], &q[2], &p[2]);
      *a = FrameOf(q[0], p[0]);
      *b = FrameOf(q[1], p[1]);
      *c = FrameOf(q[2], p[2]);
      params[0] = t;
      return;
    }
  }
  // No ship carries it (yet): the train is drawn on its rails.
  *a = FrameOf(rails.m_entryframes[fr].orient, rails.m_entryframes[fr].pos);
  *b = FrameOf(rails.m_entryframes[to].orient, rails.m_entryframes[to].pos);
  *c = FrameOf(rails.m_exitframes[to].orient, rails.m_exitframes[to].pos);
  if (RA_TEST(rails.m_attrib[to], RA_LOOPING)) {
    float u = 3.0f * t;
    t = fmodf(u, 1.0f);
    int32_t k = u > 2.0f ? 2 : (u > 1.0f ? 1 : 0);
    if (k > 0) SegmentFrames(rails, to, false, k - 1, a, b);
    SegmentFrames(rails, to, false, k, b, c);
  }
  if (RA_TEST(rails.m_attrib[fr], RA_LOOPING)) SegmentFrames(rails, fr, false, 2, a, b);
  if (RA_TEST(rails.m_attrib[to], RA_TOWER)) {
    float u = c_towerScale * t;
    t = fmodf(u, 1.0f);
    if (u > 1.0f) {
      SegmentFrames(rails, to, true, 0, a, b);
      SegmentFrames(rails, to, true, 1, b, c);
    } else {
      SegmentFrames(rails, to, true, 0, b, c);
    }
  }
  params[0] = t;
}
