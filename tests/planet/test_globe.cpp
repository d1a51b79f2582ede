/*
 * Tests a hexagon-and-pentagon planet grid from topology file to saved record. Small helpers build
 * a file's bytes, damage chosen ones and write them out, so that a load can be checked for its
 * result, its log message and an empty globe after refusal. Grids from dumps and from the
 * planet-mesh builder then go through GridExpectSound, tile raising, neighbour queries and
 * save-and-reload comparisons. The last part lays a cover on many worlds and compares the counts
 * with the table limits. Tests build their worlds anew, while GlobeGrid shares one loaded dump
 * across its suite.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "planet_fixture.h"
#include "tests/engine/log_capture.h"

namespace {

// The smallest closed grid: twelve pentagons whose centres are an icosahedron's corners.
std::vector<uint8_t> DodecahedronTopology() {
  // The golden ratio. With it, corners that share an edge lie exactly 2 apart: v[0] and v[8]
  // differ by (p, -1, 1 - p), whose squares sum to 2.618 + 1 + 0.382 = 4. The neighbour test below
  // rests on this length.
  const float p = 1.6180340f;
  const Vec3 v[12] = {{0, 1, p},  {0, -1, p},  {0, 1, -p},  {0, -1, -p}, {1, p, 0},  {-1, p, 0},
                      {1, -p, 0}, {-1, -p, 0}, {p, 0, 1},   {-p, 0, 1},  {p, 0, -1}, {-p, 0, -1}};
  std::string header = "planet sz=12 hexw=0.500000\n";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  for (int t = 0; t < 12; t++) {
    // Zeroing the record first gives every field not set here a known value in the file.
    TileNode n{};
    n.nr = t;
    n.pos = Normalize(v[t]);
    n.terrain = TERRAIN_LAND;
    n.height = 1;
    n.cardinality = 5;
    int k = 0;
    // Slots are filled by rising tile number, not by direction: tile 0 gets 1, 4, 5, 8, 9. The
    // next larger distance between corners is about 3.24, so a tolerance of 0.01 finds exactly
    // five neighbours and k ends at 5.
    for (int o = 0; o < 12; o++) {
      if (o != t && fabsf((v[o] - v[t]).Length() - 2.0f) < 0.01f) n.neighbours[k++] = o;
    }
    // The zeroed record would leave slot 5 naming tile 0, which a load refuses for a pentagon, so
    // it must be set to -1.
    n.neighbours[5] = -1;
    // Records go into the file as the struct's own memory, 88 bytes each. A change to TileNode's
    // layout therefore changes these bytes and the offsets that other tests count by hand.
    const uint8_t* raw = (const uint8_t*)&n;
    bytes.insert(bytes.end(), raw, raw + sizeof n);
  }
  return bytes;
}

std::string BytesWrite(const std::vector<uint8_t>& bytes, const std::string& name) {
  std::string path = TempPath(name);
  // Mode "wb" truncates, so a name used again, as in the loop over broken files, keeps nothing of
  // the longer file before it.
  FILE* f = fopen(path.c_str(), "wb");
  // An empty vector may return a null data pointer, so the write is skipped and the file stays
  // zero bytes long. The "empty file" case takes this path.
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  return path;
}

// Changes record t of a topology file's bytes (which sit unaligned after the header).
void RecordEdit(std::vector<uint8_t>& bytes, int t, const std::function<void(TileNode&)>& f) {
  // The + 1 steps over the newline itself. The header made above is 27 bytes long, so record 3
  // starts at 27 + 3 * 88 = 291. Copying the record out and back avoids using a TileNode pointer
  // at such an odd address.
  size_t at = std::find(bytes.begin(), bytes.end(), '\n') - bytes.begin() + 1 + sizeof(TileNode) * t;
  TileNode n;
  memcpy(&n, bytes.data() + at, sizeof n);
  f(n);
  memcpy(bytes.data() + at, &n, sizeof n);
}

// With the default body the result is a file that ends right after its header line.
std::vector<uint8_t> WithHeader(const std::string& header, std::vector<uint8_t> body = {}) {
  std::vector<uint8_t> bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// Covers the globe's own members only. Markers belong to the item table, so tests that care about
// them check items.m_cnt as well.
bool IsEmpty(const Globe& g) {
  return g.m_sz == 0 && g.m_hexw == 0.0f && !g.m_nodes && !g.m_trfs && !g.m_heights &&
         g.m_numcontinents == 0;
}

}  // namespace

TEST(GlobeTopology, LoadsTheSmallestGrid) {
  auto w = TestWorldMake();
  std::string path = BytesWrite(DodecahedronTopology(), "dodeca.top");
  ASSERT_EQ(w->globe.LoadTopology(path.c_str()), 12);
  EXPECT_FLOAT_EQ(w->globe.m_hexw, 0.5f);
  // All twelve tiles are land of the same terrain and they touch, so they form one continent with
  // no sea.
  EXPECT_EQ(w->globe.m_numcontinents, 1);
  EXPECT_EQ(w->items.m_cnt, 1);  // its summit marker
  for (int t = 0; t < 12; t++) {
    EXPECT_EQ(w->globe.m_nodes[t].neighbours[5], -1);
    // The missing sixth side has cost 0, which the step table does not contain; real sides here
    // join equal heights, and a step of 0 costs 2.
    EXPECT_EQ(w->globe.m_nodes[t].edgecost[5], 0);
    EXPECT_EQ(w->globe.m_nodes[t].edgecost[0], 2);
  }
}

TEST(GlobeTopology, RefusesBrokenFilesAndStaysEmpty) {
  const std::vector<uint8_t> good = DodecahedronTopology();
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
    const char* message;
  };
  // Makes a case's byte source. The inner function copies the intact file on each call, so no case
  // sees another's damage. It holds f by value because the argument may be a temporary, and good
  // by reference because good outlives the table.
  auto edit = [&](const std::function<void(std::vector<uint8_t>&)>& f) {
    return [&good, f] {
      std::vector<uint8_t> b = good;
      f(b);
      return b;
    };
  };
  // The two width cases count back from the end of the 1056 record bytes into "hexw=0.500000\n": 7
  // back is the 5, giving 0.000000, and 9 back is the leading 0, giving 2.500000. Changing the
  // header's format or the number of tiles would move these positions.
  const Case cases[] = {
      {"short body", edit([](auto& b) { b.resize(b.size() - 10); }),
       "Failed to load 12 gridnodes (1056 bytes)"},
      {"no tile width", [] { return WithHeader("planet sz=12\n"); },
       "Failed to load planet signature"},
      {"no header", [] { return WithHeader("sphere numtiles=12\n"); },
       "Failed to load planet signature"},
      {"empty file", [] { return WithHeader(""); }, "Failed to load planet signature"},
      {"sz 0", [] { return WithHeader("planet sz=0 hexw=0.5\n"); }, "claims 0 tiles"},
      {"sz negative", [] { return WithHeader("planet sz=-12 hexw=0.5\n"); }, "claims -12 tiles"},
      {"sz huge", [] { return WithHeader("planet sz=2000000000 hexw=0.5\n"); },
       "claims 2000000000 tiles"},
      {"tile width 0", edit([](auto& b) { b[b.size() - 12 * 88 - 7] = '0'; }),
       "impossible tile width"},
      {"bytes after the records", edit([](auto& b) { b.push_back(0); }),
       "1 bytes after its 12 gridnodes"},
      {"neighbour -1 in a used slot", edit([](auto& b) { RecordEdit(b, 3, [](TileNode& n) { n.neighbours[2] = -1; }); }),
       "bad tile 3: a neighbour lies outside"},
      {"neighbour sz", edit([](auto& b) { RecordEdit(b, 4, [](TileNode& n) { n.neighbours[0] = 12; }); }),
       "bad tile 4: a neighbour lies outside"},
      {"neighbour itself", edit([](auto& b) { RecordEdit(b, 4, [](TileNode& n) { n.neighbours[1] = 4; }); }),
       "bad tile 4: it neighbours itself"},
      {"cardinality 7", edit([](auto& b) { RecordEdit(b, 5, [](TileNode& n) { n.cardinality = 7; }); }),
       "bad tile 5: it has neither 5 nor 6 sides"},
      {"cardinality -1", edit([](auto& b) { RecordEdit(b, 5, [](TileNode& n) { n.cardinality = -1; }); }),
       "bad tile 5: it has neither 5 nor 6 sides"},
      {"pentagon with a sixth neighbour", edit([](auto& b) { RecordEdit(b, 6, [](TileNode& n) { n.neighbours[5] = 0; }); }),
       "bad tile 6: a pentagon fills slot 5"},
      {"record out of place", edit([](auto& b) { RecordEdit(b, 7, [](TileNode& n) { n.nr = 8; }); }),
       "bad tile 7: its number differs"},
      {"terrain 4", edit([](auto& b) { RecordEdit(b, 8, [](TileNode& n) { n.terrain = 4; }); }),
       "bad tile 8: its terrain is outside 1..3"},
      {"attribute bit 19", edit([](auto& b) { RecordEdit(b, 8, [](TileNode& n) { n.attrib = 1ull << TA_NUMBITS; }); }),
       "bad tile 8: its attrib has unknown bits"},
      {"centre off the globe", edit([](auto& b) { RecordEdit(b, 9, [](TileNode& n) { n.pos = n.pos * 2.0f; }); }),
       "bad tile 9: its pos lies outside the globe"},
      {"centre NaN", edit([](auto& b) { RecordEdit(b, 9, [](TileNode& n) { n.pos.x = NAN; }); }),
       "bad tile 9: its pos lies outside the globe"},
      {"a neighbour repeated", edit([](auto& b) { RecordEdit(b, 10, [](TileNode& n) { n.neighbours[1] = n.neighbours[0]; }); }),
       "has a bad tile"},  // the tile it no longer names, or its repeat
      {"a neighbour that does not name it back",
       edit([](auto& b) {
         // The replacement must be in range, not the tile itself and not a repeat, or an earlier
         // rule would refuse the file. Tile 11 starts with neighbours 2, 3, 5, 7, 9, so far stays
         // 0 and replaces the 2; tile 0 lists 1, 4, 5, 8, 9 and so does not name 11 back.
         RecordEdit(b, 11, [](TileNode& n) {
           int far = 0;  // a tile that is neither 11 nor one of its neighbours
           while (far == 11 || std::count(n.neighbours, n.neighbours + 5, far) > 0) far++;
           n.neighbours[0] = far;
         });
       }),
       "a neighbour does not name it back"},
      {"tile width 2", edit([](auto& b) { b[b.size() - 12 * 88 - 9] = '2'; }), "impossible tile width"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world per case means that an empty globe after the load owes nothing to an earlier
    // case.
    auto w = TestWorldMake();
    // The capture has to exist before the load, since the messages appear during it.
    LogCapture log;
    std::string path = BytesWrite(c.bytes(), "broken.top");
    EXPECT_EQ(w->globe.LoadTopology(path.c_str()), -1);
    // When the expected text is missing, the last line logged is printed, which shows which other
    // rule refused the file.
    EXPECT_TRUE(log.Saw(c.message)) << (log.lines.empty() ? "" : log.lines.back());
    EXPECT_TRUE(IsEmpty(w->globe));
    // A refused file must not leave summit markers or buoys behind either.
    EXPECT_EQ(w->items.m_cnt, 0);
  }
  // A missing file has no bytes to describe, so it stands outside the table and uses a path that
  // cannot be opened.
  auto w = TestWorldMake();
  LogCapture log;
  EXPECT_EQ(w->globe.LoadTopology("/nonexistent/plntx.top"), -1);
  EXPECT_TRUE(log.Saw("Failed to open topology '/nonexistent/plntx.top'"));
  EXPECT_TRUE(IsEmpty(w->globe));
}

TEST(GlobeTopology, FailedLoadEmptiesALoadedGlobe) {
  auto w = TestWorldMake();
  // The temporary path string lives until the end of the whole statement, so its c_str() stays
  // valid during the load.
  ASSERT_EQ(w->globe.LoadTopology(BytesWrite(DodecahedronTopology(), "a.top").c_str()), 12);
  std::vector<uint8_t> b = DodecahedronTopology();
  // One byte short is enough to make the last record incomplete. The second load uses the same
  // world, so the expectation is that the first grid is given up and not kept as a fallback.
  b.resize(b.size() - 1);
  EXPECT_EQ(w->globe.LoadTopology(BytesWrite(b, "b.top").c_str()), -1);
  EXPECT_TRUE(IsEmpty(w->globe));
}

// A locale that writes 0.5 as "0,5": the installed German one, or one compiled for this test.
bool CommaLocaleUse() {
  // setlocale changes the whole process, so a test that gets true from here must set the numeric
  // locale back itself.
  if (setlocale(LC_NUMERIC, "de_DE.UTF-8")) return true;
  std::string dir = TempPath("locales");
  std::string cmd = "mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + dir +
                    "/de_DE.UTF-8' >/dev/null 2>&1";
  // A negative result means that no child process could be started. A localedef that ran and
  // failed is noticed by the last setlocale, which then finds no locale and returns null.
  if (system(cmd.c_str()) < 0) return false;
  // glibc looks for locales in the LOCPATH directory, so the variable has to be set before
  // setlocale is tried again.
  setenv("LOCPATH", dir.c_str(), 1);
  return setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

// The header is read under the C numeric locale whatever the process's locale says.
TEST(GlobeTopology, ReadsTheHeaderWhateverTheLocale) {
  if (!CommaLocaleUse()) GTEST_SKIP() << "no comma locale can be made here";
  char text[16];
  // Proves that the locale really writes a comma. Without this the load below could pass under a
  // locale with a point and show nothing.
  snprintf(text, sizeof text, "%.1f", 0.5);
  EXPECT_STREQ(text, "0,5");
  auto w = TestWorldMake();
  // These checks are EXPECT and not ASSERT so that a failure still reaches the setlocale at the
  // end; returning early would leave the comma locale active for later tests.
  EXPECT_EQ(w->globe.LoadTopology(BytesWrite(DodecahedronTopology(), "c.top").c_str()), 12);
  EXPECT_FLOAT_EQ(w->globe.m_hexw, 0.5f);
  setlocale(LC_NUMERIC, "C");
}

// ---------------------------------------------------------------------------------------------
// A generated grid: planet2 (642 tiles).

// What every loaded grid must give: neighbours counter-clockwise about the normal, one edge
// seen alike from both sides, rotation by slots, hexagon slot e + 3 opposite e, a pentagon's
// empty sixth slot, and edge costs by the height step.
void GridExpectSound(const Globe& g) {
  // Expected cost by height step, indexed by step + 5: a step of -5 costs 25, level ground 2, a
  // climb of 1 costs 4 and a climb of 5 costs 28.
  static const int table[11] = {25, 20, 12, 6, 2, 2, 4, 8, 14, 22, 28};
  int pentagons = 0;
  for (int t = 0; t < g.m_sz; t++) {
    const TileNode& n = g.m_nodes[t];
    int c = n.cardinality;
    // The grids used here number their twelve pentagons 0 to 11. A failing ASSERT leaves only this
    // helper, not the test that called it, so the caller carries on.
    ASSERT_EQ(c, t < 12 ? 5 : 6);
    pentagons += c == 5;
    Vec3 up = Normalize(n.pos);
    for (int e = 0; e < c; e++) {
      // The next slot wraps at the tile's own cardinality: after slot 4 a pentagon goes back to
      // slot 0 and does not touch the -1 in slot 5.
      int a = n.neighbours[e], b = n.neighbours[(e + 1) % c];
      Vec3 da = Normalize(g.m_nodes[a].pos) - up, db = Normalize(g.m_nodes[b].pos) - up;
      // The cross product of two successive directions points outwards, along up, when the turn
      // from a to b is counter-clockwise seen from outside the globe.
      ASSERT_GT(Dot(Cross(da, db), up), 0.0f) << "tile " << t << " slot " << e;
      int back = g.FindEdge(a, t);
      ASSERT_GE(back, 0);
      ASSERT_EQ(g.m_nodes[a].neighbours[back], t);
      // Rotation by 0 gives the neighbour itself, +1 the next slot and -1 the one before. Checking
      // -1 from b makes the wrap run backwards too, from slot 0 to the last one.
      ASSERT_EQ(g.GetRotatedNeighbour(t, a, 0), a);
      ASSERT_EQ(g.GetRotatedNeighbour(t, a, 1), b);
      ASSERT_EQ(g.GetRotatedNeighbour(t, b, -1), a);
      const TileNode& to = g.m_nodes[a];
      // The step is taken from this tile to the neighbour, so an edge can cost differently each
      // way: from height 1 to 3 it is table[7] = 8, and back again table[3] = 6. Entering water
      // gives -1 whatever the step.
      int d = to.height - n.height;
      int cost = to.terrain == TERRAIN_WATER ? -1 : (d < -5 || d > 5 ? 1000 : table[d + 5]);
      ASSERT_EQ(n.edgecost[e], cost) << "tile " << t << " slot " << e;
    }
    if (c == 6) {  // slot e + 3 points farthest away from slot e
      Vec3 d[6];
      for (int k = 0; k < 6; k++) d[k] = Normalize(Normalize(g.m_nodes[n.neighbours[k]].pos) - up);
      for (int e = 0; e < 6; e++) {
        for (int k = 0; k < 6; k++) {
          // The smallest dot product marks the direction pointing farthest away. The margin of
          // 1e-6 absorbs rounding when two directions are almost equally far.
          ASSERT_GE(Dot(d[e], d[k]), Dot(d[e], d[(e + 3) % 6]) - 1e-6f) << "tile " << t;
        }
      }
    } else {
      ASSERT_EQ(n.neighbours[5], -1);
      ASSERT_EQ(n.edgecost[5], 0);
      // One step on from a pentagon's last neighbour must skip the empty slot and arrive at slot
      // 0.
      ASSERT_EQ(g.GetRotatedNeighbour(t, n.neighbours[4], 1), n.neighbours[0]);
    }
    ASSERT_EQ(g.FindEdge(t, t), -1);
  }
  EXPECT_EQ(pentagons, 12);
}

// Loads the dump of planet2 once for the whole suite, because googletest makes a new fixture
// object for each test. The grid is therefore a static pointer, made before the first test and
// deleted after the last; tests must leave it unchanged.
class GlobeGrid : public testing::Test {
 protected:
  static void SetUpTestSuite() { grid = new DumpGrid(DumpGridLoad(2)); }
  static void TearDownTestSuite() { delete grid; }
  static DumpGrid* grid;
  // Land in the northern cap above y = 0.3, a few steps high; the rest sea.
  static std::vector<int> CapHeights() {
    // The cast drops the fraction, so land begins at height 2 and not 1: y = 0.31 gives 1 + 1 = 2,
    // y = 0.5 gives 3 and the pole at y = 1 gives 5.
    return HeightsFrom(*grid, [](Vec3 c) { return c.y > 0.3f ? 1 + (int)(c.y * 4.0f) : 0; });
  }
};
// A static data member needs this definition outside the class; it stays null until the suite is
// set up.
DumpGrid* GlobeGrid::grid = nullptr;

TEST_F(GlobeGrid, NeighboursRunCounterClockwiseAndEdgesAgree) {
  ASSERT_EQ(grid->Size(), 642);
  auto w = TestWorldMake();
  ASSERT_TRUE(WorldLoad(*w, *grid, CapHeights(), "grid"));
  GridExpectSound(w->globe);
  // A tile is not its own neighbour, so there is no slot to rotate from and the answer is -1.
  EXPECT_EQ(w->globe.GetRotatedNeighbour(12, 12, 0), -1);
}

TEST_F(GlobeGrid, EdgeCostsFollowTheStep) {
  // Heights steep enough towards the poles that neighbours differ by 6 steps and more.
  std::vector<int> h = HeightsFrom(*grid, [](Vec3 c) { return (int)floorf(c.y * 60.0f + 30.0f); });
  auto w = TestWorldMake();
  ASSERT_TRUE(WorldLoad(*w, *grid, h, "costs"));
  // With 60 steps per unit of y, heights run from about -30 at one pole to 90 at the other, so the
  // one grid holds water, gentle slopes and cliffs.
  GridExpectSound(w->globe);
  std::set<int> seen;
  for (int t = 0; t < w->globe.m_sz; t++) {
    // All six slots are read, so a pentagon's empty slot adds a 0 to the set. That is harmless,
    // since the check below asks only for the listed costs to be present.
    for (int e = 0; e < 6; e++) seen.insert(w->globe.m_nodes[t].edgecost[e]);
  }
  for (int cost : {-1, 2, 4, 1000}) EXPECT_TRUE(seen.count(cost)) << cost;
  const int table[11] = {25, 20, 12, 6, 2, 2, 4, 8, 14, 22, 28};
  // The steps sit on both sides of the table's ends: 5 still costs 28, while 6 and -6 already cost
  // 1000. This checks the function itself, without needing a grid that has each step.
  for (int d : {-6, -5, -3, -1, 0, 1, 3, 5, 6, 40}) {
    EXPECT_EQ(EdgeCostForStep(d), d < -5 || d > 5 ? 1000 : table[d + 5]) << d;
  }
}

TEST_F(GlobeGrid, OneSeaAndOneLandmassGetTheirMarkers) {
  auto w = TestWorldMake();
  std::vector<int> h = CapHeights();
  ASSERT_TRUE(WorldLoad(*w, *grid, h, "cap"));
  const Globe& g = w->globe;
  ASSERT_EQ(g.m_numcontinents, 2);
  ASSERT_EQ(w->items.m_cnt, 2);
  int sizes = 0;
  for (int c = 0; c < 2; c++) {
    sizes += g.m_contsizes[c];
    // Each continent's tile list must rise strictly, which also rules out a tile listed twice.
    // Together with the total of 642 it means that no continent lost or repeated a tile.
    for (int i = 1; i < g.m_contsizes[c]; i++) {
      EXPECT_LT(g.m_continents[c][i - 1], g.m_continents[c][i]);
    }
  }
  EXPECT_EQ(sizes, 642);
  // Continent 0 holds tile 0, on the pole: the landmass, with its marker on the first of the
  // highest tiles; the sea's buoy on its lowest-numbered tile of height 0.
  int land = g.m_nodes[0].continent, maxh = -100, highest = -1, lowest = -1;
  for (int t = 0; t < 642; t++) {
    // The strict comparison keeps the first of several equally high tiles, the same choice that is
    // expected of the marker.
    if (h[t] > maxh) { maxh = h[t]; highest = t; }
    if (lowest < 0 && h[t] == 0) lowest = t;
  }
  EXPECT_EQ(land, 0);
  // Markers are added in continent order, so item 0 belongs to the landmass and item 1 to the sea.
  EXPECT_STREQ(w->items.m_name[0].text, "summitmarker");
  EXPECT_EQ(w->items.m_loca[0], highest);
  EXPECT_STREQ(w->items.m_name[1].text, "buoy");
  EXPECT_EQ(w->items.m_loca[1], lowest);
  EXPECT_EQ(w->items.m_type[1], 1);
}

TEST_F(GlobeGrid, TouchingTerrainsTwoAndThreeAreSeparateLandmasses) {
  std::vector<int> h = CapHeights(), terrain(642);
  for (int t = 0; t < 642; t++) {
    // Land with x above 0 gets terrain 3 and the rest TERRAIN_LAND, so the cap is cut through the
    // middle while its halves still touch. With the sea that makes three continents: tiles join by
    // equal terrain, not merely by being land.
    terrain[t] = h[t] < 1 ? TERRAIN_WATER : (grid->Centre(t).x > 0 ? 3 : TERRAIN_LAND);
  }
  auto w = TestWorldMake();
  ASSERT_TRUE(WorldLoad(*w, *grid, h, "terrain3", terrain));
  EXPECT_EQ(w->globe.m_numcontinents, 3);
}

// Islands that touch nowhere: every island is a landmass of its own.
TEST_F(GlobeGrid, MoreThan250SeasAndLandmassesAreRefused) {
  DumpGrid g3 = DumpGridLoad(3);
  std::vector<int> islands;
  // Tiles are taken greedily by number. Taking one blocks it and all its neighbours, so two chosen
  // tiles can never touch and each becomes an island of one tile.
  std::vector<bool> blocked(g3.Size());
  for (int t = 0; t < g3.Size(); t++) {
    if (blocked[t]) continue;
    islands.push_back(t);
    blocked[t] = true;
    for (int k = 0; k < g3.nbrCount[t]; k++) blocked[g3.nbrs[t][k]] = true;
  }
  // The second half of the test needs at least 250 islands, so a grid too small for that must fail
  // here and not index past the list.
  ASSERT_GT(islands.size(), 250u);
  auto heights = [&](size_t n) {
    std::vector<int> h(g3.Size(), 0);
    for (size_t i = 0; i < n; i++) h[islands[i]] = 2;
    return h;
  };
  {
    auto w = TestWorldMake();  // 249 islands and the sea that joins them: the table is full
    ASSERT_TRUE(WorldLoad(*w, g3, heights(249), "isl249"));
    EXPECT_EQ(w->globe.m_numcontinents, 250);
  }
  auto w = TestWorldMake();
  // 250 islands and their sea make 251, one too many. The file is written and loaded directly here
  // because the test wants the returned -1 and the log text.
  LogCapture log;
  EXPECT_EQ(w->globe.LoadTopology(TopologyWrite(g3, heights(250), "isl250").c_str()), -1);
  EXPECT_TRUE(log.Saw("more than 250 seas and landmasses"));
  EXPECT_TRUE(IsEmpty(w->globe));
  EXPECT_EQ(w->items.m_cnt, 0);
}

TEST_F(GlobeGrid, BuildableNeedsGentleDryGround) {
  // Tile t and its six neighbours all land; their heights decide.
  auto w = TestWorldMake();
  std::vector<int> h(642, 3);
  int t = 100;
  const std::array<int, 6>& nb = grid->nbrs[t];
  struct Case {
    int centre;
    std::array<int, 6> around;
    bool buildable;
  };
  // A centre of 1 beside a 4, or 4 beside a 1, is still buildable, so a step of 3 is allowed both
  // ways; 1 beside a 5 is a step of 4 and is refused.
  const Case cases[] = {
      {1, {1, 2, 2, 3, 3, 4}, true},
      {4, {1, 1, 2, 2, 3, 3}, true},
      {1, {1, 2, 2, 3, 3, 5}, false},
      {2, {2, 2, 2, 2, 2, 0}, false},  // a water neighbour
      {0, {0, 0, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    // h is kept between cases, but each case rewrites the centre and all six neighbours, and the
    // rest of the globe stays at 3.
    h[t] = c.centre;
    for (int k = 0; k < 6; k++) h[nb[k]] = c.around[k];
    auto world = TestWorldMake();
    ASSERT_TRUE(WorldLoad(*world, *grid, h, "buildable"));
    // A rails bit is planted so that the check below can see it go: with all three flags false,
    // ComputeAttrib must not carry it over from the old value.
    world->globe.m_nodes[t].attrib = TA_RAILS;
    world->globe.ComputeAttrib(false, false, false);
    EXPECT_EQ((world->globe.m_nodes[t].attrib & TA_BUILDABLE) != 0, c.buildable) << c.centre;
    EXPECT_FALSE(world->globe.m_nodes[t].attrib & TA_RAILS);
  }
  // A pentagon never is; a coast bit comes from any water neighbour.
  std::vector<int> flat(642, 2);
  ASSERT_TRUE(WorldLoad(*w, *grid, flat, "flat"));
  w->globe.ComputeAttrib(false, false, false);
  // Tile 0 is a pentagon and tile 100 a hexagon on the same flat land. Whole values are compared,
  // so any stray bit would fail too.
  EXPECT_EQ(w->globe.m_nodes[0].attrib, 0u);
  EXPECT_EQ(w->globe.m_nodes[100].attrib, TA_BUILDABLE);
}

TEST_F(GlobeGrid, FoundationsStackThreeHighThenStop) {
  auto w = TestWorldMake();
  std::vector<int> h(642, 2);
  ASSERT_TRUE(WorldLoad(*w, *grid, h, "found"));
  Globe& g = w->globe;
  const int t = 200;
  // Taken before the first raise. Every expected position is measured from this start, so an error
  // that grew from one raise to the next would show.
  Vec3 z = g.m_trfs[t].GetZAxis(), pos0 = g.m_trfs[t].GetTranslation();
  int raised = 0;
  g.world->owner = &raised;
  // The callback stores the tile number plus 1000, so 1200 proves both that it ran and that it was
  // given tile 200. The owner pointer refers to a local variable, which must outlive every raise
  // made in this test.
  g.world->tileRaised = [](void* owner, int tile) { *(int*)owner = tile + 1000; };
  const char* names[3] = {"foundationsingle", "foundationdouble", "foundationtriple"};
  for (int i = 0; i < 3; i++) {
    int b = g.AddFoundation(t);
    // Each raise returns building 0 again: the same entry takes the next name in the stack and no
    // second building is added, hence the count of 1 at the end.
    ASSERT_EQ(b, 0);
    EXPECT_STREQ(w->buildings.m_name[0].text, names[i]);
    EXPECT_EQ(g.m_nodes[t].height, 3 + i);
    Vec3 want = pos0 + z * (HEIGHT_STEP * (float)(i + 1));
    EXPECT_NEAR((g.m_trfs[t].GetTranslation() - want).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR((w->buildings.m_trfs[0].GetTranslation() - want).Length(), 0.0f, 1e-6f);
    // The tile's height is held in several places, the frame, the node's position and m_heights,
    // which is the distance from the globe's centre. A raise has to move them all together.
    EXPECT_NEAR((g.m_nodes[t].pos - want).Length(), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(g.m_heights[t], want.Length());
    EXPECT_EQ(raised, t + 1000);
  }
  EXPECT_TRUE(g.m_nodes[t].attrib & TA_URBAN);
  // Cleared so that a callback during the refused fourth raise would be noticed.
  raised = 0;
  TileNode before = g.m_nodes[t];
  EXPECT_EQ(g.AddFoundation(t), -1);
  EXPECT_EQ(memcmp(&before, &g.m_nodes[t], sizeof before), 0);
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(w->buildings.m_cnt, 1);
}

TEST_F(GlobeGrid, NoFoundationWithoutRoomForItsBuilding) {
  auto w = TestWorldMake();
  ASSERT_TRUE(WorldLoad(*w, *grid, std::vector<int>(642, 2), "full"));
  // Fills the building table on another tile, so that tile 201 itself is untouched and only the
  // lack of room can stop the foundation.
  for (int i = 0; i < MAXBUILDINGS; i++) ASSERT_EQ(w->buildings.Add("traindepot", 300, 0), i);
  LogCapture log;
  TileNode before = w->globe.m_nodes[201];
  Matrix44 frame = w->globe.m_trfs[201];
  EXPECT_EQ(w->globe.AddFoundation(201), -1);
  // A refused foundation must leave the ground as it was. Comparing whole structs catches a
  // partial change, such as a raised height without a building under it.
  EXPECT_EQ(memcmp(&before, &w->globe.m_nodes[201], sizeof before), 0);
  EXPECT_EQ(memcmp(&frame, &w->globe.m_trfs[201], sizeof frame), 0);
  EXPECT_TRUE(log.Saw("Exceeded maximum(1000) number of buildings."));
  // Raising for a depot still raises, without its block.
  EXPECT_EQ(w->globe.RaiseTile(201, 1), -1);
  EXPECT_EQ(w->globe.m_nodes[201].height, 3);
}

TEST_F(GlobeGrid, RaiseTileStartsFromSeaLevel) {
  auto w = TestWorldMake();
  std::vector<int> h(642, 2);
  h[250] = -1;
  ASSERT_TRUE(WorldLoad(*w, *grid, h, "raise"));
  Globe& g = w->globe;
  Vec3 z = g.m_trfs[250].GetZAxis(), pos0 = g.m_trfs[250].GetTranslation();
  int fn = g.RaiseTile(250, 2);
  ASSERT_GE(fn, 0);
  EXPECT_STREQ(w->buildings.m_name[fn].text, "foundationunit");
  // Raising a tile of height -1 by 2 gives 2 and not 1, because the count starts at sea level, 0.
  // The position moves by two full steps from pos0.
  EXPECT_EQ(g.m_nodes[250].height, 2);
  Vec3 want = pos0 + z * (2 * HEIGHT_STEP);
  EXPECT_NEAR((g.m_trfs[250].GetTranslation() - want).Length(), 0.0f, 1e-6f);
  EXPECT_NEAR((g.m_nodes[250].pos - want).Length(), 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(g.m_heights[250], want.Length());
  // The block is stretched along the tile's normal to the raise.
  Vec3 bz = w->buildings.m_trfs[fn].GetZAxis();
  // The block's z axis carries its scale: the raise of 2 * HEIGHT_STEP times 2 / m_hexw. Its
  // length is tested apart from its direction, which must still be the tile's normal.
  EXPECT_NEAR(bz.Length(), 2 * HEIGHT_STEP * 2 / g.m_hexw, 1e-5f);
  EXPECT_NEAR(Dot(Normalize(bz), z), 1.0f, 1e-6f);
  // Edge costs stay as loaded.
  EXPECT_EQ(g.m_nodes[250].edgecost[0], EdgeCostForStep(2 - (-1)));
}

TEST_F(GlobeGrid, QueriesOnTheGrid) {
  auto w = TestWorldMake();
  ASSERT_TRUE(WorldLoad(*w, *grid, std::vector<int>(642, 1), "queries"));
  Globe& g = w->globe;
  int fr, md, to;
  // Edges 3-7 and 7-9 share tile 7, which becomes the middle. Swapping the ends of both edges
  // below gives the same three tiles, so the direction of an edge does not matter.
  EXPECT_TRUE(g.JoinEdges(3, 7, 7, 9, &fr, &md, &to));
  EXPECT_EQ(fr, 3); EXPECT_EQ(md, 7); EXPECT_EQ(to, 9);
  EXPECT_TRUE(g.JoinEdges(7, 3, 9, 7, &fr, &md, &to));
  EXPECT_EQ(fr, 3); EXPECT_EQ(md, 7); EXPECT_EQ(to, 9);
  // The same edge given twice shares both ends, so no single middle exists; the call fails and
  // sets md to -1.
  EXPECT_FALSE(g.JoinEdges(3, 7, 7, 3, &fr, &md, &to));
  EXPECT_EQ(md, -1);
  EXPECT_FALSE(g.JoinEdges(1, 2, 3, 4, &fr, &md, &to));
  // Straight ahead from a neighbour through a hexagon is the slot opposite it.
  const TileNode& n = g.m_nodes[300];
  for (int e = 0; e < 6; e++) {
    EXPECT_EQ(g.GetOppositeNeighbour(n.neighbours[e], 300), n.neighbours[(e + 3) % 6]);
  }
  // Swapping the two tiles must flip the answer, so exactly one direction of an edge counts as
  // counter-clockwise.
  EXPECT_NE(g.IsCounterClockwise(300, n.neighbours[0]), g.IsCounterClockwise(n.neighbours[0], 300));
  Vec3 mid = g.GetEdgeMidpoint(300, 0);
  EXPECT_NEAR((mid - (n.pos + g.m_nodes[n.neighbours[0]].pos) * 0.5f).Length(), 0.0f, 1e-6f);
  // Turned along a line, a tile keeps its normal and place.
  Matrix44 before = g.m_trfs[300];
  // Slots 1 and 4 are opposite each other on a hexagon, so the line runs straight through tile
  // 300.
  g.AlignTile(n.neighbours[1], 300, n.neighbours[4]);
  Matrix44 after = g.m_trfs[300];
  EXPECT_NEAR((after.GetZAxis() - before.GetZAxis()).Length(), 0.0f, 1e-6f);
  EXPECT_NEAR((after.GetTranslation() - before.GetTranslation()).Length(), 0.0f, 1e-7f);
  Vec3 line = g.m_trfs[n.neighbours[4]].GetTranslation() - g.m_trfs[n.neighbours[1]].GetTranslation();
  // The x axis stays in the tile's own plane while the line joins two other centres, so they need
  // not match exactly; 0.99 allows about 8 degrees between them.
  EXPECT_GT(Dot(after.GetXAxis(), Normalize(line)), 0.99f);
}

TEST_F(GlobeGrid, OutOfRangeTilesAreReportedAndNotUsed) {
  auto w = TestWorldMake();
  ASSERT_TRUE(WorldLoad(*w, *grid, std::vector<int>(642, 1), "range"));
  Globe& g = w->globe;
  LogCapture log;
  // The first number below the valid range and the first above it, on a grid of 642 tiles.
  for (int t : {-1, 642}) {
    Vec3 p = g.GetTilePos(t);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.Length(), 0.0f);
    EXPECT_EQ(g.AddFoundation(t), -1);
    EXPECT_EQ(g.RaiseTile(t, 1), -1);
    EXPECT_EQ(w->buildings.Add("foundationsingle", t, 0), -1);
    EXPECT_EQ(g.GetEdgeMidpoint(t, 0).Length(), 0.0f);
  }
  EXPECT_EQ(g.GetEdgeMidpoint(5, 5).Length(), 0.0f);  // a pentagon's missing edge
  // More than a whole turn backwards on a hexagon: the result is -1, not a wrapped slot.
  EXPECT_EQ(g.GetRotatedNeighbour(300, g.m_nodes[300].neighbours[0], -7), -1);
  EXPECT_EQ(w->buildings.m_cnt, 0);
  EXPECT_FALSE(log.asserts.empty());
  // The capture collects the text of failed assertions and the test runs on, so the range check
  // can be recognised by its condition.
  EXPECT_NE(std::find(log.asserts.begin(), log.asserts.end(), "i >= 0"), log.asserts.end());
}

TEST(GlobeAttrib, FormatJoinsNamesAndCuts) {
  char buf[64];
  // The return value is the length without the terminator: 5 + 1 + 5 + 1 + 8 = 20.
  EXPECT_EQ(Globe::FormatAttrib(0x1 | 0x200 | 0x8000, buf, sizeof buf), 20);
  EXPECT_STREQ(buf, "coast|rails|junction");
  // A buffer of 6 holds five characters and the terminator, so the text ends after "coast"; with 8
  // it is cut inside the next name, giving "coast|r".
  EXPECT_EQ(Globe::FormatAttrib(0x1 | 0x200 | 0x8000, buf, 6), 5);
  EXPECT_STREQ(buf, "coast");
  EXPECT_EQ(Globe::FormatAttrib(0x1 | 0x200, buf, 8), 7);
  EXPECT_STREQ(buf, "coast|r");
  EXPECT_EQ(Globe::FormatAttrib(0, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  // Bit 40 has no name and is left out without a separator, so the text is just the 11 letters of
  // the known bit.
  EXPECT_EQ(Globe::FormatAttrib(1ull << 40 | TA_LAUNCHTOWER, buf, sizeof buf), 11);
  EXPECT_STREQ(buf, "launchtower");
}

// ---------------------------------------------------------------------------------------------
// Saved record

namespace {
// A globe of 60 tiles in continents of 10, 20 and 30, made in memory.
void Globe60Fill(Globe& g) {
  g.m_sz = 60;
  g.m_hexw = 0.1f;
  // The trailing parentheses zero the arrays, so fields not set below are still written with known
  // values.
  g.m_nodes = new TileNode[60]();
  g.m_trfs = new Matrix44[60]();
  g.m_heights = new float[60]();
  g.m_numcontinents = 3;
  const int sizes[3] = {10, 20, 30};
  int first = 0;
  for (int c = 0; c < 3; c++) {
    g.m_contsizes[c] = sizes[c];
    g.m_continents[c] = new int32_t[sizes[c]];
    for (int i = 0; i < sizes[c]; i++) {
      // Continents take consecutive tiles: 0 to 9, 10 to 29 and 30 to 59. Each list is therefore
      // in rising order, and node.continent agrees with the list holding the tile.
      int t = first + i;
      g.m_continents[c][i] = t;
      TileNode& n = g.m_nodes[t];
      n.nr = t;
      n.cardinality = 6;
      n.continent = (uint8_t)c;
      // Each tile names the six after it, wrapping at 60: tile 58 gets 59, 0, 1, 2, 3, 4.
      for (int k = 0; k < 6; k++) n.neighbours[k] = (t + 1 + k) % 60;
      g.m_trfs[t].MakeIdentity();
      g.m_heights[t] = 1.0f + t;
    }
    first += sizes[c];
  }
}
}  // namespace

// The record's layout: a globe of 60 tiles in three continents, written (it is no grid a
// load accepts: its tiles name neighbours that do not name them back).
TEST(GlobeRecord, WritesItsExactLength) {
  auto w = TestWorldMake();
  Globe60Fill(w->globe);
  std::vector<uint8_t> rec = RecordBytes([&](FileHandle f) { w->globe.Serialize(f, true); });
  // 16 bytes of header, 4 for each of the three continent sizes, 156 per tile (an 88-byte node,
  // then its frame and height) and 4 per tile in the continent lists: 9628 in all.
  EXPECT_EQ(rec.size(), 16 + 12 + 156 * 60 + 240u);
  LogCapture log;
  auto [back, got] = RecordRead(TestWorldMake(), rec, [](TestWorld& r, FileHandle f) {
    return r.globe.Serialize(f, false);
  });
  EXPECT_EQ(got, 0u);
  // Tile 0 names tile 1, but tile 1 names 2 to 7, so reading stops at the very first node.
  EXPECT_TRUE(log.Saw("globe record: m_nodes[0]"));
}

TEST_F(GlobeGrid, LoadedGridRoundTrips) {
  auto w = TestWorldMake();
  ASSERT_TRUE(WorldLoad(*w, *grid, RollingHeights(*grid), "globe_rec"));
  // Set by hand so that the comparison after reading has a known value to look for.
  w->globe.m_radius = 0.5f;
  std::vector<uint8_t> rec = RecordBytes([&](FileHandle f) { w->globe.Serialize(f, true); });
  EXPECT_EQ(rec.size(), 16 + 4 * (size_t)w->globe.m_numcontinents + (156 + 4) * 642u);
  auto [back, got] = RecordRead(TestWorldMake(), rec, [](TestWorld& r, FileHandle f) {
    return r.globe.Serialize(f, false);
  });
  EXPECT_EQ(got, rec.size());
  EXPECT_EQ(back->globe.m_radius, 0.5f);
  EXPECT_EQ(back->items.m_cnt, 0);  // the markers come with the saved items
  // Writing the copy again and comparing bytes covers every saved field at once, without listing
  // them here.
  EXPECT_EQ(RecordBytes([&](FileHandle f) { back->globe.Serialize(f, true); }), rec);
}

TEST(GlobeRecord, RefusesCorruptionAndStaysEmpty) {
  auto w = RollingWorldMake("globe_bad");
  ASSERT_TRUE(w);
  const Globe& g = w->globe;
  std::vector<uint8_t> rec = RecordBytes([&](FileHandle f) { w->globe.Serialize(f, true); });
  auto edit = [&](const std::function<void(std::vector<uint8_t>&)>& f) { return BytesEdit(rec, f); };
  // Overwrites four bytes at a byte offset; memcpy is used because the buffer promises no type
  // there. An integer 0 also reads as the float 0, which the width case uses.
  auto i32 = [](std::vector<uint8_t>& b, size_t at, int32_t v) { memcpy(b.data() + at, &v, 4); };
  const int nc = g.m_numcontinents, sz = g.m_sz;
  const size_t nodes = 16 + 4 * (size_t)nc;
  // Offset of a field inside node t. The cases use 16 for the tile number, 38 for the cardinality,
  // 39 for the continent and 40 onwards for the neighbours, 4 bytes each, so 40 + 8 is slot 2 and
  // 60 is slot 5.
  auto node = [&](int t, size_t field) { return nodes + 88 * (size_t)t + field; };
  // The continent lists follow all the per-tile data, 156 bytes for each tile.
  const size_t lists = nodes + 156 * (size_t)sz;
  // Some cases change two numbers so that only the rule under test is broken. With 600000 tiles
  // the first size grows by the same amount, and the emptied continent's tiles move to the next
  // one, so the sizes still add up.
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"251 continents", edit([&](auto& b) { i32(b, 12, 251); })},
      {"no continent", edit([&](auto& b) { i32(b, 12, 0); })},
      {"no tiles", edit([&](auto& b) { i32(b, 0, 0); })},
      {"negative tiles", edit([&](auto& b) { i32(b, 0, -sz); })},
      {"more tiles than the file holds",
       edit([&](auto& b) { i32(b, 0, 600000); i32(b, 16, 600000 - sz + g.m_contsizes[0]); })},
      {"tile width 0", edit([&](auto& b) { i32(b, 8, 0); })},
      {"an empty continent", edit([&](auto& b) { i32(b, 16, 0); i32(b, 20, g.m_contsizes[0] + g.m_contsizes[1]); })},
      {"sizes short of the tiles", edit([&](auto& b) { i32(b, 16, g.m_contsizes[0] - 1); })},
      {"a neighbour off the grid", edit([&](auto& b) { i32(b, node(17, 40 + 8), sz); })},
      {"a neighbour -1 on a hexagon", edit([&](auto& b) { i32(b, node(17, 60), -1); })},
      {"cardinality 7", edit([&](auto& b) { b[node(18, 38)] = 7; })},
      {"a tile out of place", edit([&](auto& b) { i32(b, node(19, 16), 20); })},
      {"a tile in no continent", edit([&](auto& b) { b[node(19, 39)] = (uint8_t)nc; })},
      {"a list with a tile off the grid", edit([&](auto& b) { i32(b, lists, sz); })},
      {"a list with another's tile", edit([&](auto& b) { i32(b, lists, g.m_continents[1][0]); })},
      {"cut mid-record", std::vector<uint8_t>(rec.begin(), rec.end() - 1)},
      {"cut in the nodes", std::vector<uint8_t>(rec.begin(), rec.begin() + 1000)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    LogCapture log;
    auto [r, n] = RecordRead(TestWorldMake(), bytes, [](TestWorld& x, FileHandle f) {
      return x.globe.Serialize(f, false);
    });
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(IsEmpty(r->globe));
    EXPECT_TRUE(log.Saw("globe record"));
  }
  // Items and buildings come before the globe in a saved world: their tiles are checked here.
  auto r = TestWorldMake();
  // Tiles are numbered from 0, so sz is the first one off the grid. The globe record itself is
  // intact here, and the item already in the world is what makes the read fail.
  r->items.Add("buoy", sz, 0);
  LogCapture log;
  MemFile m;
  m.Set(rec);
  EXPECT_EQ(r->globe.Serialize(m.Handle(), false), 0u);
  EXPECT_TRUE(log.Saw("an item stands off the grid"));
  EXPECT_TRUE(IsEmpty(r->globe));
}

// ---------------------------------------------------------------------------------------------
// Worlds from the planet-mesh builder

namespace {
// One world to build. The dump is a function pointer and not a finished dump, so the table costs
// little at start-up and a grid is made inside the test that needs it.
struct BuiltCase {
  const char* name;
  PlanetDump (*dump)();
  TerraformWorld use;
};
// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
const BuiltCase builtCases[] = {
    {"grid2", [] { return GridDump(2); }, TerraformPlanetWorld(3, 0, 5, 1, 2)},
    {"grid4", [] { return GridDump(4); }, TerraformPlanetWorld(3, 0, 11, 1, 2)},
    {"grid4moon", [] { return GridDump(4); }, TerraformMoonWorld(TerraformPlanetWorld(3, 0, 11, 1, 2))},
    {"sandb", [] { return ShippedDump(4); }, TerraformSandboxWorld()},
    {"planet7", [] { return ShippedDump(7); }, TerraformPlanetWorld(5, 0, 7, 1, 2)},
};
}  // namespace

class GlobeBuilt : public testing::TestWithParam<BuiltCase> {};

TEST_P(GlobeBuilt, LoadsASoundGrid) {
  const BuiltCase& c = GetParam();
  PlanetDump dump = c.dump();
  auto w = TestWorldMake();
  ASSERT_TRUE(BuiltWorldLoad(*w, dump, c.use, c.name));
  EXPECT_EQ(w->globe.m_sz, dump.numtiles);
  GridExpectSound(w->globe);
  // Every sea carries its buoy and every landmass its summit marker.
  int markers = std::min(w->globe.m_numcontinents, MAXITEMS);
  EXPECT_EQ(w->items.m_cnt, markers);
  for (int t = 0; t < w->globe.m_sz; t++) {
    ASSERT_FLOAT_EQ(w->globe.m_heights[t], w->globe.m_nodes[t].pos.Length());
  }
}

// A new game's planet with its whole cover: every component's record, written in the saved
// world's order, reads back into a fresh world and writes the same bytes again.
TEST_P(GlobeBuilt, WholeCoverRoundTripsInTheSavedOrder) {
  const BuiltCase& c = GetParam();
  auto w = TestWorldMake();
  ASSERT_TRUE(BuiltWorldLoad(*w, c.dump(), c.use, c.name));
  if (c.use.moon) {
    CoverLayRocks(w->parts, c.use.variant);
  } else {
    ASSERT_TRUE(CoverLayPlanet(w->parts, c.use.variant));
  }
  // Puts a building into the record, so that the buildings part is not empty. Without a city tile
  // 20 is used, which is a hexagon because the pentagons end at 11.
  w->globe.AddFoundation(w->cities.m_cnt > 0 ? w->cities.m_loc[0] : 20);
  // One function both writes and reads, so the two orders cannot drift apart. Each component
  // continues where the one before it stopped, and the globe follows buildings and items because
  // reading it checks the tiles they stand on.
  auto all = [](TestWorld& x, FileHandle f, bool writing) {
    size_t n = x.buildings.Serialize(f, writing);
    n += x.items.Serialize(f, writing);
    n += x.globe.Serialize(f, writing);
    n += x.rocks.Serialize(f, writing);
    n += x.cities.Serialize(f, writing);
    n += x.trees.Serialize(f, writing);
    n += x.minerals.Serialize(f, writing);
    return n;
  };
  std::vector<uint8_t> rec = RecordBytes([&](FileHandle f) { all(*w, f, true); });
  auto [back, got] = RecordRead(TestWorldMake(), rec, [&](TestWorld& r, FileHandle f) {
    return all(r, f, false);
  });
  // The sum of bytes read must equal the record's length, so a component that refuses its part or
  // stops early shows up here.
  EXPECT_EQ(got, rec.size());
  EXPECT_EQ(back->globe.m_sz, w->globe.m_sz);
  EXPECT_EQ(back->cities.m_cnt, w->cities.m_cnt);
  EXPECT_EQ(back->rocks.Total(), w->rocks.Total());
  EXPECT_EQ(RecordBytes([&](FileHandle f) { all(*back, f, true); }), rec);
}

INSTANTIATE_TEST_SUITE_P(Worlds, GlobeBuilt, testing::ValuesIn(builtCases),
                         [](const testing::TestParamInfo<BuiltCase>& i) { return i.param.name; });

// The tutorial's world: raising, clearing and the neighbourhood queries on a generated grid.
TEST(GlobeBuiltTutorial, RaisingClearingAndQueries) {
  auto w = TestWorldMake();
  ASSERT_TRUE(BuiltWorldLoad(*w, ShippedDump(4), TerraformSandboxWorld(), "tutorial"));
  ASSERT_TRUE(CoverLayPlanet(w->parts, 1));
  Globe& g = w->globe;
  // Picks tiles that can take a foundation and carry trees, so that both the clearing and the
  // raising below have something to act on.
  std::vector<int> land = TilesWhere(g, [&](const TileNode& n) {
    return (n.attrib & TA_BUILDABLE) && !(n.attrib & TA_URBAN) && w->trees.CountOnTile(n.nr, -1) > 0;
  });
  ASSERT_FALSE(land.empty());
  int t = land[0], h = g.m_nodes[t].height;
  // Clearing fells the trees into stumps and takes the rocks.
  int trees = w->trees.CountOnTile(t, -1);
  EXPECT_EQ(w->trees.ClearTile(t), trees);
  w->rocks.ClearTile(t);
  EXPECT_FALSE(g.m_nodes[t].attrib & (TA_WOODY | TA_ROCKY));
  // The felled trees remain as stumps, which CountAll includes, so its count cannot fall below the
  // number of trees felled.
  EXPECT_GE(w->trees.CountAll(t), trees);
  // Foundations: +1, +2, +3, then refused.
  for (int i = 1; i <= 3; i++) {
    EXPECT_GE(g.AddFoundation(t), 0);
    EXPECT_EQ(g.m_nodes[t].height, h + i);
  }
  EXPECT_EQ(g.AddFoundation(t), -1);
  EXPECT_EQ(g.m_nodes[t].height, h + 3);
  EXPECT_NEAR(g.m_heights[t], g.m_nodes[t].pos.Length(), 1e-6f);
  // Straight on through a hexagon, and the edge both ways.
  const TileNode& n = g.m_nodes[t];
  // Six slots can be walked without asking for the cardinality, because t is buildable and a
  // pentagon never is.
  for (int e = 0; e < 6; e++) {
    EXPECT_EQ(g.GetOppositeNeighbour(n.neighbours[e], t), n.neighbours[(e + 3) % 6]);
    int fr, md, to;
    EXPECT_TRUE(g.JoinEdges(n.neighbours[e], t, t, n.neighbours[(e + 3) % 6], &fr, &md, &to));
    EXPECT_EQ(md, t);
  }
  // Cities never stand on pentagons, flat sea level or track.
  for (int i = 0; i < w->cities.m_cnt; i++) {
    const TileNode& c = g.m_nodes[w->cities.m_loc[i]];
    EXPECT_EQ(c.cardinality, 6);
    EXPECT_GE(c.height, 1);
  }
  int counts[8], landmasses = 0;
  for (int c = 0; c < g.m_numcontinents; c++) landmasses += g.CountContinent(c, counts);
  EXPECT_GT(landmasses, 0);
}

// The sorted neighbour slots are saved and the tutorial names tiles by their slots: the order
// of every shipped grid is pinned. It depends on the stored tile centres only.
TEST(GlobeBuiltPinned, NeighbourOrderOfEveryShippedGrid) {
  // A grid's number, the world laid on it and the expected checksum of its neighbour order. One
  // world per grid is enough, since terrain has no influence on that order.
  struct Pin {
    int dump;
    TerraformWorld use;
    uint64_t checksum;
  };
  const Pin pins[] = {
      {2, TerraformPlanetWorld(0, 0, 0, 1, 2), 14670991547621261511ull},
      {3, TerraformPlanetWorld(1, 0, 0, 1, 2), 12853258040290376703ull},
      {4, TerraformSandboxWorld(), 17604828282641522363ull},
      {5, TerraformPlanetWorld(3, 0, 0, 1, 2), 15016823307341468255ull},
      {6, TerraformPlanetWorld(4, 0, 0, 1, 2), 9911517495809434823ull},
      {7, TerraformPlanetWorld(5, 0, 0, 1, 2), 14256397199288213287ull},
  };
  for (const Pin& p : pins) {
    auto w = TestWorldMake();
    ASSERT_TRUE(BuiltWorldLoad(*w, ShippedDump(p.dump), p.use, "pinned"));
    EXPECT_EQ(NeighbourChecksum(w->globe), p.checksum) << "planet" << p.dump;
  }
}

// ---------------------------------------------------------------------------------------------
// Every world the menu can make stays within the fixed capacities once its cover is laid.

#include "planet/patches.h"

namespace {
// The spaceport search's test of a tile near the equator: below sea level, and a straight
// line of sea through it between two hexagons, with the tiles beyond them at sea level too.
bool SpaceportFits(const Globe& g, int t) {
  const TileNode& n = g.m_nodes[t];
  if (n.height >= 1 || fabsf(n.pos.y) >= 1.3f * g.m_hexw) return false;
  // Slots 0 and 3 are opposite each other on a hexagon, so they form the line through t. On a
  // pentagon they would not, which is why the caller starts at tile 12.
  int a = n.neighbours[3], b = n.neighbours[0];
  if (!g.IsCounterClockwise(a, b)) std::swap(a, b);
  for (int side : {a, b}) {
    int beyond = g.GetOppositeNeighbour(t, side);
    // The order of these tests matters: beyond is known not to be negative before it is used as an
    // index.
    if (g.m_nodes[side].cardinality != 6 || g.m_nodes[side].height > 0 || beyond < 0 ||
        g.m_nodes[beyond].height > 0) {
      return false;
    }
  }
  return true;
}

bool SpaceportCandidateExists(const Globe& g) {
  for (int t = 12; t < g.m_sz; t++) {
    if (SpaceportFits(g, t)) return true;
  }
  return false;
}

// Names a shipped grid and whether a moon is made from it; the test derives the world's size from
// the grid's number.
struct LimitCase {
  int dump;
  bool moon;
};
}  // namespace

class GlobeWorldLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(GlobeWorldLimits, EveryVariantFitsTheTables) {
  const LimitCase c = GetParam();
  const PlanetDump dump = ShippedDump(c.dump);
  ASSERT_GT(dump.numtiles, 0);
  const int size = c.dump - 2;
  // Scratch space of one byte per tile, overwritten by each patch search in turn, so only the
  // counts they return are kept. Because a tile's patch number has to fit in a byte, the counts
  // are held below 255.
  std::vector<uint8_t> map(dump.numtiles);
  int32_t sizes[250];
  int most[4] = {};  // continents, patches, trees of a type, rocks of a type
  for (int variant = 0; variant < c_terraformVariants; variant++) {
    SCOPED_TRACE(variant);
    // A moon is derived from a planet one size larger and one variant earlier, with wrapping:
    // variant 0 starts from (0 + 23) % 24 = 23, and variant 5 from 4. The ASSERT below confirms
    // that the moon comes out with the variant wanted.
    TerraformWorld planet = TerraformPlanetWorld(c.moon ? size + 1 : size, 0, c.moon ? (variant + 23) % 24 : variant, 1, 2);
    TerraformWorld use = c.moon ? TerraformMoonWorld(planet) : planet;
    ASSERT_EQ(use.variant, variant);
    auto w = TestWorldMake();
    ASSERT_TRUE(BuiltWorldLoad(*w, dump, use, "limits"));  // at most 250 continents
    most[0] = std::max(most[0], w->globe.m_numcontinents);
    std::vector<int> patches;
    if (c.moon) {
      CoverLayRocks(w->parts, variant);
    } else {
      ASSERT_TRUE(CoverLayPlanet(w->parts, variant)) << "a deposit or city loop never ends";
      for (int type = TREE_PINE; type <= TREE_APPLE; type++) {
        patches.push_back(w->trees.FindPatches(type, map.data(), sizes, 250));
        most[2] = std::max(most[2], w->trees.m_count[type]);
      }
      for (int k = 0; k < NUMMINERALS; k++) {
        patches.push_back(w->minerals.FindPatches(k, map.data(), sizes, 250));
        EXPECT_LT(w->minerals.m_counts[k], MAXDEPOSITS);
      }
      patches.push_back(w->cities.FindRegions(map.data(), sizes, 250));
    }
    patches.push_back(w->rocks.FindPatches(map.data(), sizes, 250));
    for (int p : patches) {
      EXPECT_LT(p, 255);
      most[1] = std::max(most[1], p);
    }
    for (int t = 0; t < NUMROCKTYPES; t++) most[3] = std::max(most[3], w->rocks.m_counts[t]);
    EXPECT_TRUE(SpaceportCandidateExists(w->globe));
  }
  // The maxima are gathered over all variants and compared once, after the loop, so one number
  // shows how close the fullest world comes to the limit.
  EXPECT_LE(most[2], 2048);
  EXPECT_LE(most[3], 512);
  // Properties go into googletest's report file, where the remaining room can be read even when
  // the test passes.
  RecordProperty("most_continents", most[0]);
  RecordProperty("most_patches", most[1]);
  RecordProperty("most_trees_of_a_type", most[2]);
  RecordProperty("most_rocks_of_a_type", most[3]);
}

// Sizes 3 to 5 as planets and 2 to 4 as moons, since a size is the grid's number minus 2.
INSTANTIATE_TEST_SUITE_P(MenuWorlds, GlobeWorldLimits,
                         testing::Values(LimitCase{5, false}, LimitCase{6, false},
                                         LimitCase{7, false}, LimitCase{4, true},
                                         LimitCase{5, true}, LimitCase{6, true}),
                         [](const testing::TestParamInfo<LimitCase>& i) {
                           // The moon prefix keeps names distinct for grids 5 and 6, which occur
                           // both as a planet and as a moon.
                           return std::string(i.param.moon ? "moon" : "planet") +
                                  std::to_string(i.param.dump);
                         });
