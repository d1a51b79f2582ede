#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/log_capture.h"
#include "trains_fixture.h"

namespace {

constexpr float kDt = 1.0f / 240.0f;

struct TrainsMoveTest : TrainsFixture {
  std::vector<std::string> Events() {
    std::vector<std::string> e = PacketMessages(out);
    out.Reset();
    return e;
  }
  static int Count(const std::vector<std::string>& events, const std::string& text) {
    int n = 0;
    for (const std::string& e : events) n += e == text;
    return n;
  }
  // Distance from p to the segment a-b.
  static float SegmentDistance(Vec3 p, Vec3 a, Vec3 b) {
    Vec3 ab = b - a;
    float t = std::clamp(Dot(p - a, ab) / Dot(ab, ab), 0.0f, 1.0f);
    return (p - (a + ab * t)).Length();
  }
};

// A ring of six one-way pieces round an open tile with a branch running straight out of ring
// tile 0: the piece into ring tile 0 ends at a junction signal, and the stop lies on the
// branch. The train must plan, speed up, wait while a second train stands beyond the signal,
// go on once the signal clears and take the branch at the junction because its path says so.
TEST_F(TrainsMoveTest, DrivesAPlannedPathThroughASignalAndAJunctionToItsStop) {
  int32_t c = OpenTile();
  ASSERT_GE(c, 0);
  std::vector<int32_t> ring;
  std::vector<int32_t> r = LayRing(c, &ring);
  std::vector<int32_t> line = Line(ring[5], ring[0], 5);
  std::vector<int32_t> b = LayLine(line);
  for (int32_t p : r) ASSERT_GE(p, 0);
  for (int32_t p : b) ASSERT_GE(p, 0);
  ASSERT_TRUE(w.TileAttrib(ring[0]) & TA_JUNCTION);
  ASSERT_TRUE(RA_TEST(rails.m_attrib[r[5]], RA_SIGNAL));
  int32_t ahead = -1;  // the piece whose block the junction signal guards
  for (int k = 0; k < 3; k++) {
    if (rails.m_follow[r[5]][k] >= 0) ahead = rails.m_follow[r[5]][k];
  }
  ASSERT_TRUE(ahead == r[0] || ahead == b[0]);

  int32_t nr = Place(r[2], r[3]);
  int32_t blocker = Place(ahead, ahead == r[0] ? r[1] : b[1]);
  ASSERT_EQ(nr, 0);
  ASSERT_EQ(blocker, 1);
  tr.m_progress[blocker] = 0.3f;
  Route(nr, {line[3], ring[2]});
  EXPECT_EQ(tr.m_stage[nr], TS_IDLE);
  EXPECT_TRUE(tr.m_attrib[nr] & TA_PARKED);

  // Started through the dispatcher: it leaves the depot state, plans and drives.
  SimFrame(ss.get(), &out, {"trainorder globe=0 trainname=Train00 park=0 halt=0 depart=1"}, 0);
  EXPECT_FALSE(tr.m_attrib[nr] & TA_PARKED);
  ASSERT_TRUE(TickUntil([&] { return tr.m_stage[nr] == TS_DRIVE; }, 4));
  EXPECT_EQ(searched, std::vector<int32_t>{nr});
  EXPECT_EQ(tr.m_pathgoal[nr].tile, line[3]);
  ASSERT_EQ(tr.m_pathlen[nr], 5);
  EXPECT_EQ(std::vector<int32_t>(tr.m_path[nr], tr.m_path[nr] + 5),
            (std::vector<int32_t>{r[3], r[4], r[5], b[0], b[1]}));
  EXPECT_EQ(tr.m_pathCosts[nr], 5);
  EXPECT_EQ(tr.m_followingPath[nr], 1);

  // From rest it gains 1.2 per second, and reports where it is and how it moves.
  Vec3 start = tr.GetPosition(nr);
  Tick(60);
  EXPECT_NEAR(tr.m_speed[nr], 59 * 1.2f * kDt, 1e-4f);  // the first move sets the target
  Vec3 here = tr.GetPosition(nr);
  EXPECT_GT((here - start).Length(), 0.0f);
  Vec3 from = w.m_globe.GetTilePos(rails.m_mdtile[tr.m_src[nr]]);
  Vec3 to = w.m_globe.GetTilePos(rails.m_mdtile[tr.m_dst[nr]]);
  EXPECT_LT(SegmentDistance(here, from, to), 0.25f * w.m_globe.m_hexw);
  Vec3 v = tr.GetVelocity(nr);
  EXPECT_NEAR(v.Length(), tr.m_speed[nr], 1e-4f);
  EXPECT_GT(Dot(v, to - from), 0.0f);
  RailFrame fa, fb, fc;
  float params[4];
  tr.GetCurveFrames(nr, &fa, &fb, &fc, params);
  const int32_t src = tr.m_src[nr], dst = tr.m_dst[nr];
  EXPECT_EQ((fa.pos - rails.m_entryframes[src].pos).Length(), 0.0f);
  EXPECT_EQ((fb.pos - rails.m_entryframes[dst].pos).Length(), 0.0f);
  EXPECT_EQ((fc.pos - rails.m_exitframes[dst].pos).Length(), 0.0f);
  EXPECT_EQ(params[0], tr.m_progress[nr]);
  EXPECT_EQ(params[3], w.m_globe.m_hexw);

  // The second train stands beyond the junction signal: the first stops at its middle.
  ASSERT_TRUE(TickUntil([&] { return tr.m_dst[nr] == r[5] && tr.m_progress[nr] >= 1.0f; }, 2400));
  Tick(480);
  EXPECT_EQ(tr.m_dst[nr], r[5]);
  EXPECT_EQ(tr.m_progress[nr], 1.0f);
  EXPECT_TRUE(tr.m_attrib[nr] & TA_BLOCKED);
  EXPECT_FALSE(RA_TEST(rails.m_attrib[r[5]], RA_GREEN));
  EXPECT_EQ(tr.m_stage[nr], TS_DRIVE);

  // It moves back onto the ring behind: the signal turns green and the train goes on, onto
  // the branch its path takes.
  tr.m_src[blocker] = r[1];
  tr.m_dst[blocker] = r[2];
  tr.m_progress[blocker] = 0.0f;
  ASSERT_TRUE(TickUntil([&] { return RA_TEST(rails.m_attrib[r[5]], RA_GREEN); }, 2));
  ASSERT_TRUE(TickUntil([&] { return tr.m_dst[nr] != r[5]; }, 240));
  EXPECT_EQ(tr.m_src[nr], r[5]);
  EXPECT_EQ(tr.m_dst[nr], b[0]);
  EXPECT_FALSE(tr.m_attrib[nr] & TA_BLOCKED);

  // It pulls in at the middle of the piece on its stop and unloads there.
  ASSERT_TRUE(TickUntil([&] { return tr.m_stage[nr] == TS_UNLOAD; }, 2400));
  EXPECT_EQ(tr.m_dst[nr], b[2]);
  EXPECT_EQ(rails.m_mdtile[tr.m_dst[nr]], line[3]);
  EXPECT_EQ(tr.m_progress[nr], 1.0f);
  EXPECT_GT(tr.m_routelastvisit[nr][0], 0.0);
  EXPECT_NEAR(tr.m_routelastvisit[nr][0], w.m_age, 1.5 * kDt);
}

// From rest the speed climbs by 1.2 per second to 2.2 (about 1.83 s); a train pulling in at
// full speed brakes and posts one brake sound, and arrivals alternate the two brake sounds.
TEST_F(TrainsMoveTest, AcceleratesToCruisingSpeedAndBrakesWithAlternatingSounds) {
  int32_t c = OpenTile();
  ASSERT_GE(c, 0);
  std::vector<int32_t> line = Line(Nb(c, 0), c, 14);
  std::vector<int32_t> p = LayLine(line);
  int32_t nr = Place(p[0], p[1]);
  tr.m_attrib[nr] &= ~TA_PARKED;
  tr.m_stage[nr] = TS_DRIVE;
  tr.m_pathgoal[nr].tile = -1;
  int ticks = 0;
  while (tr.m_speed[nr] < 2.2f && ticks < 1000) {
    tr.Move(nr, kDt);
    ticks++;
  }
  EXPECT_EQ(tr.m_speed[nr], 2.2f);
  EXPECT_NEAR(ticks, 2.2f / 1.2f * 240.0f, 2.0f);

  brakeSoundIndex = 0;
  Events();
  std::vector<std::string> sounds;
  for (int round = 0; round < 2; round++) {
    tr.m_stage[nr] = TS_ARRIVE;
    int held = 0;
    for (int k = 0; k < 1000 && held < 240; k++) {
      tr.Move(nr, kDt);
      held += tr.m_progress[nr] == 1.0f;
    }
    EXPECT_EQ(tr.m_speed[nr], 0.0f);
    EXPECT_EQ(tr.m_tgtspeed[nr], 0.0f);
    for (const std::string& e : Events()) sounds.push_back(e);
    // Off again at full speed.
    tr.m_stage[nr] = TS_DRIVE;
    tr.m_progress[nr] = 0.0f;
    for (int k = 0; k < 600; k++) tr.Move(nr, kDt);
    ASSERT_EQ(tr.m_speed[nr], 2.2f);
  }
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].rfind("soundeffect name=brake0 gain=1.2 globe=0 tile=", 0), 0u);
  EXPECT_EQ(sounds[1].rfind("soundeffect name=brake1 gain=1.2 globe=0 tile=", 0), 0u);
}

// Speed falls by at most 2.9 per second: from 2.2 a blocked train needs at least 2.2 / 2.9 s.
TEST_F(TrainsMoveTest, BrakesNoFasterThanTheDecelerationLimit) {
  int32_t c = OpenTile();
  std::vector<int32_t> p = LayLine(Line(Nb(c, 0), c, 6));
  int32_t nr = Place(p[0], p[1]);
  tr.m_stage[nr] = TS_ARRIVE;
  tr.m_speed[nr] = tr.m_tgtspeed[nr] = 2.2f;
  tr.m_progress[nr] = 0.999f;
  int ticks = 0;
  while (tr.m_speed[nr] > 0.0f && ticks < 1000) {
    float before = tr.m_speed[nr];
    tr.Move(nr, kDt);
    EXPECT_GE(tr.m_speed[nr], before - 2.9f * kDt - 1e-6f);
    ticks++;
  }
  EXPECT_GE(ticks, (int)(2.2f / 2.9f * 240.0f));
}

// A dead end holds the train at the middle of its last piece, said once however long the
// train stands there; track laid on from there lets it go on.
TEST_F(TrainsMoveTest, DeadEndHoldsTheTrainUntilTrackIsLaidOn) {
  int32_t c = OpenTile();
  std::vector<int32_t> line = Line(Nb(c, 0), c, 5);
  std::vector<int32_t> p = LayLine(std::vector<int32_t>(line.begin(), line.end() - 1));
  int32_t nr = Place(p[0], p[1]);
  tr.m_attrib[nr] &= ~TA_PARKED;
  tr.m_stage[nr] = TS_DRIVE;
  tr.m_pathgoal[nr].tile = -1;
  LogCapture log;
  Tick(2400);
  EXPECT_EQ(tr.m_dst[nr], p[1]);
  EXPECT_EQ(tr.m_progress[nr], 1.0f);
  EXPECT_EQ(tr.m_speed[nr], 2.2f);
  int said = 0;
  for (const std::string& l : log.lines) said += l == "Train 0 hit a dead end.";
  EXPECT_EQ(said, 1);
  int32_t next = Lay(line[1], line[2], line[3]);
  ASSERT_GE(next, 0);
  Tick(1);
  EXPECT_EQ(tr.m_dst[nr], next);
}

// A train that leaves the middle of a looping piece lying on a pentagon posts both rides;
// on the looping piece its progress runs at 0.334 of its speed.
TEST_F(TrainsMoveTest, PentagonAndLoopingPiecesPostTheirStatistics) {
  int32_t pent = 0;
  while (Node(pent).cardinality != 5) pent++;
  int32_t nb = Nb(pent, 0);
  std::vector<int32_t> line = Line(Ahead(pent, nb), nb, 5);
  ASSERT_EQ(line[2], pent);
  std::vector<int32_t> p = LayLine(line);
  for (int32_t x : p) ASSERT_GE(x, 0);
  int32_t nr = Place(p[0], p[1]);
  tr.m_attrib[nr] &= ~TA_PARKED;
  tr.m_stage[nr] = TS_DRIVE;
  tr.m_pathgoal[nr].tile = -1;
  tr.m_speed[nr] = tr.m_tgtspeed[nr] = 2.2f;
  tr.m_progress[nr] = 0.5f;
  rails.m_attrib[p[1]] |= RA_LOOPING;
  Events();
  tr.Move(nr, kDt);
  EXPECT_FLOAT_EQ(tr.m_progress[nr], 0.5f + 2.2f * kDt * 0.334f);
  for (int k = 0; k < 2000 && tr.m_dst[nr] == p[1]; k++) tr.Move(nr, kDt);
  ASSERT_EQ(tr.m_dst[nr], p[2]);
  std::vector<std::string> e = Events();
  EXPECT_EQ(Count(e, "intstat name=s_coasterrides delta=1"), 1);
  EXPECT_EQ(Count(e, "intstat name=s_pentdrives delta=1"), 1);
  // Leaving the next piece, which lies on a hexagon, posts neither.
  for (int k = 0; k < 2000 && tr.m_dst[nr] == p[2]; k++) tr.Move(nr, kDt);
  EXPECT_TRUE(Events().empty());
}

// Two trains at signals that turn to go in the same tick: one passes in that tick, the other
// in the next tick in which its signal still shows go.
TEST_F(TrainsMoveTest, OneTrainPerTickPassesAJustGreenSignal) {
  int32_t c = OpenTile();
  std::vector<int32_t> pa = LayLine(Line(Nb(c, 0), c, 5));
  int32_t c2 = OpenTile(c + 200);
  ASSERT_GE(c2, 0);
  std::vector<int32_t> pb = LayLine(Line(Nb(c2, 0), c2, 5));
  for (int32_t x : pb) ASSERT_GE(x, 0);
  int32_t a = Place(pa[0], pa[1]), b = Place(pb[0], pb[1]);
  ASSERT_EQ(a, 0);
  for (int32_t nr : {a, b}) {
    tr.m_attrib[nr] &= ~TA_PARKED;
    tr.m_stage[nr] = TS_DRIVE;
    tr.m_pathgoal[nr].tile = -1;
    tr.m_progress[nr] = 1.0f;
    tr.m_speed[nr] = tr.m_tgtspeed[nr] = 1.0f;
  }
  const uint32_t justGreen = RA_SIGNAL | RA_GREEN | RA_SIGNALCHANGED;
  rails.m_attrib[pa[1]] |= justGreen;
  rails.m_attrib[pb[1]] |= justGreen;
  tr.Move(a, kDt);
  tr.Move(b, kDt);
  EXPECT_EQ(tr.m_dst[a], pa[2]);
  EXPECT_EQ(tr.m_dst[b], pb[1]);
  EXPECT_EQ(tr.m_progress[b], 1.0f);
  EXPECT_EQ(signalPassCount, 1);
  tr.Move(a, kDt);  // train 0 moving starts the count again
  tr.Move(b, kDt);
  EXPECT_EQ(tr.m_dst[b], pb[2]);
}

// The tunnel entrance in front of a launch tower: two successors on the tower tile, one of
// them climbing into the tower. A train climbs only on the planet, with cargo for the
// spaceport, a ship standing ready and nobody on the tower piece; at the top it boards only
// a ship still standing ready, else it waits there.
struct TowerTest : TrainsMoveTest {
  int32_t entrance = -1, up = -1, through = -1, before = -1;
  int32_t towerTile = -1;
  int32_t ship = -1;  // the ship standing ready, -1 none
  int32_t boarded = -1;

  void Build() {
    int32_t c = OpenTile();
    std::vector<int32_t> line = Line(Nb(c, 0), c, 5);
    towerTile = line[3];
    std::vector<int32_t> p = LayLine(line);
    before = p[0];
    entrance = p[1];
    through = p[2];
    up = Lay(line[2], line[3], w.m_globe.GetRotatedNeighbour(line[3], line[2], 2));
    ASSERT_GE(up, 0);
    rails.m_attrib[up] |= RA_TOWER;
    w.m_globe.m_nodes[rails.m_mdtile[entrance]].attrib |= TA_TUNNELIN;
    stationTiles[7] = towerTile;
    tr.m_links.stationOnTile = [](void* o, int32_t tile) {
      return tile == ((TowerTest*)o)->towerTile ? 7 : -1;
    };
    tr.m_links.shipWaitingAt = [](void* o, int32_t, int32_t tile) {
      auto* t = (TowerTest*)o;
      return tile == t->towerTile ? t->ship : -1;
    };
    tr.m_links.shipBoard = [](void* o, int32_t, int32_t nr) { ((TowerTest*)o)->boarded = nr; };
  }
};

TEST_F(TowerTest, ClimbsOnlyWithCargoForAReadyShipOnThePlanetAndAFreeTower) {
  Build();
  struct Row {
    int32_t world;
    bool shipReady, cargo, towerTaken;
    bool climbs;
  } rows[] = {
      {WORLD_PLANET, true, true, false, true},  {WORLD_PLANET, false, true, false, false},
      {WORLD_PLANET, true, false, false, false}, {WORLD_PLANET, true, true, true, false},
      {WORLD_MOON, true, true, false, false},
  };
  for (const Row& row : rows) {
    tr.m_cnt = 0;
    int32_t nr = Place(before, entrance);
    ASSERT_GE(nr, 0);
    Route(nr, {rails.m_mdtile[before]});
    tr.m_routes[nr][1] = {1, 7};
    tr.m_routelen[nr] = 2;
    tr.m_cargo[nr][0][1] = row.cargo ? 5 : 0;
    if (row.towerTaken) {
      int32_t other = Place(before, entrance);
      tr.m_src[other] = entrance;
      tr.m_dst[other] = up;
      tr.m_progress[other] = 0.5f;
    }
    ship = row.shipReady ? 1 : -1;
    w.m_index = row.world;
    tr.m_stage[nr] = TS_DRIVE;
    tr.m_progress[nr] = 1.0f;
    EXPECT_TRUE(tr.PickNextRail(nr));
    EXPECT_EQ(tr.m_dst[nr], row.climbs ? up : through)
        << "world " << row.world << " ship " << row.shipReady << " cargo " << row.cargo
        << " tower taken " << row.towerTaken;
  }
  w.m_index = WORLD_PLANET;
}

TEST_F(TowerTest, BoardsAtTheTopOnlyAShipStandingReady) {
  Build();
  int32_t nr = Place(entrance, up);
  tr.m_stage[nr] = TS_DRIVE;
  tr.m_attrib[nr] &= ~TA_PARKED;
  tr.m_speed[nr] = tr.m_tgtspeed[nr] = 0.5f;
  tr.m_progress[nr] = 0.999f;
  ship = -1;  // the ship is away: flying, or carrying another train
  for (int k = 0; k < 240; k++) tr.Move(nr, kDt);
  EXPECT_EQ(tr.m_progress[nr], 1.0f);
  EXPECT_EQ(tr.m_stage[nr], TS_DRIVE);
  EXPECT_EQ(boarded, -1);
  // Drawn on its rails while no ship carries it.
  tr.m_stage[nr] = TS_ONROCKET;
  RailFrame fa, fb, fc;
  float params[4];
  tr.GetCurveFrames(nr, &fa, &fb, &fc, params);
  Quaternion q0, q1;
  Vec3 p0, p1;
  ASSERT_TRUE(rails.TowerSegmentFrames(up, &q0, &p0, &q1, &p1, 0));
  EXPECT_EQ((fa.pos - p0).Length(), 0.0f);
  // The ship comes back and stands ready: the waiting train boards it.
  tr.m_stage[nr] = TS_DRIVE;
  ship = 0;
  tr.Move(nr, kDt);
  EXPECT_EQ(boarded, nr);
  EXPECT_EQ(tr.m_stage[nr], TS_ONROCKET);
  EXPECT_EQ(tr.m_progress[nr], 0.0f);
  EXPECT_TRUE(tr.m_attrib[nr] & TA_PARKED);
  EXPECT_EQ(tr.m_pathgoal[nr].tile, -1);
}

}  // namespace

namespace {

// Track the player laid onto the tunnel entrance makes it an ordinary junction: the train
// steers by its path there, and without one it plans, whatever the rockets do.
TEST_F(TowerTest, ExtraTrackAtTheEntranceMakesAnOrdinaryJunction) {
  Build();
  int32_t md = rails.m_mdtile[through], fr = rails.m_frtile[through];
  int32_t extra = Lay(fr, md, w.m_globe.GetRotatedNeighbour(md, fr, 4));
  ASSERT_GE(extra, 0);
  int32_t nr = Place(before, entrance);
  Route(nr, {rails.m_mdtile[before]});
  tr.m_routes[nr][1] = {1, 7};
  tr.m_routelen[nr] = 2;
  tr.m_cargo[nr][0][1] = 5;
  ship = 1;
  tr.m_stage[nr] = TS_DRIVE;
  EXPECT_FALSE(tr.PickNextRail(nr));
  EXPECT_EQ(tr.m_stage[nr], TS_PLAN);
  EXPECT_EQ(tr.m_dst[nr], entrance);
  // With a path through the extra piece it takes that one.
  tr.m_stage[nr] = TS_DRIVE;
  tr.m_followingPath[nr] = 1;
  tr.m_pathlen[nr] = 1;
  tr.m_path[nr][0] = extra;
  EXPECT_TRUE(tr.PickNextRail(nr));
  EXPECT_EQ(tr.m_dst[nr], extra);
}

}  // namespace
