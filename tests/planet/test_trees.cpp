/*
 * Checks tree generation, felling, the search for connected forests and the saved record. Trees
 * are kept as one density map for each type plus a world total in m_count, and the two must agree
 * after an operation. The maps exist only once Generate has run or a record has been read, so the
 * tests that place trees by hand call Generate first and then overwrite its result through
 * TreesSet.
 */
#include <gtest/gtest.h>

#include "planet/patches.h"
#include "planet_fixture.h"
#include "tests/engine/log_capture.h"

namespace {
// Sets a density and keeps the world total in step. The total must change first, since it needs
// the old density: going from 2 trees to 0 adds -2. The type's map must already exist.
void TreesSet(Trees& trees, int tile, int type, int n) {
  trees.m_count[type] += n - trees.m_density[type][tile];
  trees.m_density[type][tile] = n;
}
}  // namespace

TEST(Trees, GenerateGrowsBoundedForestsOnLandOnly) {
  auto w = RollingWorldMake("trees_gen");
  ASSERT_TRUE(w);
  w->trees.Generate(3);
  const Globe& g = w->globe;
  int64_t sums[NUMTREETYPES] = {};
  int maxOnTile = 0;
  for (int t = 0; t < g.m_sz; t++) {
    for (int type = 0; type < NUMTREETYPES; type++) {
      int d = w->trees.m_density[type][t];
      sums[type] += d;
      if (type == TREE_STUMP || type == TREE_SEEDLING || !TerrainIsLand(g.m_nodes[t].terrain)) {
        EXPECT_EQ(d, 0);
      }
      EXPECT_GE(d, 0);
      // This is the largest density of a single type on a tile, not the sum over the types.
      maxOnTile = std::max(maxOnTile, d);
    }
    EXPECT_EQ(w->trees.m_grove[t], 0);
    EXPECT_EQ(w->trees.m_ages[t], 0);
  }
  for (int type = 0; type < NUMTREETYPES; type++) EXPECT_EQ(sums[type], w->trees.m_count[type]);
  EXPECT_GT(w->trees.m_count[TREE_PINE] + w->trees.m_count[TREE_MAPLE], 0);
  EXPECT_LE(maxOnTile, 13);
  // One seed, one forest.
  auto w2 = RollingWorldMake("trees_gen2");
  w2->trees.Generate(3);
  for (int type = 0; type < NUMTREETYPES; type++) {
    // Densities are 4 bytes a tile, so this compares the whole map of a type.
    EXPECT_EQ(memcmp(w->trees.m_density[type], w2->trees.m_density[type], 4 * g.m_sz), 0);
  }
}

TEST(Trees, ClearTileFellsEveryTreeIntoAStump) {
  auto w = RollingWorldMake("trees_clear");
  w->trees.Generate(1);
  int t = TilesWhere(w->globe, [](const TileNode& n) { return TerrainIsLand(n.terrain); })[0];
  // Emptying the tile first makes the numbers below exact, whatever Generate planted there.
  for (int type = 0; type < NUMTREETYPES; type++) TreesSet(w->trees, t, type, 0);
  TreesSet(w->trees, t, TREE_PINE, 3);
  TreesSet(w->trees, t, TREE_MAPLE, 2);
  w->globe.ComputeAttrib(true, false, false);
  ASSERT_TRUE(w->globe.m_nodes[t].attrib & TA_WOODY);
  // Kept from before the felling, because the world totals also include the other tiles.
  int pines = w->trees.m_count[TREE_PINE], stumps = w->trees.m_count[TREE_STUMP];
  EXPECT_EQ(w->trees.CountOnTile(t, -1), 5);
  EXPECT_EQ(w->trees.ClearTile(t), 5);
  EXPECT_EQ(w->trees.m_density[TREE_STUMP][t], 5);
  EXPECT_EQ(w->trees.m_count[TREE_STUMP], stumps + 5);
  EXPECT_EQ(w->trees.m_count[TREE_PINE], pines - 3);
  EXPECT_FALSE(w->globe.m_nodes[t].attrib & TA_WOODY);
  // CountOnTile leaves stumps out even when asked for them by type, while CountAll includes them.
  EXPECT_EQ(w->trees.CountOnTile(t, -1), 0);
  EXPECT_EQ(w->trees.CountOnTile(t, TREE_STUMP), 0);
  EXPECT_EQ(w->trees.CountAll(t), 5);
  // Only stumps left: nothing to fell.
  EXPECT_EQ(w->trees.ClearTile(t), 0);
  EXPECT_EQ(w->trees.CountAll(t), 5);
}

// The moon and the tutorial plant no trees: every reader takes the missing arrays as zeros.
TEST(Trees, NullArraysReadAsNoTrees) {
  auto w = RollingWorldMake("moon");
  int land = TilesWhere(w->globe, [](const TileNode& n) { return TerrainIsLand(n.terrain); })[0];
  EXPECT_EQ(w->trees.CountOnTile(land, -1), 0);
  EXPECT_EQ(w->trees.CountOnTile(land, TREE_PINE), 0);
  EXPECT_EQ(w->trees.CountAll(land), 0);
  EXPECT_EQ(w->trees.ClearTile(land), 0);
  std::vector<uint8_t> map(w->globe.m_sz);
  EXPECT_EQ(w->trees.FindPatches(TREE_PINE, map.data(), nullptr, 0), 0);
  // Rocks must also generate without tree maps, taking the number of trees on a tile as 0.
  w->rocks.Generate(7);
  EXPECT_GT(w->rocks.Total(), 0);
  w->globe.ComputeAttrib(true, true, true);
  int counts[8];
  for (int c = 0; c < w->globe.m_numcontinents; c++) {
    if (w->globe.CountContinent(c, counts)) {
      EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[4] + counts[7], 0);
    }
  }
  // Without trees the record is just the five 4-byte type counts, with no map after them.
  EXPECT_EQ(RecordBytes([&](FileHandle f) { w->trees.Serialize(f, true); }).size(), 20u);
}

TEST(Trees, PatchesNumberConnectedForests) {
  auto w = RollingWorldMake("patches");
  w->trees.Generate(5);
  std::vector<uint8_t> map(w->globe.m_sz);
  int32_t sizes[250];
  int n = w->trees.FindPatches(TREE_PINE, map.data(), sizes, 250);
  ASSERT_GT(n, 0);
  int64_t total = 0;
  for (int p = 0; p < n; p++) total += sizes[p];
  int members = 0;
  for (int t = 0; t < w->globe.m_sz; t++) {
    bool member = w->trees.m_density[TREE_PINE][t] != 0;
    members += member;
    // A tile has a patch number exactly when it holds at least one pine.
    EXPECT_EQ(map[t] != PATCH_NONE, member);
    if (!member) continue;
    for (int e = 0; e < 6; e++) {  // neighbours that are members share the patch
      int nb = w->globe.m_nodes[t].neighbours[e];
      // A negative entry means there is no neighbour on that side, so it must be skipped before it
      // is used as an index.
      if (nb >= 0 && w->trees.m_density[TREE_PINE][nb]) {
        EXPECT_EQ(map[nb], map[t]);
      }
    }
  }
  EXPECT_EQ(total, members);
  // Patches are numbered by their lowest tile.
  int seen = -1;
  for (int t = 0; t < w->globe.m_sz; t++) {
    if (map[t] != PATCH_NONE && map[t] > seen) {
      // A number above those seen so far must be the next one: 0, 0, 1, 0, 2 passes, while 0, 2
      // fails because 1 was expected.
      EXPECT_EQ(map[t], ++seen);
    }
  }
  // With max 0 no size is written, yet the patches are counted.
  EXPECT_EQ(w->trees.FindPatches(TREE_PINE, map.data(), nullptr, 0), n);
}

// More than 255 patches do not fit the byte map: numbering stops at 254.
TEST(Trees, PatchSearchStopsAtTheLastNumber) {
  DumpGrid g3 = DumpGridLoad(3);
  auto w = TestWorldMake();
  ASSERT_TRUE(WorldLoad(*w, g3, std::vector<int>(g3.Size(), 2), "manypatches"));
  // Generate is called for its arrays only; the loop below empties them again.
  w->trees.Generate(1);
  for (int t = 0; t < g3.Size(); t++) {
    for (int type = 0; type < NUMTREETYPES; type++) TreesSet(w->trees, t, type, 0);
  }
  std::vector<bool> blocked(g3.Size());
  int islands = 0;
  for (int t = 0; t < g3.Size() && islands < 300; t++) {
    if (blocked[t]) continue;
    // A tile is planted only if no planted tile touches it, and planting blocks its neighbours.
    // Each tree is therefore a patch of one tile, and 300 trees make 300 patches.
    TreesSet(w->trees, t, TREE_APPLE, 1);
    islands++;
    for (int k = 0; k < g3.nbrCount[t]; k++) blocked[g3.nbrs[t][k]] = true;
  }
  ASSERT_EQ(islands, 300);
  std::vector<uint8_t> map(g3.Size());
  // The value -7 marks sizes that were never written.
  std::vector<int32_t> sizes(300, -7);
  LogCapture log;
  // A byte has 256 values and one of them has to be PATCH_NONE, which leaves the numbers 0 to 254.
  EXPECT_EQ(w->trees.FindPatches(TREE_APPLE, map.data(), sizes.data(), 300), 255);
  EXPECT_TRUE(log.Saw("stopped at 255 patches"));
  EXPECT_EQ(sizes[254], 1);
  // The array has room for 300 sizes, so it is the numbering and not the array that ends the
  // search.
  EXPECT_EQ(sizes[255], -7);
  int numbered = 0;
  for (uint8_t m : map) numbered += m != PATCH_NONE;
  // The 45 patches left over stay PATCH_NONE in the map.
  EXPECT_EQ(numbered, 255);
}

TEST(Trees, RecordRoundTripsAndRefusesCorruption) {
  auto w = RollingWorldMake("trees_rec");
  w->trees.Generate(2);
  // Felling one tile puts stumps in the record too, a type that Generate does not plant.
  w->trees.ClearTile(TilesWhere(w->globe, [&](const TileNode& n) {
    return w->trees.CountOnTile(n.nr, -1) > 0;
  })[0]);
  std::vector<uint8_t> rec = RecordBytes([&](FileHandle f) { w->trees.Serialize(f, true); });
  size_t sz = w->globe.m_sz, stored = 0;
  for (int t = 0; t < NUMTREETYPES; t++) stored += w->trees.m_count[t] != 0;
  // Five counts take 20 bytes, and a map is stored only for a type whose count is not 0. Two more
  // arrays follow, of 1 and 4 bytes a tile. With three types stored that is 20 bytes plus 17 for
  // each tile.
  EXPECT_EQ(rec.size(), 20 + 4 * sz * stored + sz + 4 * sz);

  auto reread = [](const std::vector<uint8_t>& bytes) {
    return RecordRead(RollingWorldMake("trees_rec2"), bytes, [](TestWorld& r, FileHandle f) { return r.trees.Serialize(f, false); });
  };
  auto [back, got] = reread(rec);
  EXPECT_EQ(got, rec.size());
  EXPECT_EQ(RecordBytes([&](FileHandle f) { back->trees.Serialize(f, true); }), rec);

  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
  };
  // Builds a record that ends after the five counts, so a nonzero count has no map behind it.
  auto counts = [](std::vector<int32_t> c) {
    std::vector<uint8_t> b(20);
    memcpy(b.data(), c.data(), 20);
    return b;
  };
  // The pair 5 and -5 sums to 0, so a check of the total alone would let it through; each count
  // has to be checked by itself.
  const Case cases[] = {
      {"count 5 with no maps", [&] { return counts({5, 0, 0, 0, 0}); }},
      {"count -5", [&] { return counts({0, -5, 0, 0, 0}); }},
      {"counts 5 and -5", [&] { return counts({5, -5, 0, 0, 0}); }},
      {"count not the sum of its map",
       [&] {
         std::vector<uint8_t> b = rec;
         int32_t c;
         memcpy(&c, b.data(), 4);
         // The first count is now one more than the sum of its map, while the length of the record
         // stays right.
         c += 1;
         memcpy(b.data(), &c, 4);
         return b;
       }},
      {"negative density",
       [&] {
         std::vector<uint8_t> b = rec;
         int32_t v = -1;
         // Byte 20 is where the first stored map begins, so this makes the density of tile 0
         // negative.
         memcpy(b.data() + 20, &v, 4);
         return b;
       }},
      {"cut mid-record", [&] { return std::vector<uint8_t>(rec.begin(), rec.end() - 100); }},
      {"cut in the counts", [&] { return std::vector<uint8_t>(rec.begin(), rec.begin() + 7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    auto [r, n] = reread(c.bytes());
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(r->trees.Total(), 0);
    // Refusal must leave no maps behind, even when some were read before the damage was found.
    for (int t = 0; t < NUMTREETYPES; t++) EXPECT_EQ(r->trees.m_density[t], nullptr);
    EXPECT_TRUE(log.Saw("trees record"));
  }
}
