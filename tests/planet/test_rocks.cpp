/*
 * Checks how rocks are spread over a globe's tiles: the table of offsets, the count and type
 * rules, and the state left by generating, removing, clearing and saving rocks. Where a test wants
 * trees it generates them before the rocks, because a tile's rocks take the offsets that follow
 * its trees. The slots in m_formations, the totals in m_counts and the matrices in m_trfs describe
 * the same rocks, so the tests check them against one another.
 */
#include <gtest/gtest.h>

#include "planet/patches.h"
#include "planet_fixture.h"
#include "tests/engine/log_capture.h"

TEST(Rocks, SlotOffsetsAreTheThinnedHaltonPoints) {
  // Row k is a Halton point in bases 2 and 3, with both coordinates doubled and lowered by 1: n =
  // 1 gives (1/2, 1/3), hence (0, -0.333333). Points outside the bounds tested below have no row.
  // n = 8 gives (-0.875, 0.777778), outside the unit circle, and n = 9 gives y = -0.925926, so row
  // 7 comes from n = 10.
  const float first[16][2] = {
      {0.0f, -0.333333f}, {-0.5f, 0.333333f},  {0.5f, -0.777778f},  {-0.75f, -0.111111f},
      {0.25f, 0.555556f}, {-0.25f, -0.555556f}, {0.75f, 0.111111f},  {-0.375f, -0.259259f},
      {0.625f, 0.407407f}, {-0.625f, -0.703704f}, {0.375f, -0.037037f}, {-0.125f, 0.62963f},
      {0.875f, -0.481481f}, {-0.9375f, 0.185185f}, {0.0625f, 0.851852f}, {-0.4375f, -0.851852f}};
  for (int k = 0; k < 16; k++) {
    EXPECT_NEAR(tileSlotOffsets[k].x, first[k][0], 1e-6f) << k;
    EXPECT_NEAR(tileSlotOffsets[k].y, first[k][1], 1e-6f) << k;
  }
  for (int k = 0; k < NUMTILESLOTS; k++) {
    const TileSlotOffset& o = tileSlotOffsets[k];
    EXPECT_LE(o.x * o.x + o.y * o.y, 1.0f + 1e-6f);
    EXPECT_LE(fabsf(o.y), 0.8660255f);
  }
  // The last row is the Halton point of n = 1383 = 10101100111b, whose bits reversed give
  // 11100110101b = 1845 over 2048.
  EXPECT_NEAR(tileSlotOffsets[1023].x, 2.0f * 1845.0f / 2048.0f - 1.0f, 1e-6f);
}

TEST(Rocks, CountAndTypeRules) {
  EXPECT_EQ(RockCountFor(1.0f, 10), 14);  // min(24 - 10, 16)
  EXPECT_EQ(RockCountFor(1.0f, 24), 0);
  // Thirty trees would leave 24 - 30 = -6 slots, and the count must stop at 0.
  EXPECT_EQ(RockCountFor(1.0f, 30), 0);
  EXPECT_EQ(RockCountFor(0.3f, 0), 0);
  EXPECT_EQ(RockCountFor(0.35f, 0), 1);
  EXPECT_EQ(RockTypeFor(3, 0), 1);
  EXPECT_EQ(RockTypeFor(3, 1), 8);
}

TEST(Rocks, GenerateFillsFirstSlotsAfterTheTrees) {
  auto w = RollingWorldMake("rocks_gen");
  w->trees.Generate(4);
  w->rocks.Generate(4);
  const Globe& g = w->globe;
  int found[NUMROCKTYPES] = {};
  for (int t = 0; t < g.m_sz; t++) {
    int n = w->rocks.CountOnTile(t, -1);
    const int8_t* slots = w->rocks.m_formations + ROCKSLOTS * t;
    for (int k = 0; k < ROCKSLOTS; k++) {
      // A tile's n rocks fill its slots from 0 upwards without a gap, and -1 marks the empty rest.
      if (k < n) {
        EXPECT_EQ(slots[k], RockTypeFor(t, k));
        found[slots[k]]++;
      } else {
        EXPECT_EQ(slots[k], -1);
      }
    }
    if (!TerrainIsLand(g.m_nodes[t].terrain)) {
      EXPECT_EQ(n, 0);
    }
    EXPECT_LE(n + w->trees.CountOnTile(t, -1), ROCKSLOTS);
  }
  for (int k = 0; k < NUMROCKTYPES; k++) EXPECT_EQ(found[k], w->rocks.m_counts[k]);
  EXPECT_GT(w->rocks.Total(), 0);
}

namespace {
Matrix44 RockFrame(const TestWorld& w, int tile, int slot) {
  float hw = w.globe.m_hexw;
  // Trees hold the first offsets of a tile. With two trees, rock 0 takes row 2, (0.5, -0.777778),
  // and stands at (0.19, -0.295556) times the tile width.
  int j = w.trees.CountOnTile(tile, -1) + slot;
  Vec3 off{0.38f * hw * tileSlotOffsets[j].x, 0.38f * hw * tileSlotOffsets[j].y, 0.0f};
  // The caller compares bytes, so the product must be formed in this order; another grouping could
  // round differently.
  return w.globe.m_trfs[tile] * Matrix44::MakeTranslation(off) *
         Matrix44::MakeScale({0.75f * hw, 0.75f * hw, 0.75f * hw});
}
}  // namespace

TEST(Rocks, TransformsStandOnTheTileSpotsAfterTheTrees) {
  auto w = RollingWorldMake("rocks_trf");
  w->trees.Generate(6);
  w->rocks.Generate(6);
  // Next matrix to read for each type: m_trfs[type] lists its rocks by tile, then by slot, which
  // is the order of this walk.
  int written[NUMROCKTYPES] = {};
  for (int t = 0; t < w->globe.m_sz; t++) {
    for (int k = 0; k < ROCKSLOTS; k++) {
      int type = w->rocks.m_formations[ROCKSLOTS * t + k];
      if (type < 0) continue;
      Matrix44 want = RockFrame(*w, t, k);
      ASSERT_EQ(memcmp(&want, &w->rocks.m_trfs[type][written[type]++], sizeof want), 0);
    }
  }
}

TEST(Rocks, RemovingTheLastRockClearsRockyAndShrinksTheTransforms) {
  auto w = RollingWorldMake("rocks_rm");
  w->rocks.Generate(8);
  w->globe.ComputeAttrib(false, true, false);
  // With two or more rocks on the tile, the first removal has to leave TA_ROCKY set and only the
  // last one may clear it.
  std::vector<int> rocky = TilesWhere(w->globe, [&](const TileNode& n) {
    return w->rocks.CountOnTile(n.nr, -1) >= 2;
  });
  ASSERT_FALSE(rocky.empty());
  int t = rocky[0];
  ASSERT_TRUE(w->globe.m_nodes[t].attrib & TA_ROCKY);
  int n = w->rocks.CountOnTile(t, -1);
  // Slots are emptied from the highest down, so k is also the number of rocks left after removing
  // slot k.
  for (int k = n - 1; k >= 0; k--) {
    int type = w->rocks.m_formations[ROCKSLOTS * t + k], before = w->rocks.m_counts[type];
    w->rocks.RemoveRock(t, k);
    EXPECT_EQ(w->rocks.m_counts[type], before - 1);
    // Zero is right only while the types on the chosen tile all differ.
    EXPECT_EQ(w->rocks.CountOnTile(t, type), 0);
    EXPECT_EQ((w->globe.m_nodes[t].attrib & TA_ROCKY) != 0, k > 0);
  }
  int total = w->rocks.Total();
  w->rocks.RemoveRock(t, 0);  // an empty slot changes nothing
  EXPECT_EQ(w->rocks.Total(), total);
}

// Clearing a tile rebuilds the transforms once and gives the arrays that removing its rocks
// one by one gives.
TEST(Rocks, ClearTileMatchesRemovingOneByOne) {
  auto a = RollingWorldMake("rocks_a");
  auto b = RollingWorldMake("rocks_b");
  for (auto* w : {a.get(), b.get()}) {
    w->trees.Generate(9);
    w->rocks.Generate(9);
    w->globe.ComputeAttrib(true, true, false);
  }
  std::vector<int> rocky = TilesWhere(a->globe, [&](const TileNode& n) {
    return a->rocks.CountOnTile(n.nr, -1) > 0;
  });
  ASSERT_GE(rocky.size(), 3u);
  // Takes tiles spread over the list: ten rocky tiles give a step of 3 and the indices 0, 3, 6 and
  // 9. The assertion above keeps the step from being 0, which would never advance.
  for (size_t i = 0; i < rocky.size(); i += rocky.size() / 3) {
    int t = rocky[i];
    int n = a->rocks.CountOnTile(t, -1);
    EXPECT_EQ(a->rocks.ClearTile(t), n);
    // Slots go in ascending order by their old numbers, so a removal must leave the rocks behind
    // it in their slots rather than move them up.
    for (int k = 0; k < n; k++) b->rocks.RemoveRock(t, k);
  }
  EXPECT_EQ(a->rocks.ClearTile(rocky[0]), 0);
  for (int type = 0; type < NUMROCKTYPES; type++) {
    // The counts must agree before the comparison below, which takes its length from one of them.
    ASSERT_EQ(a->rocks.m_counts[type], b->rocks.m_counts[type]);
    EXPECT_EQ(memcmp(a->rocks.m_trfs[type], b->rocks.m_trfs[type],
                     sizeof(Matrix44) * a->rocks.m_counts[type]), 0);
  }
  EXPECT_EQ(memcmp(a->rocks.m_formations, b->rocks.m_formations, ROCKSLOTS * a->globe.m_sz), 0);
  for (int t = 0; t < a->globe.m_sz; t++) {
    EXPECT_EQ(a->globe.m_nodes[t].attrib, b->globe.m_nodes[t].attrib);
  }
  std::vector<uint8_t> map(a->globe.m_sz);
  EXPECT_GT(a->rocks.FindPatches(map.data(), nullptr, 0), 0);
}

TEST(Rocks, RecordRoundTripsAndRefusesCorruption) {
  auto w = RollingWorldMake("rocks_rec");
  w->rocks.Generate(11);
  std::vector<uint8_t> rec = RecordBytes([&](FileHandle f) { w->rocks.Serialize(f, true); });
  // Ten 4-byte counts make 40 bytes, then come 24 one-byte slots for each tile and one 64-byte
  // matrix for each rock.
  EXPECT_EQ(rec.size(), 40 + 24 * (size_t)w->globe.m_sz + 64 * (size_t)w->rocks.Total());
  auto reread = [](const std::vector<uint8_t>& bytes) {
    return RecordRead(RollingWorldMake("rocks_rec2"), bytes, [](TestWorld& r, FileHandle f) { return r.rocks.Serialize(f, false); });
  };
  auto [back, got] = reread(rec);
  EXPECT_EQ(got, rec.size());
  EXPECT_EQ(RecordBytes([&](FileHandle f) { back->rocks.Serialize(f, true); }), rec);

  auto edit = [&](const std::function<void(std::vector<uint8_t>&)>& f) { return BytesEdit(rec, f); };
  // The slots start at byte 40, so the first occupied one lies at byte 40 + firstRock, where the
  // cases below damage it.
  int firstRock = 0;
  while (w->rocks.m_formations[firstRock] < 0) firstRock++;
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"negative count", edit([](auto& b) { int32_t v = -3; memcpy(b.data(), &v, 4); })},
      {"type 10 in a slot", edit([&](auto& b) { b[40 + firstRock] = 10; })},
      {"count not matching the slots", edit([&](auto& b) { b[40 + firstRock] = -1; })},
      {"cut mid-record", std::vector<uint8_t>(rec.begin(), rec.end() - 64)},
      {"cut in the slots", std::vector<uint8_t>(rec.begin(), rec.begin() + 100)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    LogCapture log;
    auto [r, n] = reread(bytes);
    // A refused record reports 0 bytes and leaves no partly read state: no rocks and no slot
    // array.
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(r->rocks.Total(), 0);
    EXPECT_EQ(r->rocks.m_formations, nullptr);
    EXPECT_TRUE(log.Saw("rocks record"));
  }
  // Without a globe there is nothing to hold the slots.
  auto empty = TestWorldMake();
  MemFile m;
  m.Set(rec);
  EXPECT_EQ(empty->rocks.Serialize(m.Handle(), false), 0u);
}
