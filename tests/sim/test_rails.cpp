/*
 * Tests the rail table: pieces of three tiles (entry, middle, exit) that are laid, linked to the
 * pieces after them, paired into two-way track, removed, extended by key and saved. Most tests
 * build a small RailsWorld, lay pieces by tile number and read piece attributes and tile bits
 * back. NetworkCheck works the same facts out from the tiles alone, and the random test runs it
 * after each step. Links, flags and tile bits have to be right after a removal as much as after a
 * laying.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "sim/rails.h"
#include "sim/wld.h"
#include "tests/engine/log_capture.h"
#include "tests/sim/rails_fixture.h"
#include "tests/sim/rockets_fixture.h"
#include "tests/sim/world_build.h"

namespace {

bool Has(uint32_t attrib, uint32_t bit) { return RA_TEST(attrib, bit); }

// The kind slot of (fr, md, to) worked out from the grid: 0 left, 1 straight, 2 right, -1.
int KindSlot(RailsWorld& f, int fr, int md, int to) {
  // The turn is the distance round the tile from entry edge to exit edge. Adding c keeps it from
  // going negative: entry 5 and exit 2 on a hexagon give (2 - 5 + 6) % 6 = 3, straight.
  int c = f.Card(md);
  int d = (f.globe().FindEdge(md, to) - f.globe().FindEdge(md, fr) + c) % c;
  return d == 4 ? 0 : d == 3 ? 1 : d == 2 ? 2 : -1;
}


// Everything the table says about its pieces and tiles, worked out again from the tile
// triples alone.
void NetworkCheck(RailsWorld& f, const std::vector<int>& tiles) {
  Rails& r = f.r();
  int top = -1;
  // The whole table is walked, not just the used part: slots from m_cnt up must be marked deleted,
  // and free slots below it must have no middle tile. m_cnt has to be one past the highest live
  // piece.
  for (int i = 0; i < MAXRAILS; i++) {
    if (i >= r.m_cnt) {
      ASSERT_TRUE(Has(r.m_attrib[i], RA_DELETED)) << i;
      continue;
    }
    if (r.IsPiece(i))
      top = i;
    else
      ASSERT_EQ(r.m_mdtile[i], -1) << i;
  }
  ASSERT_EQ(r.m_cnt, top + 1);
  for (int n = 0; n < r.m_cnt; n++) {
    if (!r.IsPiece(n)) continue;
    int fr = r.m_frtile[n], md = r.m_mdtile[n], to = r.m_totile[n];
    int follow[3] = {-1, -1, -1};
    bool reverse = false, opposing = false;
    for (int s = 0; s < r.m_cnt; s++) {
      if (!r.IsPiece(s) || s == n) continue;
      // s follows n when it enters from n's middle tile and has n's exit tile as its own middle.
      // The turn is measured round that shared tile.
      if (r.m_frtile[s] == md && r.m_mdtile[s] == to) {
        int k = KindSlot(f, md, to, r.m_totile[s]);
        if (k >= 0) follow[k] = s;
      }
      reverse = reverse || (r.m_frtile[s] == to && r.m_mdtile[s] == md && r.m_totile[s] == fr);
    }
    for (int k = 0; k < 3; k++) ASSERT_EQ(r.m_follow[n][k], follow[k]) << "piece " << n;
    ASSERT_EQ(Has(r.m_attrib[n], RA_ONEWAY), !reverse) << "piece " << n;
    // Two-way pieces are never in conflict, so the search is skipped for them. A one-way piece
    // opposes n if it comes from n's exit tile into md, or goes from md into n's entry tile.
    for (int o = 0; o < r.m_cnt && !reverse; o++) {
      if (!r.IsPiece(o) || !Has(r.m_attrib[o], RA_ONEWAY)) continue;
      opposing = opposing || (r.m_mdtile[o] == to && r.m_totile[o] == md) ||
                 (r.m_mdtile[o] == fr && r.m_frtile[o] == md);
    }
    ASSERT_EQ(Has(r.m_attrib[n], RA_CONFLICT), opposing) << "piece " << n;
  }
  for (int t : tiles) {
    std::vector<int> a;  // one of each two-way pair, every one-way piece
    bool any = false;
    for (int i = 0; i < r.m_cnt; i++) {
      if (!r.IsPiece(i) || r.m_mdtile[i] != t) continue;
      any = true;
      if (Has(r.m_attrib[i], RA_ONEWAY) || r.m_frtile[i] <= r.m_totile[i]) a.push_back(i);
    }
    bool junction = a.size() >= 3, disjoint = false;
    if (a.size() == 2) {
      // With two tracks on the tile, one straight is enough for a junction, and so is an edge used
      // by both.
      junction = Has(r.m_attrib[a[0]] | r.m_attrib[a[1]], RA_STRAIGHT);
      std::vector<int> used(6, 0);
      for (int i : a) {
        used[f.globe().FindEdge(t, r.m_frtile[i])]++;
        used[f.globe().FindEdge(t, r.m_totile[i])]++;
      }
      for (int e = 0; e < 6; e++) junction = junction || used[e] == 2;
      // Two curves are disjoint when an edge and the one opposite it are both free: {0, 2} and {3,
      // 5} leave 1 and 4. Curves {0, 2} and {1, 3} leave 4 and 5, which are not opposite, so that
      // tile gets neither bit.
      for (int e = 0; e < 3 && !junction; e++) disjoint = disjoint || (!used[e] && !used[e + 3]);
    }
    ASSERT_EQ((f.Attrib(t) & TA_RAILS) != 0, any) << "tile " << t;
    ASSERT_EQ((f.Attrib(t) & TA_JUNCTION) != 0, junction) << "tile " << t;
    ASSERT_EQ((f.Attrib(t) & TA_DISJOINT) != 0, disjoint) << "tile " << t;
  }
}

std::vector<uint64_t> TileBits(RailsWorld& f) {
  std::vector<uint64_t> bits;
  for (int t = 0; t < f.globe().m_sz; t++) bits.push_back(f.Attrib(t));
  return bits;
}

}  // namespace

TEST(Rails, LaysOneWayPiecesThatPairIntoTwoWayTrack) {
  RailsWorld f;
  int b = f.Hexagon(), a = f.Nb(b, 0), c = f.Nb(b, 3);
  int p = f.r().AddPiece(a, b, c);
  ASSERT_EQ(p, 0);
  EXPECT_TRUE(Has(f.r().m_attrib[p], RA_ONEWAY | RA_STRAIGHT | RA_FENCED));
  EXPECT_FALSE(Has(f.r().m_attrib[p], RA_BRIDGE));
  EXPECT_TRUE(f.Attrib(b) & TA_RAILS);
  EXPECT_EQ(f.r().AddPiece(a, b, c), -1) << "no duplicates";
  int q = f.r().AddPiece(c, b, a);
  ASSERT_EQ(q, 1);
  // Laying the reverse half must also change the piece already there.
  EXPECT_FALSE(Has(f.r().m_attrib[p], RA_ONEWAY));
  EXPECT_FALSE(Has(f.r().m_attrib[q], RA_ONEWAY));
  EXPECT_EQ(f.r().Find(c, b, a), q);
  // -1 stands for any tile. Both pieces match here, and the lower number is returned.
  EXPECT_EQ(f.r().Find(-1, b, -1), p);
  // The refused duplicate did not count as a change.
  EXPECT_EQ(f.r().m_changes, 2u);
}

TEST(Rails, GivesEachExitItsKind) {
  RailsWorld f;
  int h = f.Hexagon();
  struct Row {
    int tile, exitEdge;
    uint32_t kind;
  } rows[] = {{h, 3, RA_STRAIGHT}, {h, 2, RA_RIGHTTURN}, {h, 4, RA_LEFTTURN}, {h, 1, 0},
              {0, 3, RA_STRAIGHT}, {0, 2, RA_RIGHTTURN}, {0, 4, RA_LEFTTURN}, {0, 1, 0}};
  // Tile 0 is a pentagon, where the same edge distances count as left, straight and right. Each
  // row gets a fresh world, so an earlier piece cannot cause a refusal.
  for (const Row& row : rows) {
    RailsWorld g;
    int p = g.r().AddPiece(g.Nb(row.tile, 0), row.tile, g.Nb(row.tile, row.exitEdge));
    ASSERT_GE(p, 0) << "pieces without a kind are laid too";
    EXPECT_EQ(g.r().m_attrib[p] & (RA_STRAIGHT | RA_LEFTTURN | RA_RIGHTTURN), row.kind)
        << "tile " << row.tile << " exit " << row.exitEdge;
  }
}

TEST(Rails, BridgesTilesBelowHeightOne) {
  DumpGrid g = DumpGridLoad(2);
  std::vector<int> heights(g.Size(), 1);
  // Heights go in through the constructor, so a first world on the same grid is needed just to
  // learn which tile is a hexagon.
  RailsWorld probe;
  int b = probe.Hexagon();
  heights[b] = 0;
  RailsWorld f(2, heights);
  int p = f.r().AddPiece(f.Nb(b, 0), b, f.Nb(b, 3));
  EXPECT_TRUE(Has(f.r().m_attrib[p], RA_BRIDGE));
  EXPECT_FALSE(Has(f.r().m_attrib[p], RA_FENCED));
}

TEST(Rails, RefusesPiecesAgainstOneWayTrack) {
  RailsWorld f;
  std::vector<int> t = f.Line(f.Nb(f.Hexagon(), 0), f.Hexagon(), 5);  // x a b c y
  int x = t[0], a = t[1], b = t[2], c = t[3], y = t[4];
  // A neighbour of b off the line: two steps round from a, where c is three.
  int side = f.globe().GetRotatedNeighbour(b, a, 2);
  struct Row {
    const char* what;
    int fr, md, to;
    bool refuses;
  } rows[] = {{"one-way (y, c, b) runs into b against it", y, c, b, true},
              {"one-way (b, a, x) leaves a against it", b, a, x, true},
              {"one-way (side, b, a) does not", side, b, a, false}};
  for (const Row& row : rows) {
    RailsWorld g;
    // HasOneWayTo(c, b) looks for a one-way piece with middle c and exit b, HasOneWayFrom(a, b)
    // for one with middle a and entry b. (side, b, a) has its middle on b and matches neither.
    ASSERT_GE(g.r().AddPiece(row.fr, row.md, row.to), 0) << row.what;
    // The drag preview's two tests say the same before the piece is tried.
    EXPECT_EQ(g.r().HasOneWayTo(c, b) || g.r().HasOneWayFrom(a, b), row.refuses) << row.what;
    EXPECT_EQ(g.r().AddPiece(a, b, c) < 0, row.refuses) << row.what;
  }
  RailsWorld g;
  g.r().AddPiece(y, c, b);
  g.r().AddPiece(b, c, y);  // two-way now: no longer in the way
  EXPECT_FALSE(g.r().HasOneWayTo(c, b));
  EXPECT_GE(g.r().AddPiece(a, b, c), 0);
}

// An impossible piece would be stored, saved and given end frames from edge -1.
TEST(Rails, RefusesImpossiblePiecesBeforeTouchingAnything) {
  RailsWorld f;
  int md = f.Hexagon(), n0 = f.Nb(md, 0), n3 = f.Nb(md, 3);
  int far = f.Ahead(md, n3);  // two steps away
  // A valid piece comes first, so a refusal that wrongly cleared something would show in the
  // comparisons as well as one that added something.
  f.r().AddPiece(n0, md, n3);
  struct Row {
    int fr, md, to;
  } rows[] = {{-1, md, n3},      {n0, md, f.globe().m_sz},
              {n0, INT_MIN, n3}, {n0, md, n0},
              {md, md, n3},      {n0, md, md},
              {far, md, n0},     {n0, md, far},
              {INT_MAX, md, n3}};
  std::vector<uint64_t> before = TileBits(f);
  for (const Row& row : rows) {
    LogCapture log;
    EXPECT_EQ(f.r().AddPiece(row.fr, row.md, row.to), -1)
        << row.fr << " " << row.md << " " << row.to;
    EXPECT_EQ(log.asserts.size(), 1u);
    EXPECT_EQ(f.r().m_cnt, 1);
    EXPECT_EQ(f.r().m_changes, 1u);
    EXPECT_EQ(TileBits(f), before);
  }
}

TEST(Rails, RefusesTheThreeThousandAndFirstPiece) {
  RailsWorld f;
  f.Fill(MAXRAILS);
  ASSERT_EQ(f.r().m_cnt, MAXRAILS);
  LogCapture log;
  int md = f.Hexagon(400);
  testing::internal::CaptureStdout();
  EXPECT_EQ(f.r().AddPiece(f.Nb(md, 0), md, f.Nb(md, 3)), -1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(log.Saw("Exceeded MAXRAILS (3000)"));
  // A full table is the player's limit, not a fault: an information line.
  EXPECT_NE(out.find("Exceeded MAXRAILS (3000)"), std::string::npos) << out;
  EXPECT_EQ(out.find("WRN "), std::string::npos) << out;
  f.r().Remove(17);
  EXPECT_EQ(f.r().AddPiece(f.Nb(md, 0), md, f.Nb(md, 3)), 17) << "the freed slot is reused";
}

TEST(Rails, RemovingReusesSlotsShrinksTheTopAndUnlinks) {
  RailsWorld f;
  std::vector<int> t = f.Line(f.Nb(f.Hexagon(), 0), f.Hexagon(), 6);
  std::vector<int> p = f.LayLine(t, false);  // four straight one-way pieces
  ASSERT_EQ(p, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(f.r().m_follow[0][1], 1);
  f.r().Remove(1);
  // Slots 2 and 3 are live, so the count stays at 4 and slot 1 is a gap, which the next piece laid
  // takes.
  EXPECT_EQ(f.r().m_cnt, 4);
  EXPECT_EQ(f.r().m_follow[0][1], -1);
  EXPECT_EQ(f.r().m_mdtile[1], -1);
  EXPECT_FALSE(f.Attrib(t[2]) & TA_RAILS) << "nothing is left on the tile";
  // Laying it again restores links on both sides: piece 0 gets its follower back, and the new
  // piece finds piece 2 ahead.
  EXPECT_EQ(f.r().AddPiece(t[1], t[2], t[3]), 1);
  EXPECT_EQ(f.r().m_follow[0][1], 1);
  EXPECT_EQ(f.r().m_follow[1][1], 2);
  f.r().Remove(3);
  f.r().Remove(2);
  EXPECT_EQ(f.r().m_cnt, 2);
  f.r().Remove(0);
  EXPECT_EQ(f.r().m_cnt, 2) << "a free slot below a live one stays";
}

TEST(Rails, RemovingOneHalfLeavesTheOtherOneWay) {
  RailsWorld f;
  std::vector<int> t = f.Line(f.Nb(f.Hexagon(), 0), f.Hexagon(), 5);
  int ab = f.r().AddPiece(t[0], t[1], t[2]);
  int ba = f.r().AddPiece(t[2], t[1], t[0]);
  // A one-way piece into t[1] from t[2]'s side, allowed beside two-way track.
  int against = f.r().AddPiece(t[3], t[2], t[1]);
  ASSERT_GE(against, 0);
  f.r().UpdateConflictFlag(against);
  EXPECT_FALSE(Has(f.r().m_attrib[against], RA_CONFLICT));
  // ab now stands alone, and against comes from t[2] into t[1], so the two meet head on. Both need
  // a new conflict flag although only ba was removed.
  f.r().Remove(ba);
  EXPECT_TRUE(Has(f.r().m_attrib[ab], RA_ONEWAY));
  EXPECT_TRUE(Has(f.r().m_attrib[ab], RA_CONFLICT));
  EXPECT_TRUE(Has(f.r().m_attrib[against], RA_CONFLICT));
  // The first argument is the mask, the second the value wanted under it: neither one-way nor
  // deleted means a live half of a two-way pair.
  EXPECT_EQ(f.r().CountByAttrib(RA_ONEWAY | RA_DELETED, 0), 0) << "no lone two-way half";
  f.r().Remove(against);
  EXPECT_FALSE(Has(f.r().m_attrib[ab], RA_CONFLICT));
}

TEST(Rails, ListsPiecesOnATile) {
  RailsWorld f;
  int md = f.Hexagon();
  int s0 = f.r().AddPiece(f.Nb(md, 0), md, f.Nb(md, 3));
  int s1 = f.r().AddPiece(f.Nb(md, 3), md, f.Nb(md, 0));
  int turn = f.r().AddPiece(f.Nb(md, 1), md, f.Nb(md, 3));
  int out[18];
  EXPECT_EQ(f.r().GetPiecesOnTile(md, out, 18, false, false), 3);
  // With the first switch on, a two-way pair counts once, so the pair and the turn give 2. With
  // the second on, one half of the pair is listed and the one-way turn is left out.
  EXPECT_EQ(f.r().GetPiecesOnTile(md, out, 18, true, false), 2);
  ASSERT_EQ(f.r().GetPiecesOnTile(md, out, 18, false, true), 1);
  EXPECT_EQ(out[0], f.r().m_frtile[s0] > f.r().m_totile[s0] ? s0 : s1) << "the half with fr > to";
  // A null array gives 0, and a short one limits the result: 2 of the 3 pieces fit.
  EXPECT_EQ(f.r().GetPiecesOnTile(md, nullptr, 18, false, false), 0);
  EXPECT_EQ(f.r().GetPiecesOnTile(md, out, 2, false, false), 2);
  (void)turn;
}

TEST(Rails, MarksJunctionsAndDisjointTiles) {
  struct Row {
    const char* what;
    std::vector<std::pair<int, int>> pieces;  // entry and exit edges on one hexagon
    bool junction, disjoint;
  } rows[] = {
      {"one straight", {{0, 3}}, false, false},
      {"crossing straights", {{0, 3}, {1, 4}}, true, false},
      {"curves sharing an edge", {{0, 2}, {2, 4}}, true, false},
      {"curves on far sides", {{0, 2}, {3, 5}}, false, true},
      {"a straight pair is one track", {{0, 3}, {3, 0}}, false, false},
      {"three curves", {{0, 2}, {3, 5}, {1, 5}}, true, false},
  };
  // Edges {0, 3} and {3, 0} are two halves of one track and count once; otherwise that row would
  // look like two straights and so a junction.
  for (const Row& row : rows) {
    RailsWorld f;
    int md = f.Hexagon();
    for (auto [a, b] : row.pieces) ASSERT_GE(f.r().AddPiece(f.Nb(md, a), md, f.Nb(md, b)), 0);
    EXPECT_EQ((f.Attrib(md) & TA_JUNCTION) != 0, row.junction) << row.what;
    EXPECT_EQ((f.Attrib(md) & TA_DISJOINT) != 0, row.disjoint) << row.what;
  }
}

TEST(Rails, PutsSignalsAtJunctionsAndStations) {
  RailsWorld f;
  int md = f.Hexagon();
  // Runs from two tiles out through neighbour 0 towards md, so lead is followed by s.
  std::vector<int> in = f.Line(f.Ahead(md, f.Nb(md, 0)), f.Nb(md, 0), 3);  // leads into md
  int lead = f.r().AddPiece(in[0], in[1], md);
  int s = f.r().AddPiece(f.Nb(md, 0), md, f.Nb(md, 3));
  EXPECT_FALSE(Has(f.r().m_attrib[lead], RA_SIGNAL));
  // The crossing piece must also affect lead on the next tile: lead gets a signal because its exit
  // tile has become a junction, s and cross because they lie on it.
  int cross = f.r().AddPiece(f.Nb(md, 1), md, f.Nb(md, 4));
  EXPECT_TRUE(f.Attrib(md) & TA_JUNCTION);
  for (int p : {lead, s, cross}) EXPECT_TRUE(Has(f.r().m_attrib[p], RA_SIGNAL)) << p;
  EXPECT_FALSE(Has(f.r().m_attrib[s], RA_FENCED));
  f.r().Remove(cross);
  EXPECT_FALSE(f.Attrib(md) & TA_JUNCTION);
  EXPECT_FALSE(Has(f.r().m_attrib[lead], RA_SIGNAL)) << "no junction ahead any more";

  int st = f.Nb(f.Hexagon(200), 0);
  // The station bit has to be there before the piece is laid, because the signal is checked
  // straight after laying.
  f.w->globe.m_nodes[st].attrib |= TA_STATION;
  int h = f.Hexagon(200);
  int into = f.r().AddPiece(f.Nb(h, 3), h, st);
  EXPECT_TRUE(Has(f.r().m_attrib[into], RA_SIGNAL));
}

TEST(Rails, CountsTrainsOnAPieceAndItsNeighbourSlot) {
  RailsWorld f;
  f.Fill(8);
  struct Row {
    RailTrainPlace train;
    int count;
  } rows[] = {{{4, 6, 0.5f}, 1}, {{5, 6, 0.5f}, 1}, {{5, 6, 1.0f}, 0}, {{6, 5, 1.0f}, 1},
              {{7, 4, 0.0f}, 1}, {{6, 7, 0.3f}, 0}, {{2, 3, 0.9f}, 0}};
  // A train counts on its target piece even at progress 0, and on the piece it leaves only while
  // progress is below 1. Asking about 4 covers slot 5 too: {5, 6, 1.0} has left and gives 0, {6,
  // 5, 1.0} has arrived and gives 1.
  for (const Row& row : rows) {
    f.trains = {row.train};
    EXPECT_EQ(f.r().CountTrainsOn(4), row.count)
        << row.train.src << " " << row.train.dst << " " << row.train.progress;
  }
  // The first train touches both 4 and 5 but counts once, so three trains give 3.
  f.trains = {{4, 5, 0.5f}, {3, 4, 0.5f}, {5, 1, 0.1f}};
  EXPECT_EQ(f.r().CountTrainsOn(4), 3);
  LogCapture log;
  EXPECT_EQ(f.r().CountTrainsOn(8), 0);
  EXPECT_EQ(log.asserts.size(), 1u);
}

TEST(Rails, RemovesTheTrackOfATileExceptUnderATrain) {
  RailsWorld f;
  int md = f.Hexagon();
  f.Star(md);
  int other = f.Nb(md, 3);
  f.r().AddPiece(md, other, f.Ahead(md, other));
  ASSERT_TRUE(f.Attrib(md) & TA_JUNCTION);
  f.trains = {{0, 0, 0.2f}};  // on piece 0, and so on its neighbour slot 1 as well
  // Star puts three pieces on md, in slots 0 to 2. The train holds 0 and 1, so only the third
  // goes, and the tile bits must then match what is left.
  EXPECT_EQ(f.r().RemoveAtTile(md), 1);
  EXPECT_TRUE(f.Attrib(md) & TA_RAILS);
  EXPECT_TRUE(f.Attrib(md) & TA_JUNCTION) << "the two crossing pieces under the train stay";
  f.trains.clear();
  EXPECT_EQ(f.r().RemoveAtTile(md), 2);
  EXPECT_FALSE(f.Attrib(md) & (TA_RAILS | TA_JUNCTION));
  EXPECT_EQ(f.r().m_cnt, 4) << "the piece on the next tile stays";
}

TEST(Rails, RemovingAllClearsTheTileFlags) {
  RailsWorld f;
  int md = f.Hexagon();
  f.Star(md);
  f.LayLine(f.Line(f.Nb(f.Hexagon(300), 0), f.Hexagon(300), 6), true);
  int n = f.r().m_cnt;
  uint32_t changes = f.r().m_changes;
  EXPECT_EQ(f.r().RemoveAll(), n);
  EXPECT_EQ(f.r().m_cnt, 0);
  // Each removed piece counts as one change.
  EXPECT_EQ(f.r().m_changes, changes + n);
  for (int t = 0; t < f.globe().m_sz; t++) {
    ASSERT_FALSE(f.Attrib(t) & (TA_RAILS | TA_JUNCTION | TA_DISJOINT)) << t;
  }
  // New track entering the tile gets no signal from a junction that is gone.
  std::vector<int> in = f.Line(f.Ahead(md, f.Nb(md, 0)), f.Nb(md, 0), 3);
  int lead = f.r().AddPiece(in[0], in[1], md);
  EXPECT_FALSE(Has(f.r().m_attrib[lead], RA_SIGNAL));
}

// ---------------------------------------------------------------------------------------------
// Keyboard extension

struct ExtendWorld : RailsWorld {
  int start = -1;
  std::vector<int> line;
  ExtendWorld() {
    int h = Hexagon();
    line = Line(Nb(h, 0), h, 3);
    start = r().AddPiece(line[0], line[1], line[2]);
    // Extend goes on from m_lastcreated, so the starting piece has to be recorded there.
    r().m_lastcreated = start;
  }
  int Step(int l, int rt, int fw, int bk) {
    int res = r().Extend(l, rt, fw, bk);
    // Extend returns the piece to go on from, and Step records it. A negative result is not
    // stored, so a -1 found in m_lastcreated after Step was set by Extend itself.
    if (res >= 0) r().m_lastcreated = res;
    return res;
  }
};

TEST(RailsExtend, LaysLeftRightAndForwardFromTheLastPiece) {
  struct Row {
    int l, rt, fw;
    uint32_t kind;
  } rows[] = {{1, 0, 0, RA_LEFTTURN}, {0, 1, 0, RA_RIGHTTURN}, {0, 0, 1, RA_STRAIGHT}};
  for (const Row& row : rows) {
    ExtendWorld f;
    int p = f.Step(row.l, row.rt, row.fw, 0);
    ASSERT_GE(p, 0);
    EXPECT_EQ(f.r().m_frtile[p], f.line[1]);
    EXPECT_EQ(f.r().m_mdtile[p], f.line[2]);
    EXPECT_TRUE(Has(f.r().m_attrib[p], row.kind | RA_ONEWAY));
    // The old piece must link to the new one in the slot for its turn: 0 left, 1 straight, 2
    // right.
    EXPECT_EQ(f.r().m_follow[f.start][row.kind == RA_LEFTTURN   ? 0
                                      : row.kind == RA_STRAIGHT ? 1
                                                                : 2],
              p);
  }
}

TEST(RailsExtend, RefusesBlockedTilesPentagonsAndBadKeys) {
  ExtendWorld f;
  uint32_t changes = f.r().m_changes;
  struct Row {
    const char* what;
    int l, rt, fw, bk;
  } keys[] = {{"none", 0, 0, 0, 0},
              {"two", 1, 0, 1, 0},
              {"missing", INT_MIN, 0, 1, 0},
              {"overflowing", INT_MIN, INT_MIN, 1, 1},
              {"two", 0, 2, 0, 0}};
  // Exactly one key must be 1 and the rest 0. Adding the four up is no fit test: in the
  // overflowing row the sum does not fit an int.
  for (const Row& row : keys) {
    LogCapture log;
    EXPECT_EQ(f.r().Extend(row.l, row.rt, row.fw, row.bk), -1) << row.what;
    EXPECT_EQ(log.asserts.size(), 1u) << row.what;
  }
  // line[2] would be the middle of the next piece, so a depot bit there blocks it.
  f.w->globe.m_nodes[f.line[2]].attrib |= TA_DEPOT;
  EXPECT_EQ(f.r().Extend(0, 0, 1, 0), -1);
  EXPECT_EQ(f.r().m_changes, changes);

  RailsWorld g;  // forward onto a pentagon
  // Three steps round md from the pentagon is the tile on the far side, so the piece runs straight
  // at the pentagon, which would be the middle of the next one.
  int pent = 0, md = g.Nb(pent, 0), fr = g.globe().GetRotatedNeighbour(md, pent, 3);
  g.r().m_lastcreated = g.r().AddPiece(fr, md, pent);
  uint32_t before = g.r().m_changes;
  EXPECT_EQ(g.r().Extend(0, 0, 1, 0), -1);
  EXPECT_EQ(g.r().m_changes, before);
  EXPECT_GE(g.r().Extend(1, 0, 0, 0), 0) << "turning onto it is fine";

  RailsWorld none;
  EXPECT_EQ(none.r().Extend(0, 0, 1, 0), -1) << "no last piece";
}

TEST(RailsExtend, JoinsExistingTrack) {
  ExtendWorld f;
  // ahead begins with the last two tiles of the starting line, so the existing piece is the one
  // that would follow the new one. Extend lays the missing link and returns the piece beyond it.
  std::vector<int> ahead = f.Line(f.line[1], f.line[2], 5);
  int existing = f.r().AddPiece(ahead[1], ahead[2], ahead[3]);
  EXPECT_EQ(f.Step(0, 0, 1, 0), existing) << "the extension continues on the joined piece";
}

TEST(RailsExtend, BacksOutPieceByPieceAndRefreshesTheTile) {
  ExtendWorld f;
  int a = f.Step(0, 0, 1, 0), b = f.Step(1, 0, 0, 0);
  ASSERT_GE(b, 0);
  int bTile = f.r().m_mdtile[b];
  // Cross b's tile so it becomes a junction.
  int cross = f.r().AddPiece(f.globe().GetRotatedNeighbour(bTile, f.r().m_frtile[b], 1), bTile,
                             f.globe().GetRotatedNeighbour(bTile, f.r().m_frtile[b], 4));
  ASSERT_TRUE(f.Attrib(bTile) & TA_JUNCTION);
  // Backing out starts from m_lastcreated, so setting it to b makes b go and not cross.
  f.r().m_lastcreated = b;
  EXPECT_EQ(f.Step(0, 0, 0, 1), a);
  EXPECT_EQ(f.r().m_lastremoved, b);
  EXPECT_FALSE(f.Attrib(bTile) & TA_JUNCTION) << "one piece is left on the tile";
  EXPECT_TRUE(f.Attrib(bTile) & TA_RAILS);
  f.r().Remove(cross);
  EXPECT_FALSE(f.Attrib(bTile) & TA_RAILS);
  EXPECT_EQ(f.Step(0, 0, 0, 1), f.start);
  // Removing the first piece leaves nothing to go on from, hence -1, a cleared m_lastcreated and
  // an empty table.
  EXPECT_EQ(f.Step(0, 0, 0, 1), -1) << "no piece before the first";
  EXPECT_EQ(f.r().m_lastcreated, -1);
  EXPECT_EQ(f.r().m_cnt, 0);
}

TEST(RailsExtend, StopsBackingAtTwoWayTrack) {
  ExtendWorld f;
  // The reverse half makes the starting piece two-way. The back step still removes a, but does not
  // go on to a two-way piece and returns -1.
  f.r().AddPiece(f.line[2], f.line[1], f.line[0]);
  int a = f.Step(0, 0, 1, 0);
  EXPECT_EQ(f.Step(0, 0, 0, 1), -1);
  EXPECT_EQ(f.r().m_lastcreated, -1);
  EXPECT_FALSE(f.r().IsPiece(a));
}

// Removing the piece would leave the train on a freed slot, and the next piece laid there
// would carry it off.
TEST(RailsExtend, KeepsThePieceUnderATrain) {
  ExtendWorld f;
  int a = f.Step(0, 0, 1, 0);
  f.trains = {{f.start, a, 0.5f}};
  uint32_t changes = f.r().m_changes;
  // Getting the same piece back means that nothing was removed; building can go on from it.
  EXPECT_EQ(f.r().Extend(0, 0, 0, 1), a);
  EXPECT_TRUE(f.r().IsPiece(a));
  EXPECT_EQ(f.r().m_changes, changes);
  // With the train gone, the station bit on a's tile has to stop the removal by itself.
  f.w->globe.m_nodes[f.r().m_mdtile[a]].attrib |= TA_STATION;
  f.trains.clear();
  EXPECT_EQ(f.r().Extend(0, 0, 0, 1), a) << "nor does it back out of a station";
}

// A train aboard a rocket rolls back onto the track it left, so back-tracking keeps every
// piece on its tiles. With the spaceport taken down in mid-flight the tower tile is open to
// track laying; its through piece, the one the train rolls off onto, is the last one laid.
TEST_F(RocketsFixture, BackTrackingKeepsTheTrackOfATrainAboardARocket) {
  const int32_t train = TrainToSpaceport();
  ASSERT_EQ(train, 0);
  // The train first has to become the rocket's payload, then the rocket has to reach the transfer
  // stage. Each wait has a limit, so a stall fails the test instead of hanging it.
  ASSERT_TRUE(TickUntil([&] { return rs->m_payload[0] == train; }, 240 * 120));
  ASSERT_TRUE(TickUntil([&] { return rs->m_stage[0] == RS_TRANSFER; }, 240 * 100));
  Rails& rails = planet->m_rails;
  // With the station bit still set, the back step would be refused for that reason, and the case
  // of the train aboard the rocket would go untested.
  Command({"cleartile globe=0 tile=" + std::to_string(home.md)});
  ASSERT_FALSE(planet->TileAttrib(home.md) & TA_STATION);
  rails.m_lastcreated = home.through;
  const uint32_t changes = rails.m_changes;
  Command({"extendrails globe=0 left=0 right=0 forward=0 back=1"});
  EXPECT_TRUE(rails.IsPiece(home.through));
  EXPECT_EQ(rails.m_changes, changes);
  EXPECT_EQ(rails.m_lastremoved, -1);
  // Home again, the train rolls off the tower onto it.
  Trains& t = planet->m_trains;
  ASSERT_TRUE(TickUntil([&] { return t.m_stage[train] == TS_ROLLOFF; }, 240 * 200));
  ASSERT_TRUE(TickUntil([&] { return t.m_stage[train] == TS_UNLOAD; }, 240 * 20));
  // The target is the piece that the back step kept. Had it been removed, this number would name a
  // free or reused slot.
  EXPECT_EQ(t.m_dst[train], home.through);
}

TEST(RailsExtend, ClearsTheCoverAheadAndReportsFelledTrees) {
  ExtendWorld f;
  int sz = f.globe().m_sz;
  Trees& trees = f.w->trees;
  // One number per tile, all zero because of the empty brackets. The three pines then stand on
  // line[2], which the next piece will have as its middle.
  trees.m_density[TREE_PINE] = new int32_t[sz]();
  trees.m_density[TREE_PINE][f.line[2]] = 3;
  trees.m_count[TREE_PINE] = 3;
  ASSERT_GE(f.Step(0, 0, 1, 0), 0);
  EXPECT_EQ(trees.m_density[TREE_PINE][f.line[2]], 0);
  EXPECT_EQ(f.events, (std::vector<std::string>{"intstat name=s_trees delta=3"}));
  f.r().ClearTileForTrack(f.line[2]);
  EXPECT_EQ(f.events.size(), 1u) << "nothing felled, nothing sent";
  // Tile numbers just outside the globe at either end must do nothing; used as an index they would
  // reach outside the tile arrays.
  f.r().ClearTileForTrack(-1);
  f.r().ClearTileForTrack(sz);
}

// ---------------------------------------------------------------------------------------------
// The whole network against its own definition, over random work.

TEST(RailsProperty, AgreesWithARecomputationAfterRandomWork) {
  int most = 0, conflicts = 0, junctions = 0, disjoints = 0, refusedBacks = 0;
  for (unsigned seed : {1u, 2u, 3u}) {
    RailsWorld f;
    std::mt19937 rng(seed);
    std::vector<int> tiles = f.Region(f.Hexagon(), 2);
    // Extend can lay pieces outside the region, so the neighbouring tiles are checked too. A tile
    // may be listed twice, which only repeats its check.
    std::vector<int> checked = tiles;
    for (int t : tiles)
      for (int e = 0; e < f.Card(t); e++) checked.push_back(f.Nb(t, e));
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    auto livePiece = [&]() {
      std::vector<int> live;
      for (int i = 0; i < f.r().m_cnt; i++)
        if (f.r().IsPiece(i)) live.push_back(i);
      return live.empty() ? -1 : live[pick((int)live.size())];
    };
    // Some pieces tried below are impossible on purpose, so the log is captured.
    LogCapture quiet;
    for (int step = 0; step < 2500; step++) {
      int op = pick(100);
      if (op < 45) {
        int md = tiles[pick((int)tiles.size())], c = f.Card(md);
        // The offset runs from 1 to c - 1, so entry and exit never coincide: with c = 6, e0 = 4
        // and a pick of 2, e1 is (4 + 1 + 2) % 6 = 1.
        int e0 = pick(c), e1 = (e0 + 1 + pick(c - 1)) % c;
        // One time in fifty, on average, the exit is taken a further tile out, which may not touch
        // md; this tries the refusals.
        f.r().AddPiece(f.Nb(md, e0), md, pick(50) ? f.Nb(md, e1) : f.Nb(f.Nb(md, e1), 0));
      } else if (op < 60) {
        int p = livePiece();
        if (p >= 0) f.r().Remove(p);
      } else if (op < 85) {
        f.r().m_lastcreated = livePiece();
        int k = pick(4);
        int cur = f.r().m_lastcreated;
        int res = f.r().Extend(k == 0, k == 1, k == 2, k == 3);
        // Extend returns the current piece when it will not back out, so equality marks a refusal.
        refusedBacks += k == 3 && cur >= 0 && res == cur;
        if (res >= 0) f.r().m_lastcreated = res;
      } else if (op < 92) {
        f.r().RemoveAtTile(tiles[pick((int)tiles.size())]);
      } else if (op < 93) {
        f.r().RemoveAll();
      } else {
        f.trains.clear();
        // Up to two trains, standing on live pieces. They stay until this branch is drawn again,
        // so a later Remove can free a slot that a train still names.
        for (int k = pick(3); k > 0; k--) {
          int p = livePiece();
          if (p >= 0) f.trains.push_back({p, p, 0.5f});
        }
      }
      NetworkCheck(f, checked);
      // An ASSERT in NetworkCheck leaves only that function, so the test has to look for the
      // failure itself and stop. Seed and step are enough to find the same state again.
      if (HasFatalFailure()) {
        ADD_FAILURE() << "seed " << seed << " step " << step << " op " << op;
        return;
      }
      most = std::max(most, f.r().m_cnt);
      // Deleted is in the mask but not in the wanted value, so only live pieces in conflict count.
      conflicts += f.r().CountByAttrib(RA_CONFLICT | RA_DELETED, RA_CONFLICT) > 0;
      for (int t : tiles) {
        junctions += (f.Attrib(t) & TA_JUNCTION) != 0;
        disjoints += (f.Attrib(t) & TA_DISJOINT) != 0;
      }
    }
  }
  // The work reached the cases that matter.
  EXPECT_GT(most, 40);
  EXPECT_GT(conflicts, 0);
  EXPECT_GT(junctions, 0);
  EXPECT_GT(disjoints, 0);
  EXPECT_GT(refusedBacks, 0);
}

// ---------------------------------------------------------------------------------------------
// Saved record

namespace {

struct RecordWorld : RailsWorld {
  std::vector<uint8_t> bytes;
  RecordWorld() {
    std::vector<int> t = Line(Nb(Hexagon(), 0), Hexagon(), 7);
    // Seven tiles give five middle tiles with two halves each, so pieces 0 to 9, and the branch is
    // 10. With 4 freed the count stays 11, and the record has a gap to carry.
    LayLine(t, true);  // ten pieces
    int md = Hexagon(300);
    AddBranch(md);
    r().Remove(4);  // a freed slot in the middle
    r().m_lastcreated = 6;
    r().m_lastremoved = 2;
    bytes = RecordBytes([&](FileHandle h) { r().Serialize(h, true); });
  }
  void AddBranch(int md) { r().AddPiece(Nb(md, 0), md, Nb(md, 2)); }
  // After a header of three numbers come seven arrays' worth of numbers: 0 holds the attributes, 1
  // to 3 the tiles, and 4 to 6 the follow links, three in a row per piece. With 11 slots, array 1
  // starts at 12 + 44 = 56.
  size_t Off(int array) const { return 12 + (size_t)array * 4 * ReadInt(0); }
  int ReadInt(size_t at) const {
    int v;
    memcpy(&v, &bytes[at], 4);
    return v;
  }
};

void PutInt(std::vector<uint8_t>& b, size_t at, int v) { memcpy(&b[at], &v, 4); }

}  // namespace

TEST(RailsRecord, RoundTripsThroughItsSavedForm) {
  RecordWorld f;
  ASSERT_EQ(f.bytes.size(), 12u + 28u * 11u);
  MemFile m;
  m.Set(f.bytes);
  Rails back(&f.w->parts);
  // Cleared first, so the 1 found after loading must come from the load.
  back.m_blocksdirty = 0;
  EXPECT_EQ(back.Serialize(m.Handle(), false), f.bytes.size());
  EXPECT_EQ(back.m_cnt, 11);
  EXPECT_EQ(back.m_lastcreated, 6);
  EXPECT_EQ(back.m_lastremoved, 2);
  EXPECT_EQ(back.m_blocksdirty, 1);
  for (int i = 0; i < back.m_cnt; i++) {
    EXPECT_EQ(back.m_attrib[i], f.r().m_attrib[i]);
    if (!back.IsPiece(i)) continue;
    // The frames are not in the record, whose 28 bytes per slot are taken up by attributes, tiles
    // and links. Loading has to work them out again, to the same bits.
    EXPECT_EQ(memcmp(&back.m_entryframes[i], &f.r().m_entryframes[i], sizeof(RailFrame)), 0) << i;
    EXPECT_EQ(memcmp(&back.m_exitframes[i], &f.r().m_exitframes[i], sizeof(RailFrame)), 0) << i;
  }
  EXPECT_EQ(RecordBytes([&](FileHandle h) { back.Serialize(h, true); }), f.bytes);

  RailsWorld empty;
  std::vector<uint8_t> none = RecordBytes([&](FileHandle h) { empty.r().Serialize(h, true); });
  // Count 0, then -1 twice for the last piece created and the last one removed.
  EXPECT_EQ(none, (std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255}));
}

TEST(RailsRecord, RefusesCorruptRecords) {
  RecordWorld f;
  int sz = f.globe().m_sz, cnt = 11, md0 = f.r().m_mdtile[0];
  // Looks for a tile that is neither md0 nor beside it: a valid number on the globe, but
  // impossible as an end of piece 0.
  int far = 0;
  while (far == md0 || f.globe().FindEdge(md0, far) >= 0) far++;
  struct Row {
    const char* what;
    size_t at;
    int value;
  } rows[] = {
      {"count -1", 0, -1},
      {"count 3001", 0, 3001},
      {"count INT_MIN", 0, INT_MIN},
      {"last created past the count", 4, cnt},
      {"last removed -2", 8, -2},
      {"live slot off the grid", f.Off(1) + 4, sz},
      {"live slot with a negative tile", f.Off(3), -5},
      {"live slot with tiles apart", f.Off(3), far},
      {"live slot with two equal tiles", f.Off(1), f.r().m_mdtile[0]},
      {"follow link of 3000", f.Off(4) + 4, 3000},
      {"follow link past the count", f.Off(4) + 12 * 3 + 8, cnt},
      {"free slot not marked", 12 + 4 * 4, 0},
      {"deleted slot with tiles", 12, RA_DELETED},
      {"top slot free", 12 + 4 * 10, RA_DELETED},
  };
  // Each row breaks one number. For instance f.Off(4) + 12 * 3 + 8 is the right-turn link of piece
  // 3, where 11 is one past the last slot. The last row frees slot 10, which would leave the count
  // above the highest live piece.
  for (const Row& row : rows) {
    std::vector<uint8_t> b = f.bytes;
    PutInt(b, row.at, row.value);
    MemFile m;
    m.Set(b);
    Rails r(&f.w->parts);
    LogCapture log;
    EXPECT_EQ(r.Serialize(m.Handle(), false), 0u) << row.what;
    EXPECT_EQ(r.m_cnt, 0) << row.what;
    EXPECT_EQ(r.m_lastcreated, -1) << row.what;
    EXPECT_TRUE(log.Saw("Refused saved rails record") || log.Saw("ends early")) << row.what;
  }
  // Cutting at each length up to 16 covers the header. The later step of 7 shares no factor with
  // 4, so those cuts fall at every position inside a number.
  for (size_t cut = 0; cut < f.bytes.size(); cut += (cut < 16 ? 1 : 7)) {
    MemFile m;
    m.Set(std::vector<uint8_t>(f.bytes.begin(), f.bytes.begin() + cut));
    Rails r(&f.w->parts);
    LogCapture log;
    EXPECT_EQ(r.Serialize(m.Handle(), false), 0u) << "cut at " << cut;
    EXPECT_EQ(r.m_cnt, 0) << "cut at " << cut;
  }
}

// ---------------------------------------------------------------------------------------------
// On a generated world: land, sea, heights, trees and cities as a new game has them.

TEST(RailsGeneratedWorld, KeyboardTrackRunsOverLandAndSea) {
  World w(WORLD_PLANET, "plntx", nullptr);
  ASSERT_TRUE(WorldBuildGlobe(w, 4, 0));
  WorldBuildCover(w, 7);
  Rails& r = w.m_rails;
  std::vector<std::string> events;
  // The callback gets its owner as a plain pointer, so the lambda captures nothing and casts it
  // back. events has to stay alive as long as the rails may send.
  r.m_links.sendEvent = [](void* o, const char* text) {
    ((std::vector<std::string>*)o)->push_back(text);
  };
  r.m_links.eventOwner = &events;
  const Globe& g = w.m_globe;
  int md = 12;
  while (g.m_nodes[md].cardinality != 6 || g.m_nodes[md].height < 1) md++;
  r.m_lastcreated = r.AddPiece(g.m_nodes[md].neighbours[0], md,
                               g.GetRotatedNeighbour(md, g.m_nodes[md].neighbours[0], 3));
  ASSERT_GE(r.m_lastcreated, 0);
  std::mt19937 rng(5);
  int trees = w.m_trees.Total();
  for (int step = 0; step < 600 && r.m_cnt < 400; step++) {
    // Of the ten values seven go forward, one left and two right, so the track wanders and crosses
    // itself less often than with even odds.
    int k = (int)(rng() % 10);
    int res = r.Extend(k == 7, k >= 8, k < 7, 0);
    // When the way is blocked, one piece is backed out and the next draw goes on from there. If
    // that leaves no last piece, building resumes from the first live one.
    if (res < 0) res = r.Extend(0, 0, 0, 1);
    if (res >= 0) r.m_lastcreated = res;
    if (r.m_lastcreated < 0) r.m_lastcreated = r.Find(-1, -1, -1);
  }
  ASSERT_GT(r.m_cnt, 100);
  int sea = 0;
  for (int i = 0; i < r.m_cnt; i++) {
    if (!r.IsPiece(i)) continue;
    bool low = g.m_nodes[r.m_mdtile[i]].height < 1;
    sea += low;
    EXPECT_EQ(RA_TEST(r.m_attrib[i], RA_BRIDGE), low) << i;
    for (const RailFrame* fr : {&r.m_entryframes[i], &r.m_exitframes[i]}) {
      // One NaN or infinity among the parts makes the whole sum non-finite, so a single test
      // covers them.
      EXPECT_TRUE(std::isfinite(fr->pos.x + fr->pos.y + fr->pos.z + fr->orient.w)) << i;
      // Track lies close to a globe of radius 1, so a frame further than 0.1 from it is misplaced.
      EXPECT_NEAR(fr->pos.Length(), 1.0f, 0.1f) << i;
    }
  }
  EXPECT_GT(sea, 0) << "the track crossed water";
  int felled = 0;
  for (const std::string& e : events) {
    // rfind with position 0 can match only at the start, so this tests the prefix before the
    // number after it is read.
    ASSERT_EQ(e.rfind("intstat name=s_trees delta=", 0), 0u) << e;
    felled += atoi(e.c_str() + strlen("intstat name=s_trees delta="));
  }
  EXPECT_GT(felled, 0);
  EXPECT_EQ(w.m_trees.Total(), trees) << "felled trees leave stumps";

  std::vector<uint8_t> saved = RecordBytes([&](FileHandle h) { r.Serialize(h, true); });
  MemFile m;
  m.Set(saved);
  Rails back(&w.m_parts);
  EXPECT_EQ(back.Serialize(m.Handle(), false), saved.size());
  EXPECT_EQ(RecordBytes([&](FileHandle h) { back.Serialize(h, true); }), saved);
  // The frames are worked out again on loading, so equal saved bytes alone would not show that
  // they agree.
  EXPECT_EQ(memcmp(back.m_exitframes, r.m_exitframes, sizeof(RailFrame) * r.m_cnt), 0);
}
