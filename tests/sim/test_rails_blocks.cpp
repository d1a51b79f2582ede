/*
 * Checks how a Rails table divides its pieces into signal blocks and how signals change as trains
 * occupy those blocks. The numbering is compared with a plain recursive flood, run on random
 * track, on one very long line and on a globe with over 1100 blocks. The signal tests lay a line
 * between two stations instead, place trains through the fixture, call Update and then read the
 * green and changed bits. Block numbers are handed out in table order from 0, which is what lets
 * whole tables be compared entry by entry.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "sim/rails.h"
#include "tests/engine/log_capture.h"
#include "tests/sim/rails_fixture.h"

namespace {


// The block flood as its definition reads: recursive, with a scan of the table per step.
int ReferenceFlood(const Rails& r, const Globe& g, std::vector<uint16_t>& blocks, int nr,
                   uint16_t block) {
  // Numbered before going deeper, so a loop of track or two pieces sharing a tile end the
  // recursion rather than call each other forever.
  blocks[nr] = block;
  int count = 1, md = r.m_mdtile[nr];
  std::vector<int> onTile;
  // The limit of 18 counts gathered pieces, lowest index first, and nr takes up a place itself
  // unless it is a tower piece.
  for (int i = 0; i < r.m_cnt && onTile.size() < 18; i++) {
    // A tower piece is therefore never entered from its own tile, though a flood may still start
    // on it or reach it as a successor.
    if (r.IsPiece(i) && !RA_TEST(r.m_attrib[i], RA_TOWER) && r.m_mdtile[i] == md) onTile.push_back(i);
  }
  bool disjoint = (g.m_nodes[md].attrib & TA_DISJOINT) != 0;
  for (int p : onTile) {
    if (p == nr || blocks[p] != RA_NOBLOCK) continue;
    // On a disjoint tile only pieces that end where nr begins join it. If nr runs a, md, b, the
    // opposite piece b, md, a joins, while a piece crossing between two other edges stays apart.
    if (disjoint && r.m_totile[p] != r.m_frtile[nr]) continue;
    count += ReferenceFlood(r, g, blocks, p, block);
  }
  // A signal closes the block ahead of it: its tile mates still join, but the flood does not go on
  // to the successor. Without a signal only the first successor is followed.
  if (!RA_TEST(r.m_attrib[nr], RA_SIGNAL)) {
    int succ[4];
    if (r.GetSuccessors(nr, succ, 4) > 0 && blocks[succ[0]] == RA_NOBLOCK) {
      count += ReferenceFlood(r, g, blocks, succ[0], block);
    }
  }
  return count;
}

// Each flood starts at the lowest index still unnumbered, and holes keep RA_NOBLOCK. Since floods
// run forward only, table order matters: if one-way piece A leads to B and A has the lower index,
// both get 0; if B comes first, B gets 0 and A gets 1.
std::vector<uint16_t> ReferenceBlocks(const Rails& r, const Globe& g, int* blockcnt) {
  std::vector<uint16_t> blocks(MAXRAILS, RA_NOBLOCK);
  *blockcnt = 0;
  for (int i = 0; i < r.m_cnt; i++) {
    if (r.IsPiece(i) && blocks[i] == RA_NOBLOCK)
      ReferenceFlood(r, g, blocks, i, (uint16_t)(*blockcnt)++);
  }
  return blocks;
}

// Two station tiles joined by a two-way line: x S a b c d T y, stations S and T.
struct StationLine : RailsWorld {
  // The eight tiles of the picture in order: x is t[0], S is t[1], a to d are t[2] to t[5], T is
  // t[6] and y is t[7].
  std::vector<int> t;
  int sOut = -1, sIn = -1, tOut = -1, tIn = -1;  // the pieces on S and T that lead onto the line
  // lineIntoS lies on a and lineIntoT on d; onLine on b and nextOnLine on c both head towards T.
  int lineIntoS = -1, lineIntoT = -1, onLine = -1, nextOnLine = -1;

  StationLine() {
    t = Line(Nb(Hexagon(), 0), Hexagon(), 8);
    w->globe.m_nodes[t[1]].attrib |= TA_STATION;
    w->globe.m_nodes[t[6]].attrib |= TA_STATION;
    LayLine(std::vector<int>(t.begin() + 1, t.end() - 1), true);  // the line's pieces on a..d
    sOut = r().AddPiece(t[0], t[1], t[2]);
    sIn = r().AddPiece(t[2], t[1], t[0]);
    tIn = r().AddPiece(t[5], t[6], t[7]);
    tOut = r().AddPiece(t[7], t[6], t[5]);
    lineIntoS = r().Find(t[3], t[2], t[1]);
    lineIntoT = r().Find(t[4], t[5], t[6]);
    onLine = r().Find(t[2], t[3], t[4]);
    nextOnLine = r().Find(t[3], t[4], t[5]);
    // Leaves the blocks numbered and the dirty flag clear, so a test starts from a settled state.
    r().Update();
  }
  bool Green(int p) { return RA_TEST(r().m_attrib[p], RA_GREEN); }
  bool Changed(int p) { return RA_TEST(r().m_attrib[p], RA_SIGNALCHANGED); }
};

}  // namespace

// The flood runs on an explicit stack; it must number exactly as the recursion does.
TEST(RailsBlocks, NumbersBlocksAsTheRecursiveFloodDoes) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    RailsWorld f;
    // mt19937 yields the same sequence everywhere, and pick takes a plain remainder, so a failing
    // seed can be replayed.
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    std::vector<int> tiles = f.Region(f.Hexagon(), 3);
    for (int k = 0; k < 3; k++)
      f.w->globe.m_nodes[tiles[pick((int)tiles.size())]].attrib |= TA_STATION;
    LogCapture quiet;
    for (int k = 0; k < 400; k++) {
      int md = tiles[pick((int)tiles.size())], c = f.Card(md), e0 = pick(c);
      // The exit is 2 to 4 edges round from the entry. On a hexagon with e0 = 5 that gives edges
      // 1, 2 or 3, so track never turns straight back or into the edge beside its entry.
      f.r().AddPiece(f.Nb(md, e0), md, f.Nb(md, (e0 + 2 + pick(3)) % c));
      if (pick(4) == 0 && f.r().m_cnt > 0) f.r().Remove(pick(f.r().m_cnt));
    }
    // Tower bits are set by hand, after the track is laid, so that the flood's special case for
    // them is exercised.
    for (int k = 0; k < 5; k++) {
      int p = pick(f.r().m_cnt);
      if (f.r().IsPiece(p)) f.r().m_attrib[p] |= RA_TOWER;
    }
    int want = 0;
    std::vector<uint16_t> blocks = ReferenceBlocks(f.r(), f.globe(), &want);
    EXPECT_EQ(f.r().ComputeBlocks(), want) << "seed " << seed;
    EXPECT_EQ(std::vector<uint16_t>(f.r().m_blocks, f.r().m_blocks + MAXRAILS), blocks)
        << "seed " << seed;
    // Guards against a layout so small that agreement would prove little.
    EXPECT_GT(want, 10);

    // One flood on its own, from a piece of a later block, counts what it numbers.
    int start = f.r().m_cnt - 1;
    while (!f.r().IsPiece(start)) start--;
    std::vector<uint16_t> one(MAXRAILS, RA_NOBLOCK);
    int count = ReferenceFlood(f.r(), f.globe(), one, start, 7);
    // Old numbers must go first, because a flood does not enter a piece that already has one.
    for (int i = 0; i < MAXRAILS; i++) f.r().m_blocks[i] = RA_NOBLOCK;
    EXPECT_EQ(f.r().FloodBlock(start, 7), count);
    EXPECT_EQ(std::vector<uint16_t>(f.r().m_blocks, f.r().m_blocks + MAXRAILS), one);
  }
}

TEST(RailsBlocks, FloodsAFullTableOfOneLongLine) {
  RailsWorld f(5);
  // A single one-way line through thousands of tiles, straight ahead round the globe and
  // turning when it would meet itself: one block as deep as the table.
  int a = f.Nb(f.Hexagon(), 0), b = f.Hexagon();
  std::set<int> used{a, b};
  while (f.r().m_cnt < MAXRAILS) {
    int next = -1;
    // On a hexagon 3 leads straight across, and 2 and 4 are the edges on either side of that,
    // tried only when the tile ahead is used.
    for (int d : {3, 2, 4}) {
      int c = f.globe().GetRotatedNeighbour(b, a, d);
      if (!used.count(c)) {
        next = c;
        break;
      }
    }
    if (next < 0 || f.r().AddPiece(a, b, next) < 0) break;
    used.insert(next);
    a = b, b = next;
  }
  ASSERT_GT(f.r().m_cnt, 1000);
  int want = 0;
  // The reference recurses once per piece here, so its call depth equals the length of the line.
  std::vector<uint16_t> blocks = ReferenceBlocks(f.r(), f.globe(), &want);
  EXPECT_EQ(f.r().ComputeBlocks(), want);
  EXPECT_EQ(std::vector<uint16_t>(f.r().m_blocks, f.r().m_blocks + MAXRAILS), blocks);
}

TEST(RailsBlocks, GivesAnEmptyTableNoBlocksAndALoopOneBlockWithoutSignals) {
  RailsWorld f;
  EXPECT_EQ(f.r().ComputeBlocks(), 0);
  EXPECT_EQ(f.r().UpdateSignals(), 0);
  int h = f.Hexagon();
  for (int k = 0; k < 6; k++) {
    // Piece k lies on neighbour k of h and runs from neighbour k - 1 to k + 1; for k = 0 that is
    // 5, 0, 1, which closes the ring.
    ASSERT_GE(f.r().AddPiece(f.Nb(h, (k + 5) % 6), f.Nb(h, k), f.Nb(h, (k + 1) % 6)), 0);
  }
  EXPECT_EQ(f.r().ComputeBlocks(), 1);
  EXPECT_EQ(f.r().UpdateSignals(), 0);
  for (int i = 0; i < 6; i++) EXPECT_EQ(f.r().m_blocks[i], 0);
}

TEST(RailsBlocks, SplitsALineBetweenTwoStations) {
  StationLine f;
  // One block for the pair on S, one for the pair on T and one for the line, whose two directions
  // join because they share tiles.
  EXPECT_EQ(f.r().m_blockcnt, 3);
  uint16_t line = f.r().m_blocks[f.onLine];
  for (int p : {f.lineIntoS, f.lineIntoT, f.nextOnLine}) EXPECT_EQ(f.r().m_blocks[p], line);
  EXPECT_EQ(f.r().m_blocks[f.sOut], f.r().m_blocks[f.sIn]);
  EXPECT_NE(f.r().m_blocks[f.sOut], line);
  EXPECT_NE(f.r().m_blocks[f.tOut], line);
  EXPECT_NE(f.r().m_blocks[f.tOut], f.r().m_blocks[f.sOut]);
  for (int p : {f.sOut, f.sIn, f.tIn, f.tOut, f.lineIntoS, f.lineIntoT})
    EXPECT_TRUE(RA_TEST(f.r().m_attrib[p], RA_SIGNAL)) << p;
  EXPECT_FALSE(RA_TEST(f.r().m_attrib[f.onLine], RA_SIGNAL));
}

TEST(RailsBlocks, ShowsStopBeforeAnOccupiedBlockForOneChangedTick) {
  StationLine f;
  // The signals with a block ahead: onto the line from each station, into each station.
  EXPECT_EQ(f.r().UpdateSignals(), 4);
  for (int p : {f.sOut, f.tOut, f.lineIntoS, f.lineIntoT}) EXPECT_TRUE(f.Green(p)) << p;

  // The train is on b, bound for c. Both directions of the line are one block, so the signals at
  // both stations must turn red, while those leading into the empty stations stay green.
  f.trains = {{f.onLine, f.nextOnLine, 0.5f}};
  f.r().Update();
  EXPECT_FALSE(f.Green(f.sOut));
  EXPECT_FALSE(f.Green(f.tOut));
  EXPECT_TRUE(f.Changed(f.sOut));
  EXPECT_TRUE(f.Green(f.lineIntoS));
  EXPECT_FALSE(f.Changed(f.lineIntoS));
  f.r().Update();
  EXPECT_FALSE(f.Changed(f.sOut)) << "changed for one tick only";
  EXPECT_FALSE(f.Green(f.sOut));

  f.trains.clear();
  f.r().Update();
  EXPECT_TRUE(f.Green(f.sOut));
  EXPECT_TRUE(f.Changed(f.sOut));
  f.r().Update();
  EXPECT_FALSE(f.Changed(f.sOut));
}

TEST(RailsBlocks, OccupiesTheNextBlockOnlyOnceProgressIsUnderWay) {
  struct Row {
    // The train goes from S onto the line. At 0 it holds only the block it is leaving, at 0.5
    // both, and at 1 only the one it has reached.
    float progress;
    bool stationHeld, lineHeld;
  } rows[] = {{0.0f, true, false}, {0.5f, true, true}, {1.0f, false, true}};
  for (const Row& row : rows) {
    StationLine f;
    f.trains = {{f.sOut, f.r().Find(f.t[1], f.t[2], f.t[3]), row.progress}};
    f.r().Update();
    // A block is seen to be held through the signal in front of it: lineIntoS guards the station,
    // sOut guards the line.
    EXPECT_EQ(!f.Green(f.lineIntoS), row.stationHeld) << row.progress;
    EXPECT_EQ(!f.Green(f.sOut), row.lineHeld) << row.progress;
  }
}

TEST(RailsBlocks, LeavesADeadEndSignalAsItIs) {
  StationLine f;
  // sIn leads off the end of the track at x: no block ahead.
  EXPECT_TRUE(RA_TEST(f.r().m_attrib[f.sIn], RA_SIGNAL));
  // Red, freshly green and settled green are put in by hand; Update must keep even the changed
  // bit, which it clears on signals with a block ahead.
  for (uint32_t colour : {0u, RA_GREEN | RA_SIGNALCHANGED, RA_GREEN}) {
    f.r().m_attrib[f.sIn] = (f.r().m_attrib[f.sIn] & ~(RA_GREEN | RA_SIGNALCHANGED)) | colour;
    f.trains = {{f.sIn, f.sIn, 0.5f}};
    f.r().Update();
    EXPECT_EQ(f.r().m_attrib[f.sIn] & (RA_GREEN | RA_SIGNALCHANGED), colour);
  }
}

TEST(RailsBlocks, RenumbersOnlyAfterTheTrackChanged) {
  StationLine f;
  EXPECT_EQ(f.r().m_blocksdirty, 0);
  // 77 cannot be a real number with three blocks, so it serves as a marker: it survives an Update
  // that does not renumber and is overwritten by one that does.
  f.r().m_blocks[f.onLine] = 77;
  f.r().Update();
  EXPECT_EQ(f.r().m_blocks[f.onLine], 77);
  f.r().Remove(f.sIn);
  EXPECT_EQ(f.r().m_blocksdirty, 1);
  f.r().Update();
  EXPECT_EQ(f.r().m_blocksdirty, 0);
  EXPECT_NE(f.r().m_blocks[f.onLine], 77);
  EXPECT_EQ(f.r().m_blocks[f.sIn], RA_NOBLOCK);
}

// Beyond 800 blocks the occupancy table must still hold every block.
TEST(RailsBlocks, WorksWithMoreBlocksThanPlanned) {
  RailsWorld f(5);
  std::vector<bool> taken(f.globe().m_sz, false);
  std::vector<int> isolated;
  for (int t = 12; t < f.globe().m_sz && isolated.size() < 1200; t++) {
    // A chosen tile also takes its six neighbours, so no piece can lead onto another's tile and
    // each forms a block of its own.
    if (taken[t] || f.Card(t) != 6) continue;  // no two chosen tiles are neighbours
    taken[t] = true;
    for (int e = 0; e < 6; e++) taken[f.Nb(t, e)] = true;
    isolated.push_back(f.r().AddPiece(f.Nb(t, 0), t, f.Nb(t, 3)));
  }
  ASSERT_EQ(isolated.size(), 1200u);
  for (int p : isolated) ASSERT_GE(p, 0);
  int last = isolated.back();
  // A signal leading into the last piece's tile, made a station so the signal ends a block.
  int md = f.r().m_mdtile[last], fr = f.r().m_frtile[last];
  f.w->globe.m_nodes[md].attrib |= TA_STATION;
  int into = f.r().AddPiece(f.globe().GetRotatedNeighbour(fr, md, 3), fr, md);
  ASSERT_GE(into, 0);
  ASSERT_EQ(f.r().m_follow[into][1], last);
  int want = 0;
  ReferenceBlocks(f.r(), f.globe(), &want);
  ASSERT_GT(want, 1100);
  LogCapture log;
  f.r().Update();
  EXPECT_EQ(f.r().m_blockcnt, want);
  EXPECT_TRUE(log.Saw(std::to_string(want) + " blocks"));
  // This piece was laid almost last, so its number is past MAXNUMBLOCKS, and the train placed on
  // it below tests occupancy in that range.
  EXPECT_GE(f.r().m_blocks[last], MAXNUMBLOCKS);
  EXPECT_TRUE(RA_TEST(f.r().m_attrib[into], RA_GREEN));
  f.trains = {{last, last, 0.5f}};
  f.r().Update();
  EXPECT_FALSE(RA_TEST(f.r().m_attrib[into], RA_GREEN));
  EXPECT_TRUE(log.asserts.empty());
}
