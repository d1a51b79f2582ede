/*
 * Checks how mineral deposits are generated on a rolling world, removed, grouped into patches and
 * saved. For each kind the class keeps a count, a byte map with one entry per tile and a packed
 * list of transforms, and the tests compare these with one another. The map and the transforms are
 * allocated separately, so either can be null, and callers must expect that.
 */
#include <gtest/gtest.h>

#include "planet/patches.h"
#include "planet_fixture.h"
#include "tests/engine/log_capture.h"

TEST(Minerals, GenerateLaysDepositsOnLandWithTheirTransforms) {
  auto w = RollingWorldMake("min_gen");
  int n = w->minerals.Generate(MINERAL_COAL, 3, 0.2f);
  ASSERT_GT(n, 0);
  EXPECT_EQ(n, w->minerals.m_counts[MINERAL_COAL]);
  float s = 0.5f * w->globe.m_hexw;
  // Transforms are packed in ascending tile order without gaps, so k moves on only at tiles that
  // hold a deposit and must end equal to the count.
  int k = 0;
  for (int t = 0; t < w->globe.m_sz; t++) {
    if (!w->minerals.m_deposits[MINERAL_COAL][t]) continue;
    EXPECT_TRUE(TerrainIsLand(w->globe.m_nodes[t].terrain));
    Matrix44 want = w->globe.m_trfs[t] * Matrix44::MakeScale({s, s, s});
    // The comparison is bit for bit, so the expected matrix has to be built with the same factors
    // in the same order as the generated one.
    EXPECT_EQ(memcmp(&want, &w->minerals.m_trfs[MINERAL_COAL][k++], sizeof want), 0);
  }
  EXPECT_EQ(k, n);
  // A threshold above the noise's range lays nothing.
  EXPECT_EQ(w->minerals.Generate(MINERAL_IRON, 3, 2.0f), 0);
  // A generation that lays nothing still leaves a map of zeros, but no transforms.
  EXPECT_EQ(w->minerals.m_trfs[MINERAL_IRON], nullptr);
  ASSERT_NE(w->minerals.m_deposits[MINERAL_IRON], nullptr);
  for (int t = 0; t < w->globe.m_sz; t++) EXPECT_EQ(w->minerals.m_deposits[MINERAL_IRON][t], 0);
  // A kind never generated has no map and reads as none.
  EXPECT_EQ(w->minerals.HasDeposit(5, MINERAL_GRAIN), 0);
  EXPECT_FALSE(w->minerals.RemoveDeposit(5, MINERAL_GRAIN));
}

TEST(Minerals, RemoveDepositOnce) {
  auto w = RollingWorldMake("min_rm");
  int n = w->minerals.Generate(MINERAL_COPPER, 8, 0.2f);
  int t = 0;
  while (!w->minerals.HasDeposit(t, MINERAL_COPPER)) t++;
  // The attribute bit is computed from the deposits, so this must run before the removal.
  // RemoveDeposit does not update it, which is why the bit is still set at the end.
  w->globe.ComputeAttrib(false, false, true);
  EXPECT_TRUE(w->globe.m_nodes[t].attrib & TA_COPPDEPOSIT);
  EXPECT_TRUE(w->minerals.RemoveDeposit(t, MINERAL_COPPER));
  EXPECT_FALSE(w->minerals.RemoveDeposit(t, MINERAL_COPPER));
  EXPECT_EQ(w->minerals.m_counts[MINERAL_COPPER], n - 1);
  EXPECT_TRUE(w->globe.m_nodes[t].attrib & TA_COPPDEPOSIT);  // nothing reads it any more
}

TEST(Minerals, PatchesEndWhenEveryDepositIsNumbered) {
  auto w = RollingWorldMake("min_patch");
  int n = w->minerals.Generate(MINERAL_GRAIN, 2, 0.1f);
  std::vector<uint8_t> map(w->globe.m_sz);
  int32_t sizes[250];
  int p = w->minerals.FindPatches(MINERAL_GRAIN, map.data(), sizes, 250);
  int total = 0;
  for (int i = 0; i < p; i++) total += sizes[i];
  // The patch sizes must add up to the deposit count: a deposit left out or counted in two patches
  // would change the sum.
  EXPECT_EQ(total, n);
  EXPECT_EQ(w->minerals.FindPatches(MINERAL_COAL, map.data(), sizes, 250), 0);
}

TEST(Minerals, RecordRoundTripsAndRefusesCorruption) {
  auto w = RollingWorldMake("min_rec");
  w->minerals.Generate(MINERAL_COAL, 4, 0.2f);
  w->minerals.Generate(MINERAL_GRAIN, 4, 0.25f);
  w->minerals.Generate(MINERAL_IRON, 4, 2.0f);
  const int coal = w->minerals.m_counts[0], grain = w->minerals.m_counts[3];
  ASSERT_GT(coal, 0);
  ASSERT_GT(grain, 0);
  std::vector<uint8_t> rec = RecordBytes([&](FileHandle f) { w->minerals.Serialize(f, true); });
  // Four 4-byte counts make the 16; each kind with deposits then adds a 642-byte map and 64 bytes
  // per transform. Iron has none and adds only its count, so its map comes back null although
  // Generate had allocated one.
  EXPECT_EQ(rec.size(), 16 + 2 * 642 + 64 * (size_t)(coal + grain));
  auto reread = [](const std::vector<uint8_t>& bytes) {
    return RecordRead(RollingWorldMake("min_rec2"), bytes, [](TestWorld& r, FileHandle f) { return r.minerals.Serialize(f, false); });
  };
  auto [back, got] = reread(rec);
  EXPECT_EQ(got, rec.size());
  EXPECT_EQ(back->minerals.m_deposits[MINERAL_IRON], nullptr);  // a kind without deposits
  EXPECT_EQ(RecordBytes([&](FileHandle f) { back->minerals.Serialize(f, true); }), rec);

  auto edit = [&](const std::function<void(std::vector<uint8_t>&)>& f) { return BytesEdit(rec, f); };
  int firstCoal = 0;
  while (!w->minerals.m_deposits[0][firstCoal]) firstCoal++;
  // Counts are little-endian, so bytes 00 04 make 1024, more than the 642 tiles. Bytes 8 to 11 are
  // the third count. The coal map starts at byte 16, and clearing one deposit there leaves the
  // count one too high.
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"1024 deposits", edit([](auto& b) { b[0] = 0x00; b[1] = 0x04; })},
      {"-1 deposits", edit([](auto& b) { b[8] = b[9] = b[10] = b[11] = 0xff; })},
      {"a deposit byte of 2", edit([&](auto& b) { b[16 + firstCoal] = 2; })},
      {"count not matching the map", edit([&](auto& b) { b[16 + firstCoal] = 0; })},
      {"cut mid-record", std::vector<uint8_t>(rec.begin(), rec.end() - 3)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    LogCapture log;
    auto [r, n] = reread(bytes);
    EXPECT_EQ(n, 0u);
    // A refusal empties all kinds, not just the one whose data was bad.
    for (int k = 0; k < NUMMINERALS; k++) {
      EXPECT_EQ(r->minerals.m_counts[k], 0);
      EXPECT_EQ(r->minerals.m_deposits[k], nullptr);
    }
    EXPECT_TRUE(log.Saw("minerals record"));
  }
}
