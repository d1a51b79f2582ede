/*
 * Checks a world's item table: taking slots, counting items that share a tile, advancing the bob
 * phase, and saving to and loading from a byte record. Each test builds its own world, so slots
 * start at 0. The record test writes seven items, damages copies of the bytes and reads each copy
 * into a fresh world, where a refused record must return 0 and leave no items.
 */
#include <gtest/gtest.h>

#include "planet_fixture.h"
#include "tests/engine/log_capture.h"

TEST(Items, AddTakesTheFirstFreeSlotAndNamesItsType) {
  auto w = TestWorldMake();
  Items& items = w->items;
  EXPECT_EQ(items.Add("chest", 5, 0), 0);
  EXPECT_EQ(items.m_type[0], 2);
  LogCapture log;
  // An unknown name still takes a slot and counts as an item; only its type stays -1.
  EXPECT_EQ(items.Add("lantern", 5, ITEM_ANIMATED), 1);
  EXPECT_EQ(items.m_type[1], -1);
  EXPECT_TRUE(log.Saw("No Type for 'lantern'"));
  EXPECT_EQ(items.m_cnt, 2);
  // Slots 0 and 1 are taken, so this fills 2 to 89; the next Add finds no slot, returns -1 and
  // leaves the count alone.
  for (int i = 2; i < MAXITEMS; i++) ASSERT_EQ(items.Add("buoy", i, 0), i);
  EXPECT_EQ(items.Add("summitmarker", 3, 0), -1);
  EXPECT_TRUE(log.Saw("Too many(90) items in the world(testworld). Cannot add a summitmarker."));
  EXPECT_EQ(items.m_cnt, MAXITEMS);
}

TEST(Items, ItemsOfOneTileCountTheEarlierOnes) {
  auto w = TestWorldMake();
  for (int i = 0; i < 21; i++) w->items.Add("buoy", (i == 4 || i == 9 || i == 20) ? 77 : i, 0);
  EXPECT_EQ(w->items.CountEarlierOnTile(4), 0);
  EXPECT_EQ(w->items.CountEarlierOnTile(9), 1);
  EXPECT_EQ(w->items.CountEarlierOnTile(20), 2);
  EXPECT_EQ(w->items.CountEarlierOnTile(0), 0);
}

TEST(Items, OnlyAnimatedItemsBob) {
  auto w = TestWorldMake();
  w->items.Add("buoy", 1, ITEM_ANIMATED);
  w->items.Add("buoy", 2, 0);
  w->items.m_tphs[0] = 0.9f;
  w->items.m_tphs[1] = 0.9f;
  w->items.Update(0.1f);
  // The phase wraps at 1: 0.9 + 2.0 * 0.1 = 1.1, which becomes 0.1.
  EXPECT_NEAR(w->items.m_tphs[0], 0.1f, 1e-6f);
  EXPECT_EQ(w->items.m_tspe[0], 2.0f);
  EXPECT_EQ(w->items.m_tphs[1], 0.9f);
  EXPECT_EQ(w->items.m_tspe[1], 0.0f);
}

TEST(Items, RecordRoundTripsAndRefusesCorruption) {
  auto w = TestWorldMake();
  for (int i = 0; i < 7; i++) w->items.Add(i % 2 ? "buoy" : "summitmarker", 10 * i, i % 2);
  w->items.m_tphs[3] = 0.25f;
  std::vector<uint8_t> rec = RecordBytes([&](FileHandle f) { w->items.Serialize(f, true); });
  EXPECT_EQ(rec.size(), 4 + 7 * (4 + 256 + 4 + 4 + 4 + 4u));
  auto reread = [](const std::vector<uint8_t>& bytes) {
    return RecordRead(TestWorldMake(), bytes, [](TestWorld& r, FileHandle f) { return r.items.Serialize(f, false); });
  };
  auto [back, got] = reread(rec);
  EXPECT_EQ(got, rec.size());
  EXPECT_EQ(back->items.m_cnt, 7);
  EXPECT_EQ(RecordBytes([&](FileHandle f) { back->items.Serialize(f, true); }), rec);

  auto edit = [&](const std::function<void(std::vector<uint8_t>&)>& f) { return BytesEdit(rec, f); };
  // The record stores whole arrays one after another, not item by item: the count, seven 4-byte
  // tiles, then the names from byte 32 and the types from byte 1824. A name starts with its length
  // byte, so its NUL sits at names + 1 + length.
  const size_t names = 4 + 7 * 4, types = names + 7 * 256;
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"91 items", edit([](auto& b) { b[0] = 91; })},
      {"-1 items", edit([](auto& b) { b[0] = b[1] = b[2] = b[3] = 0xff; })},
      {"a name without its end", edit([&](auto& b) { b[names + 1 + b[names]] = 'x'; })},
      {"a name longer than a string holds", edit([&](auto& b) { b[names] = 255; })},
      {"type 3", edit([&](auto& b) { b[types] = 3; })},
      {"tile -2", edit([&](auto& b) { b[4] = 0xfe; b[5] = b[6] = b[7] = 0xff; })},
      {"cut mid-record", std::vector<uint8_t>(rec.begin(), rec.end() - 5)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    LogCapture log;
    auto [r, n] = reread(bytes);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(r->items.m_cnt, 0);
    EXPECT_TRUE(log.Saw("items record"));
  }
  // Tiles are checked against the globe once it is read.
  EXPECT_TRUE(back->items.TilesWithin(61));
  // The highest tile used is 10 * 6 = 60, and the argument is a tile count, so 61 covers it and 60
  // does not.
  EXPECT_FALSE(back->items.TilesWithin(60));
}
