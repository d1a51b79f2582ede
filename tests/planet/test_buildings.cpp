/*
 * Exercises a world's building table: how slots are handed out and freed, how buildings are found
 * by tile and name, and how the table is saved and read back. Worlds are made afresh for each
 * test, so slot numbers start at 0 and follow the order of the Add calls. The record is read into
 * a world with no topology loaded, so the upper limit on tiles is checked separately through
 * TilesWithin.
 */
#include <gtest/gtest.h>

#include "planet_fixture.h"
#include "tests/engine/log_capture.h"

TEST(Buildings, FreedSlotsAreReusedLowestFirst) {
  auto w = RollingWorldMake("bld_slots");
  Buildings& b = w->buildings;
  EXPECT_EQ(b.Add("traindepot", 20, TA_DEPOT), 0);
  EXPECT_EQ(b.Add("barrierclosed", 21, 0), 1);
  EXPECT_EQ(b.Remove(0), 20);
  EXPECT_EQ(b.Add("trainstation", 22, 0), 0);
  EXPECT_EQ(b.m_cnt, 2);
  EXPECT_EQ(memcmp(&b.m_trfs[0], &w->globe.m_trfs[22], sizeof(Matrix44)), 0);
  EXPECT_EQ(w->globe.m_nodes[20].attrib, (w->globe.m_nodes[20].attrib | TA_DEPOT | TA_URBAN));
  EXPECT_TRUE(w->globe.m_nodes[22].attrib & TA_URBAN);
  // A trailing removal drops the count over every free slot before it.
  EXPECT_EQ(b.Add("tunnel", 23, 0), 2);
  EXPECT_EQ(b.Add("tunnel", 24, 0), 3);
  // Freeing slots 1 and 2 leaves the count at 4 while slot 3 is in use. Once 3 goes the count
  // falls to 1, since slot 0 still holds the station on tile 22.
  b.Remove(1);
  b.Remove(2);
  EXPECT_EQ(b.m_cnt, 4);
  b.Remove(3);
  EXPECT_EQ(b.m_cnt, 1);
  b.Remove(0);
  EXPECT_EQ(b.m_cnt, 0);
  EXPECT_TRUE(w->globe.m_nodes[20].attrib & TA_URBAN);  // the tile keeps its bits
}

TEST(Buildings, FindCountAndRemoveAtTile) {
  auto w = RollingWorldMake("bld_find");
  Buildings& b = w->buildings;
  b.Add("city01", 30, 0);
  b.Add("foundationunit", 40, 0);
  b.Add("traindepot", 40, 0);
  b.Add("foundationsingle", 40, 0);
  b.Add("city03", 31, 0);
  b.Add("city00", 32, 0);
  EXPECT_EQ(b.Find(40, nullptr), 1);
  EXPECT_EQ(b.Find(40, "traindepot"), 2);
  EXPECT_EQ(b.Find(40, "city01"), -1);
  EXPECT_EQ(b.CountWithPrefix("city"), 3);
  b.Remove(5);
  EXPECT_EQ(b.CountWithPrefix("city"), 2);
  // Of slots 1 to 3 on tile 40 only the foundationunit survives, and it keeps its slot number.
  b.RemoveAtTile(40);
  EXPECT_EQ(b.Find(40, nullptr), 1);
  EXPECT_STREQ(b.m_name[1].text, "foundationunit");
  EXPECT_EQ(b.Find(40, "traindepot"), -1);
  EXPECT_EQ(b.Find(40, "foundationsingle"), -1);
}

TEST(Buildings, TilesOffTheGlobeAreRefused) {
  auto w = RollingWorldMake("bld_range");
  LogCapture log;
  for (int t : {-1, w->globe.m_sz}) EXPECT_EQ(w->buildings.Add("tunnel", t, TA_TUNNELIN), -1);
  EXPECT_EQ(w->buildings.m_cnt, 0);
  EXPECT_EQ(log.asserts.size(), 2u);
  EXPECT_EQ(w->buildings.Remove(0), -1);
}

TEST(Buildings, RecordRoundTripsAndRefusesCorruption) {
  auto w = RollingWorldMake("bld_rec");
  for (int i = 0; i < 5; i++) w->buildings.Add(i % 2 ? "tunnel" : "city02", 100 + i, 0);
  w->buildings.Remove(1);
  std::vector<uint8_t> rec = RecordBytes([&](FileHandle f) { w->buildings.Serialize(f, true); });
  // The freed slot 1 is saved too, so five slots follow the 4-byte count: 256 bytes of name, 4 of
  // tile and 64 of transform for each.
  EXPECT_EQ(rec.size(), 4 + 5 * (256 + 4 + 64u));
  auto reread = [](const std::vector<uint8_t>& bytes) {
    return RecordRead(TestWorldMake(), bytes, [](TestWorld& r, FileHandle f) { return r.buildings.Serialize(f, false); });
  };
  auto [back, got] = reread(rec);
  EXPECT_EQ(got, rec.size());
  EXPECT_EQ(back->buildings.m_loca[1], -1);
  EXPECT_EQ(RecordBytes([&](FileHandle f) { back->buildings.Serialize(f, true); }), rec);

  auto edit = [&](const std::function<void(std::vector<uint8_t>&)>& f) { return BytesEdit(rec, f); };
  const size_t loca = 4 + 5 * 256;
  // A name is a length byte, its text and a closing zero: "city02" has length 6, so the second
  // edit overwrites byte 4 + 1 + 6 = 11. The tile edit uses -2 because -1 is valid and marks a
  // free slot.
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"1001 buildings", edit([](auto& b) { b[0] = 0xe9; b[1] = 0x03; })},
      {"a name without its end", edit([](auto& b) { b[4 + 1 + b[4]] = 'x'; })},
      {"tile -2", edit([&](auto& b) { b[loca] = 0xfe; b[loca + 1] = b[loca + 2] = b[loca + 3] = 0xff; })},
      {"cut mid-record", std::vector<uint8_t>(rec.begin(), rec.end() - 64)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    LogCapture log;
    auto [r, n] = reread(bytes);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(r->buildings.m_cnt, 0);
    EXPECT_TRUE(log.Saw("buildings record"));
  }
  // The highest occupied tile is 104, so a grid of 105 tiles holds the table and one of 104 does
  // not; the freed slot's -1 does not count against it.
  EXPECT_TRUE(back->buildings.TilesWithin(105));
  EXPECT_FALSE(back->buildings.TilesWithin(104));
}
