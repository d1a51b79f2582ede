/*
 * Exercises city placement, removal and saving, along with what they leave in the globe's tile
 * bits and the building table. Generate fills the city table, sets bits on each chosen tile and
 * adds a building there, so the tests compare all three. The random generator behind the house
 * models outlives a single world, which is why tests that depend on its draws call CitiesRngReset
 * first. Reading a record depends on the globe's city bits being in place beforehand.
 */
#include <gtest/gtest.h>

#include "engine/rng.h"
#include "planet/patches.h"
#include "planet_fixture.h"
#include "tests/engine/log_capture.h"

namespace {
// A world on planet2 where every hexagon is land of height 2 except a few marked tiles, so a
// threshold below the noise's range passes every land tile.
struct CityWorld {
  std::unique_ptr<TestWorld> w = TestWorldMake();
  int low = 100, rails = 101, station = 102, pentagon = 3;
  explicit CityWorld(const char* name) {
    DumpGrid g = DumpGridLoad(2);
    std::vector<int> h(g.Size(), 2), terrain(g.Size(), TERRAIN_LAND);
    // The terrain is given explicitly, so this tile stays land at height 0 instead of becoming
    // water by default, and its height alone must rule it out.
    h[low] = 0;
    w_ok = WorldLoad(*w, g, h, name, terrain);
    w->globe.m_nodes[rails].attrib |= TA_RAILS;
    w->globe.m_nodes[station].attrib |= TA_STATION;
  }
  bool w_ok;
};
}  // namespace

TEST(Cities, PlacedOnlyOnLevelHexagonsWithoutTrack) {
  CityWorld cw("cities_where");
  ASSERT_TRUE(cw.w_ok);
  TestWorld& w = *cw.w;
  // Trees and rocks have to exist before the cities do, or the zero counts checked below would
  // hold without proving anything.
  w.trees.Generate(1);
  w.rocks.Generate(1);
  CitiesRngReset();
  // The grid's 642 tiles less 12 pentagons and the 3 marked hexagons leave 627 candidates, more
  // than the 600 entries available.
  EXPECT_EQ(w.cities.Generate(1, -10.0f), MAXCITIES);  // 627 fit; the table ends first
  for (int i = 0; i < w.cities.m_cnt; i++) {
    int t = w.cities.m_loc[i];
    EXPECT_NE(t, cw.low);
    EXPECT_NE(t, cw.rails);
    EXPECT_NE(t, cw.station);
    EXPECT_GE(t, 12);
    // Comparing with the full mask requires both bits; a plain test of the masked value would pass
    // with just one.
    EXPECT_EQ(w.globe.m_nodes[t].attrib & (TA_CITY | TA_URBAN), TA_CITY | TA_URBAN);
    EXPECT_EQ(w.trees.CountOnTile(t, -1), 0);
    EXPECT_EQ(w.rocks.CountOnTile(t, -1), 0);
    int b = w.buildings.Find(t, nullptr);
    ASSERT_GE(b, 0);
    EXPECT_EQ(strncmp(w.buildings.m_name[b].text, "city0", 5), 0);
  }
  EXPECT_EQ(w.buildings.CountWithPrefix("city"), w.cities.m_cnt);
  // The map has one byte for each of the 642 tiles, and 250 is the room in sizes. The cities are
  // packed so densely that they form a single region containing them all.
  std::vector<uint8_t> map(642);
  int32_t sizes[250];
  EXPECT_EQ(w.cities.FindRegions(map.data(), sizes, 250), 1);
  EXPECT_EQ(sizes[0], w.cities.m_cnt);
  // Generating again starts over.
  w.cities.RemoveAll();
  EXPECT_EQ(w.cities.m_cnt, 0);
  EXPECT_EQ(w.buildings.CountWithPrefix("city"), 0);
  EXPECT_EQ(TilesWhere(w.globe, [](const TileNode& n) { return n.attrib & (TA_CITY | TA_URBAN); })
                .size(), 0u);
}

// The house model is drawn for every tile that passes the noise, placed or not.
TEST(Cities, TheTableHolds600AndEveryPassingTileDraws) {
  DumpGrid g = DumpGridLoad(3);  // 1442 tiles: more level land than the table holds
  auto w = TestWorldMake();
  ASSERT_TRUE(WorldLoad(*w, g, std::vector<int>(g.Size(), 2), "cities_full"));
  CitiesRngReset();
  EXPECT_EQ(w->cities.Generate(2, -10.0f), MAXCITIES);
  Rng fresh;
  // One draw is skipped for each of the 1442 tiles, not for each of the 600 cities placed, so the
  // count includes tiles refused a city.
  for (int i = 0; i < g.Size(); i++) fresh.Next();
  std::string next = "city0" + std::to_string(fresh.NextOf4());
  // The next world's first city takes the draw after all of this one's.
  auto w2 = TestWorldMake();
  ASSERT_TRUE(WorldLoad(*w2, g, std::vector<int>(g.Size(), 2), "cities_next"));
  // There is deliberately no CitiesRngReset here: the sequence must carry on from the first world
  // for the expected name to match.
  w2->cities.Generate(2, -10.0f);
  EXPECT_STREQ(w2->buildings.m_name[w2->buildings.Find(w2->cities.m_loc[0], nullptr)].text,
               next.c_str());
  // Tiles with a deposit are passed over without a draw.
  for (int t = 0; t < g.Size(); t++) w2->globe.m_nodes[t].attrib |= TA_GRAINFIELD;
  EXPECT_EQ(w2->cities.Generate(2, -10.0f), 0);
}

TEST(Cities, RemoveAtMovesTheLastCityAndFreesTheTile) {
  CityWorld cw("cities_rm");
  TestWorld& w = *cw.w;
  w.cities.Generate(1, -10.0f);
  int n = w.cities.m_cnt, first = w.cities.m_loc[0], last = w.cities.m_loc[n - 1];
  w.globe.RaiseTile(first, 1);  // a foundation block under the city
  EXPECT_TRUE(w.cities.RemoveAt(first));
  EXPECT_FALSE(w.cities.RemoveAt(first));
  EXPECT_EQ(w.cities.m_cnt, n - 1);
  // The last entry fills the gap, so removal changes the order of m_loc and an index held across
  // the call may name another city.
  EXPECT_EQ(w.cities.m_loc[0], last);
  // TA_URBAN is cleared although the foundation block remains on the tile, whereas removing a
  // building through Buildings leaves that bit set.
  EXPECT_FALSE(w.globe.m_nodes[first].attrib & (TA_CITY | TA_URBAN));
  int b = w.buildings.Find(first, nullptr);
  ASSERT_GE(b, 0);
  EXPECT_STREQ(w.buildings.m_name[b].text, "foundationunit");
  EXPECT_EQ(w.buildings.Find(first, "foundationunit"), b);
}

TEST(Cities, RecordRoundTripsAndRefusesCorruption) {
  CityWorld cw("cities_rec");
  cw.w->cities.Generate(1, 0.0f);
  // The repeated-tile case below overwrites m_loc[1], so the record needs at least two cities.
  ASSERT_GT(cw.w->cities.m_cnt, 1);
  std::vector<uint8_t> rec =
      RecordBytes([&](FileHandle f) { cw.w->cities.Serialize(f, true); });
  EXPECT_EQ(rec.size(), 4 + 8 * (size_t)cw.w->cities.m_cnt);
  // The record is read after the globe, whose tiles carry the city bits.
  auto reread = [&](const std::vector<uint8_t>& bytes) {
    auto r = RollingWorldMake("cities_rec2");
    // Without these bits the read would refuse a good record, as it checks that every m_loc names
    // a city tile. Both worlds use the planet2 grid, so tile numbers agree.
    for (int t = 0; t < r->globe.m_sz; t++) r->globe.m_nodes[t].attrib = cw.w->globe.m_nodes[t].attrib;
    return RecordRead(std::move(r), bytes,
                      [](TestWorld& x, FileHandle f) { return x.cities.Serialize(f, false); });
  };
  auto [back, got] = reread(rec);
  EXPECT_EQ(got, rec.size());
  EXPECT_EQ(RecordBytes([&](FileHandle f) { back->cities.Serialize(f, true); }), rec);
  auto edit = [&](const std::function<void(std::vector<uint8_t>&)>& f) { return BytesEdit(rec, f); };
  // All the m_attrib values come before the first m_loc: with 3 cities they take bytes 4 to 15 and
  // the tiles start at byte 16.
  const size_t loc = 4 + 4 * (size_t)cw.w->cities.m_cnt;
  int plain = 0;  // a tile without the city bit
  while (cw.w->globe.m_nodes[plain].attrib & TA_CITY) plain++;
  auto i32 = [](std::vector<uint8_t>& b, size_t at, int32_t v) { memcpy(&b[at], &v, 4); };
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    // Text the log must contain, so that a case passes only when the record is refused for its own
    // reason and not by some other check.
    const char* line;
  } cases[] = {
      {"601 cities", edit([](auto& b) { b[0] = 0x59; b[1] = 0x02; }), "the city count is outside 0..600"},
      {"-1 cities", edit([](auto& b) { b[0] = b[1] = b[2] = b[3] = 0xff; }), "the city count"},
      {"m_loc one past the grid", edit([&](auto& b) { i32(b, loc, 642); }), "m_loc is outside 0..641"},
      {"m_loc on a tile without the city bit", edit([&](auto& b) { i32(b, loc, plain); }),
       "m_loc[0] is no city tile"},
      {"m_loc repeated", edit([&](auto& b) { i32(b, loc + 4, cw.w->cities.m_loc[0]); }),
       "m_loc[1] repeats a city's tile"},
      {"m_attrib 1", edit([&](auto& b) { i32(b, 4, 1); }), "m_attrib[0] is not 0"},
      {"cut mid-record", std::vector<uint8_t>(rec.begin(), rec.end() - 2), "ends early"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    auto [r, n] = reread(c.bytes);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(r->cities.m_cnt, 0);
    EXPECT_TRUE(log.Saw("cities record")) << c.line;
    EXPECT_TRUE(log.Saw(c.line)) << c.line;
  }
}
