/*
 * Checks the positions and orientations that Rails gives to the ends of a piece: on plain tile
 * edges, beside sea and raised land, in tunnels and the tower, and for the loop, tower and rocket
 * segments. Most expected values are worked out here from tile centres with small vector helpers,
 * then compared within a tolerance. Where frames must stay untouched or already be up to date,
 * bytes are compared instead. Raising a tile through the Globe must refresh the frames by itself,
 * whereas tests that write tile flags directly have to call ComputeEndFrames.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "planet/buildings.h"
#include "sim/rails.h"
#include "tests/engine/log_capture.h"
#include "tests/sim/rails_fixture.h"

namespace {

// Stored positions have a length of about 1, so this is roughly a hundred-thousandth of the
// globe's radius.
constexpr float kTol = 1e-5f;

// Turns v by q without building a matrix; q must have unit length. For a quarter turn about Z, q =
// (0, 0, 0.707, 0.707) and v = (1, 0, 0): t is (0, 1.414, 0), and the sum (1, 0, 0) + (0, 1, 0) +
// (-1, 0, 0) gives (0, 1, 0).
Vec3 Rotate(const Quaternion& q, Vec3 v) {
  Vec3 u{q.x, q.y, q.z};
  Vec3 t = Cross(u, v) * 2.0f;
  return v + t * q.w + Cross(u, t);
}

void ExpectNear(Vec3 a, Vec3 b, float tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// The point halfway between two tile centres, the lower one lifted to the higher's radius.
Vec3 EdgePoint(Vec3 a, Vec3 b) {
  // With radii 1.00 and 1.02 the first centre is scaled by 1.02. Both then have equal length, so
  // the midpoint's direction lies halfway between them whatever the heights.
  float la = a.Length(), lb = b.Length();
  if (lb > la)
    a = a * (lb / la);
  else
    b = b * (la / lb);
  return (a + b) * 0.5f;
}

// The direction d laid flat on the tangent plane at the tile whose centre is c.
Vec3 Level(Vec3 d, Vec3 c) {
  // Takes away the part of d that points along the normal. A d parallel to the normal would leave
  // nothing to normalise.
  Vec3 n = Normalize(c);
  return Normalize(d - n * Dot(n, d));
}

}  // namespace

TEST(RailsGeometry, EndFramesSitOnTheEdgesFacingAlongTheTrack) {
  RailsWorld f(4);
  // Edges 1 and 4 are opposite each other on a hexagon, so the piece is straight.
  int md = f.Hexagon(), fr = f.Nb(md, 1), to = f.Nb(md, 4);
  int p = f.r().AddPiece(fr, md, to);
  ASSERT_GE(p, 0);
  Quaternion q0, q1;
  Vec3 p0, p1;
  ASSERT_TRUE(f.r().GetEndFrames(p, &q0, &p0, &q1, &p1));
  const Globe& g = f.globe();
  Vec3 cf = g.m_nodes[fr].pos, cm = g.m_nodes[md].pos, ct = g.m_nodes[to].pos;
  ExpectNear(p0, g.GetEdgeMidpoint(md, g.FindEdge(md, fr)), kTol, "entry at the fr|md edge");
  ExpectNear(p1, EdgePoint(cm, ct), kTol, "exit at the md|to edge");
  ExpectNear(Rotate(q0, {1, 0, 0}), Level(cm - p0, cm), kTol, "entry X into md");
  ExpectNear(Rotate(q0, {0, 0, 1}), Normalize(cm), kTol, "entry Z along md's normal");
  // The exit frame is levelled on the next tile, not on md. It therefore equals the entry frame of
  // a piece that continues onto that tile, and the two join without a kink.
  ExpectNear(Rotate(q1, {1, 0, 0}), Level(ct - p1, ct), kTol, "exit X into to");
  ExpectNear(Rotate(q1, {0, 0, 1}), Normalize(ct), kTol, "exit Z along to's normal");
  EXPECT_EQ(f.r().m_entryframes[p].one, 1.0f);
  ExpectNear(f.r().PositionAt(p, 0.0f), p0, kTol, "t = 0");
  ExpectNear(f.r().PositionAt(p, 1.0f), p1, kTol, "t = 1");
  Vec3 mid = f.r().PositionAt(p, 0.5f);
  EXPECT_LT((mid - cm).Length(), 0.2f * g.m_hexw) << "a straight piece runs through the centre";
  (void)cf;
}

TEST(RailsGeometry, LiftsSeaLevelTrackAndMeetsRaisedTilesAtTheirRadius) {
  DumpGrid grid = DumpGridLoad(4);
  std::vector<int> heights(grid.Size(), 1);
  int md, fr, to;
  {
    // Heights have to be known before a world is built, so a throwaway world of the same size
    // supplies the tile indices first.
    RailsWorld probe(4);
    md = probe.Hexagon(), fr = probe.Nb(md, 0), to = probe.Nb(md, 3);
  }
  heights[md] = 0;
  heights[fr] = 0;  // fr|md lies at sea level, md|to does not
  heights[to] = 3;
  RailsWorld f(4, heights);
  int p = f.r().AddPiece(fr, md, to);
  ASSERT_GE(p, 0);
  const Globe& g = f.globe();
  Vec3 plain = EdgePoint(g.m_nodes[md].pos, g.m_nodes[fr].pos);
  // Track on an edge between two tiles of height 0 is raised by this much; the exit edge touches
  // higher land and gets no lift.
  float lift = 0.006f * g.m_hexw;
  EXPECT_NEAR(f.r().m_entryframes[p].pos.Length(), plain.Length() + lift, kTol);
  ExpectNear(Normalize(f.r().m_entryframes[p].pos), Normalize(plain), kTol, "lifted straight out");
  Vec3 exit = f.r().m_exitframes[p].pos;
  ExpectNear(exit, EdgePoint(g.m_nodes[to].pos, g.m_nodes[md].pos), kTol, "no lift beside land");
  // The exit takes its radius from the tile of height 3, more than 0.015 above the sea-level edge.
  EXPECT_GT(exit.Length(), plain.Length() + 2.5f * 0.006f) << "at the raised tile's radius";
}

// Raising a tile must move the frames of every piece that enters, lies on or leaves it,
// and no other: the Globe calls the rails' hook itself.
TEST(RailsGeometry, RaisingATileMovesExactlyTheFramesAroundIt) {
  RailsWorld f(4);
  int t = f.Hexagon(400);
  // Each of the six neighbours gets three pieces and t gets one, 19 in all: 13 touch t and 6 pass
  // beside it.
  std::vector<int> pieces;
  for (int e = 0; e < 6; e++) {
    int n = f.Nb(t, e);
    pieces.push_back(f.r().AddPiece(f.Ahead(t, n), n, t));  // enters t
    pieces.push_back(f.r().AddPiece(t, n, f.Ahead(t, n)));  // leaves t
    // Beside t without touching it.
    pieces.push_back(f.r().AddPiece(f.globe().GetRotatedNeighbour(n, t, 2), n,
                                    f.globe().GetRotatedNeighbour(n, t, 4)));
  }
  pieces.push_back(f.r().AddPiece(f.Nb(t, 0), t, f.Nb(t, 3)));  // on t
  for (int p : pieces) ASSERT_GE(p, 0);
  std::vector<RailFrame> en(f.r().m_entryframes, f.r().m_entryframes + f.r().m_cnt);
  std::vector<RailFrame> ex(f.r().m_exitframes, f.r().m_exitframes + f.r().m_cnt);
  // The height is changed in two ways in turn, first by a foundation and then by RaiseTile, each
  // measured against the frames left by the step before.
  for (int kind = 0; kind < 2; kind++) {
    if (kind == 0)
      ASSERT_GE(f.globe().AddFoundation(t), 0);
    else
      ASSERT_GE(f.globe().RaiseTile(t, 2), 0);
    for (int i = 0; i < f.r().m_cnt; i++) {
      if (!f.r().IsPiece(i)) continue;
      bool touches = f.r().m_frtile[i] == t || f.r().m_mdtile[i] == t || f.r().m_totile[i] == t;
      // Bytes are compared without a tolerance, so even the smallest shift counts. Either end is
      // enough, as a piece may touch t at one end only.
      bool moved = memcmp(&en[i], &f.r().m_entryframes[i], sizeof(RailFrame)) != 0 ||
                   memcmp(&ex[i], &f.r().m_exitframes[i], sizeof(RailFrame)) != 0;
      EXPECT_EQ(moved, touches) << "piece " << i;
      RailFrame a = f.r().m_entryframes[i], b = f.r().m_exitframes[i];
      // Computing the frames afresh must give the same bytes, which shows that the change to the
      // tile had already updated them.
      f.r().ComputeEndFrames(i);
      EXPECT_EQ(memcmp(&a, &f.r().m_entryframes[i], sizeof a), 0) << "up to date " << i;
      EXPECT_EQ(memcmp(&b, &f.r().m_exitframes[i], sizeof b), 0) << "up to date " << i;
    }
    // Takes the new frames as the starting point; otherwise the second pass would also see the
    // movement of the first.
    en.assign(f.r().m_entryframes, f.r().m_entryframes + f.r().m_cnt);
    ex.assign(f.r().m_exitframes, f.r().m_exitframes + f.r().m_cnt);
  }
  int others = 0;
  for (int i = 0; i < f.r().m_cnt; i++)
    others += f.r().m_mdtile[i] != t && f.r().m_frtile[i] != t && f.r().m_totile[i] != t;
  EXPECT_GE(others, 6) << "the fixture has pieces that must not move";
}

TEST(RailsGeometry, SinksTrackIntoTunnelsAndTheTower) {
  struct Row {
    const char* what;
    int tileRole;  // 0 fr, 1 md, 2 to
    uint64_t flag;
    // Drops are in units of m_hexw. A tunnel entrance on md sinks the entry by 0.02 and the exit
    // by 0.45; a tunnel exit does the reverse.
    float entryDrop, exitDrop;
  } rows[] = {{"md tunnel entrance", 1, TA_TUNNELIN, 0.02f, 0.45f},
              {"md tunnel exit", 1, TA_TUNNELEX, 0.45f, 0.02f},
              {"coming out of a tunnel", 0, TA_TUNNELEX, 0.02f, 0.0f},
              {"heading into a tunnel", 2, TA_TUNNELIN, 0.0f, 0.02f},
              {"through the tower", 1, TA_LAUNCHTOWER, 0.45f, 0.45f}};
  RailsWorld f(4);
  int md = f.Hexagon(), tiles[3] = {f.Nb(md, 0), md, f.Nb(md, 3)};
  int p = f.r().AddPiece(tiles[0], tiles[1], tiles[2]);
  RailFrame en = f.r().m_entryframes[p], ex = f.r().m_exitframes[p];
  Vec3 P = f.globe().GetTilePos(md);
  float w = f.globe().m_hexw;
  EXPECT_NEAR(P.Length(), 1.0f, 0.02f) << "stored positions keep the dump's scale";
  for (const Row& row : rows) {
    uint64_t& bits = f.w->globe.m_nodes[tiles[row.tileRole]].attrib;
    // The flag is set for a single computation and cleared again, so the drops of one row do not
    // add to the next.
    bits |= row.flag;
    f.r().ComputeEndFrames(p);
    bits &= ~row.flag;
    // The drop runs along the tile's position vector P, whose length is only about 1, so P is used
    // as it is and not normalised.
    ExpectNear(f.r().m_entryframes[p].pos, en.pos - P * (row.entryDrop * w), kTol, row.what);
    ExpectNear(f.r().m_exitframes[p].pos, ex.pos - P * (row.exitDrop * w), kTol, row.what);
    // Sinking moves the entry but must not tilt it.
    EXPECT_EQ(memcmp(&f.r().m_entryframes[p].orient, &en.orient, sizeof en.orient), 0) << row.what;
  }
}

TEST(RailsGeometry, GivesTheSpecialPiecesTheirSegments) {
  RailsWorld f(4);
  int md = f.Hexagon(), p = f.r().AddPiece(f.Nb(md, 0), md, f.Nb(md, 3));
  const RailFrame& en = f.r().m_entryframes[p];
  const RailFrame& ex = f.r().m_exitframes[p];
  float w = f.globe().m_hexw;
  Vec3 n = f.globe().m_trfs[md].GetZAxis();
  Quaternion q[6];
  Vec3 pos[6];
  // Part k fills slots 2k and 2k + 1, so the start of part 1 is pos[2] and must meet the end of
  // part 0 in pos[1].
  for (int part = 0; part < 3; part++) {
    ASSERT_TRUE(f.r().LoopingSegmentFrames(p, &q[2 * part], &pos[2 * part], &q[2 * part + 1],
                                           &pos[2 * part + 1], part));
  }
  ExpectNear(pos[0], en.pos, kTol, "the loop starts at the entry");
  ExpectNear(pos[1], pos[2], kTol, "parts 0 and 1 meet");
  ExpectNear(pos[3], pos[4], kTol, "parts 1 and 2 meet");
  ExpectNear(pos[5], ex.pos, kTol, "the loop ends at the exit");
  EXPECT_NEAR(Dot(pos[1] - ex.pos, n), 0.64f * w, kTol) << "top point above the exit edge";
  // A dot product above 0.99 allows about 8 degrees away from the vertical.
  EXPECT_GT(Dot(Rotate(q[1], {1, 0, 0}), n), 0.99f) << "going straight up";
  EXPECT_GT(Dot(Rotate(q[3], {1, 0, 0}), -n), 0.99f) << "coming straight down";

  Matrix44 trf = f.globe().m_trfs[md];
  // Slots 0 to 3 are used again: part 0 fills the first pair and part 1 the second, which ends 0.8
  // widths above the tile's origin.
  ASSERT_TRUE(f.r().TowerSegmentFrames(p, &q[0], &pos[0], &q[1], &pos[1], 0));
  ASSERT_TRUE(f.r().TowerSegmentFrames(p, &q[2], &pos[2], &q[3], &pos[3], 1));
  ExpectNear(pos[0], en.pos, kTol, "the climb starts at the entry");
  ExpectNear(pos[1], pos[2], kTol, "the two parts meet");
  ExpectNear(pos[3], trf.GetTranslation() + trf.GetZAxis() * (0.8f * w), kTol, "tower top");

  // A pure translation keeps the ship's X axis on the world's X axis, so the last frame is
  // expected at x = 4 + 1.5w with y and z unchanged.
  Matrix44 ship = Matrix44::MakeTranslation({4.0f, 1.0f, 0.0f});
  f.r().RocketTrackFrames(ship, &q[0], &pos[0], &q[1], &pos[1], &q[2], &pos[2]);
  ExpectNear(pos[2], Vec3{4.0f + 1.5f * w, 1.0f, 0.0f}, kTol, "along the ship's X axis");
}

// Tiles that are not neighbours give edge -1: no frame may be computed from it.
TEST(RailsGeometry, RefusesEdgesOutsideTheTile) {
  RailsWorld f(4);
  // Filled with 9 so that a write by a refused call would show in the check of q.x below.
  Quaternion q{9, 9, 9, 9};
  Vec3 p{9, 9, 9};
  // An edge of -1, the first edge past the end of a tile with five edges and of one with six, and
  // the tile indices just below and just above the table. Each must be refused with exactly one
  // assert.
  for (auto [tile, edge] :
       std::vector<std::pair<int, int>>{{0, -1}, {0, 5}, {20, 6}, {-1, 0}, {f.globe().m_sz, 0}}) {
    LogCapture log;
    EXPECT_FALSE(f.r().ComputeEdgeFrame(tile, edge, &q, &p)) << tile << " " << edge;
    EXPECT_EQ(log.asserts.size(), 1u);
  }
  EXPECT_EQ(q.x, 9.0f);
  LogCapture log;
  Quaternion a, b;
  Vec3 c, d;
  // No piece has been laid in this world, so index 0 is as invalid as -1.
  EXPECT_FALSE(f.r().GetEndFrames(0, &a, &c, &b, &d));
  EXPECT_FALSE(f.r().GetEndFrames(-1, &a, &c, &b, &d));
}
