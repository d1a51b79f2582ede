/*
 * Exercises the station table of a world: adding and removing stations, their connections,
 * products and panel text, the cities' consumption and the saved record. Tests that add through
 * the table first look for a fitting tile on the globe, while those that only need filled slots
 * use Put. Slots are handed out from 0 upwards, and the expected names and numbers depend on that
 * order. The record tests save one table of three slots, then load whole, damaged and shortened
 * copies of it into new tables.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "stations_fixture.h"
#include "tests/engine/log_capture.h"

namespace {

using Strings = std::vector<std::string>;

// A hexagon above sea level, away from towns, whose neighbours all lie no higher than it
// and no more than 3 steps lower: every add finds its track direction there.
int32_t StationTile(const World& w, int32_t from = 0) {
  // The search starts at from, so passing the previous result plus one gives a second, different
  // tile. The result is -1 if no tile fits.
  const Globe& g = w.m_globe;
  for (int32_t t = from; t < g.m_sz; t++) {
    const TileNode& n = g.m_nodes[t];
    if (n.cardinality != 6 || n.height < 1 || (n.attrib & (TA_URBAN | TA_CITY))) continue;
    bool fits = true;
    for (int e = 0; e < 6; e++) {
      const TileNode& nb = g.m_nodes[n.neighbours[e]];
      // A tile of height 4 fits with neighbours of height 1 to 4; one neighbour at 5 or at 0 rules
      // it out.
      fits = fits && nb.height <= n.height && n.height - nb.height <= 3 &&
             !(nb.attrib & (TA_CITY | TA_URBAN));
    }
    if (fits) return t;
  }
  return -1;
}

TEST_F(StationsTest, AddingAStationBuildsItsTileAndTrack) {
  const int32_t t = StationTile(w);
  ASSERT_GE(t, 0);
  const int32_t nr = st.AddStation(SK_COALMINE, t);
  ASSERT_EQ(nr, 0);
  EXPECT_STREQ(st.m_name[nr].text, "CoalMine-00");
  EXPECT_EQ(st.m_source[nr], 0u);
  EXPECT_EQ(st.m_output[nr], 0x4u);
  EXPECT_EQ(st.GetOutputProduct(nr), PR_COAL);
  EXPECT_TRUE(w.TileAttrib(t) & TA_STATION);
  EXPECT_TRUE(w.TileAttrib(t) & TA_URBAN);
  // The ring around the station turns urban too, so StationTile passes over these tiles from now
  // on.
  for (int e = 0; e < 6; e++)
    EXPECT_TRUE(w.TileAttrib(w.m_globe.m_nodes[t].neighbours[e]) & TA_URBAN);
  EXPECT_GE(w.m_buildings.Find(t, "stacker"), 0);
  // Two-way track through the station along the last qualifying pair (2, 5).
  const int32_t fr = w.m_globe.m_nodes[t].neighbours[2], to = w.m_globe.m_nodes[t].neighbours[5];
  EXPECT_GE(w.m_rails.Find(fr, t, to), 0);
  EXPECT_GE(w.m_rails.Find(to, t, fr), 0);
  EXPECT_EQ(st.FindByTile(t), nr);
  // The tile is urban now: a second station there is refused.
  EXPECT_EQ(st.AddStation(SK_FARM, t), -1);
  EXPECT_EQ(st.m_cnt, 1);
}

TEST_F(StationsTest, AddsRefuseTilesThatCannotTakeAStation) {
  const Globe& g = w.m_globe;
  int32_t water = -1, pentagon = -1;
  for (int32_t t = 0; t < g.m_sz; t++) {
    if (water < 0 && g.m_nodes[t].height < 1 && g.m_nodes[t].cardinality == 6) water = t;
    if (pentagon < 0 && g.m_nodes[t].cardinality == 5) pentagon = t;
  }
  ASSERT_GE(water, 0);
  // Besides the two real tiles, -1 and m_sz are the numbers just outside the grid on either side.
  for (int32_t t : {water, pentagon, -1, g.m_sz}) {
    EXPECT_EQ(st.AddStation(SK_FARM, t), -1) << t;
    EXPECT_EQ(st.AddSpaceport(0, t, 0), -1) << t;
  }
  EXPECT_EQ(st.AddStation(NUMSTATIONKINDS, StationTile(w)), -1);
  EXPECT_EQ(st.m_cnt, 0);
  // A full table refuses without a message.
  st.m_cnt = MAXSTATIONS;
  LogCapture log;
  EXPECT_EQ(st.AddStation(SK_FARM, StationTile(w)), -1);
  EXPECT_EQ(st.AddSpaceport(0, StationTile(w), 0), -1);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(StationsTest, RemovalKeepsTheSlotAndLowersTheCountOnlyForTheLast) {
  const int32_t a = StationTile(w), b = StationTile(w, a + 1);
  // Checking b covers a as well: if the first search gave -1, the second started at 0 again and
  // also found nothing.
  ASSERT_GE(b, 0);
  ASSERT_EQ(st.AddStation(SK_FARM, a), 0);
  const int32_t port = st.AddSpaceport(-1, b, -1);
  ASSERT_EQ(port, 1);
  EXPECT_STREQ(st.m_name[port].text, "Spaceport-01");
  // The stock is a marker: it must survive the removal, which shows that a deleted slot is flagged
  // and not wiped.
  st.m_inventory[0][PR_GRAIN] = 77;
  EXPECT_TRUE(st.RemoveStation(a));
  EXPECT_EQ(st.m_cnt, 2);
  EXPECT_TRUE(SA_TEST(st.m_attrib[0], SA_DELETED));
  EXPECT_EQ(st.m_inventory[0][PR_GRAIN], 77);
  EXPECT_FALSE(w.TileAttrib(a) & (TA_STATION | TA_URBAN));
  EXPECT_EQ(w.m_buildings.Find(a, "grainsilos"), -1);
  EXPECT_EQ(st.FindByTile(a), -1);
  EXPECT_FALSE(st.RemoveStation(a));
  EXPECT_TRUE(st.RemoveStation(b));
  EXPECT_EQ(st.m_cnt, 1);                    // by one only, though slot 0 is deleted too
  EXPECT_EQ(st.AddSpaceport(-1, b, -1), 1);  // the freed top slot is taken again
}

TEST_F(StationsTest, DroppingConnectionsToAStationEmptiesEveryListOfIt) {
  for (int i = 0; i < 3; i++) Put(SK_FARM);
  // Station 0: records to 2, 1, 2, 2 (the last ones also name it); station 1: to 2.
  const int32_t to0[] = {2, 1, 2, 2};
  // Each record holds the train, the station it leads to and a float. The list 2, 1, 2, 2 has a
  // match at the front and two in a row at the end, so a removal that skips the entry after a
  // match would leave one behind.
  for (int32_t s : to0) st.m_connections[0][st.m_numconnections[0]++] = {3, s, 1.0f};
  st.m_connections[1][st.m_numconnections[1]++] = {4, 2, 2.0f};
  // Three records go from station 0 and one from station 1, making 4. The surviving record to
  // station 1 moves down to index 0.
  EXPECT_EQ(st.RemoveConnectionsTo(2), 4);
  EXPECT_EQ(st.m_numconnections[0], 1);
  EXPECT_EQ(st.m_connections[0][0].station, 1);
  EXPECT_EQ(st.m_numconnections[1], 0);
}

TEST_F(StationsTest, ProductsAndPanelText) {
  int32_t lab = Put(SK_MOONLAB);
  int32_t port = Put(SK_SPACEPORT);
  st.m_inventory[lab][PR_FOOD] = 12;
  st.m_inventory[port][PR_MOONCRYSTAL] = 3;
  int32_t products[8];
  // The accepted products come first and the produced one last. The last argument is the room in
  // the array: with 2 the list is cut short and the return value is 2, not 3.
  ASSERT_EQ(st.GetProducts(lab, products, 8), 3);
  EXPECT_EQ(products[0], PR_FOOD);
  EXPECT_EQ(products[1], PR_MOONROCK);
  EXPECT_EQ(products[2], PR_MOONCRYSTAL);
  EXPECT_EQ(st.GetProducts(lab, products, 2), 2);
  EXPECT_EQ(st.GetOutputProduct(-1), -1);
  EXPECT_EQ(st.GetOutputProduct(Put(SK_UNIVERSITY)), -1);
  const char* name = nullptr;
  const char* lines[STATIONS_INFO_LINES];
  ASSERT_EQ(st.GetInfoLines(lab, &name, lines), 4);
  EXPECT_STREQ(name, "MoonLab-00");
  EXPECT_STREQ(lines[0], "- accepts Food: 12");
  EXPECT_STREQ(lines[1], "- accepts Moon-Rock: 0");
  EXPECT_STREQ(lines[2], "- produces Moon-Crystal: 0");
  EXPECT_STREQ(lines[3], "- num connections: 0");
  ASSERT_EQ(st.GetInfoLines(port, &name, lines), 3);
  EXPECT_STREQ(lines[0], "- ships out Food: 0");
  EXPECT_STREQ(lines[1], "- distributes Moon-Crystal: 3");
}

TEST_F(StationsTest, CitiesConsumeOnlyWhenServed) {
  int32_t served = Put(SK_CITY);
  int32_t idle = Put(SK_CITY, false);
  for (int32_t nr : {served, idle}) {
    st.m_inventory[nr][PR_FOOD] = 50;
    st.m_inventory[nr][PR_GOODS] = 30;
  }
  Round();
  // The round takes 45 of the 50 food. The next one finds only 5 and stops at 0, not below.
  EXPECT_EQ(st.m_inventory[served][PR_FOOD], 5);
  EXPECT_EQ(st.m_inventory[served][PR_GOODS], 0);
  EXPECT_EQ(st.m_inventory[idle][PR_FOOD], 50);
  // Rounds run at the first step and then every 256th.
  st.m_ticks = 1;
  for (int i = 0; i < 255; i++) st.Update();
  EXPECT_EQ(st.m_inventory[served][PR_FOOD], 5);
  st.Update();
  EXPECT_EQ(st.m_inventory[served][PR_FOOD], 0);
}

// -- The saved record --------------------------------------------------------------------------

struct StationsRecordTest : StationsTest {
  std::vector<uint8_t> bytes;
  // Slot 1 is deleted but still lies below the count, so it is saved like the others and the
  // record has three slots.
  StationsRecordTest() {
    Put(SK_COALMINE, true, 100);
    Put(SK_SMELTER, false, 200);
    Put(SK_CITY, true, 300);
    st.m_attrib[1] |= SA_DELETED;
    // As the game leaves them: live stations' tiles carry the station bit, and connections
    // name trains of the World.
    for (int32_t nr : {0, 2}) w.m_globe.m_nodes[st.m_loc[nr]].attrib |= TA_STATION;
    // The second train must get number 1: the round trip expects it, and the corrupt row takes 2
    // as the first number without a train.
    const int32_t first = TrainAdd(), second = TrainAdd(first >= 0 ? 400 : 12);
    st.m_inventory[0][PR_COAL] = 432;
    st.m_connections[0][st.m_numconnections[0]++] = {first, 1, 12.5f};
    st.m_connections[0][st.m_numconnections[0]++] = {second, 2, 0.25f};
    st.m_ticks = 1234;
    bytes = Bytes(st);
  }
  static std::vector<uint8_t> Bytes(Stations& s) {
    return RecordBytes([&](FileHandle f) { s.Serialize(f, true); });
  }
  // Offset of field `array` (in saved order) for slot nr: per-slot sizes of the arrays.
  size_t Off(int array, int32_t nr) const {
    // The record stores each field for all three slots before the next field, after 8 bytes for
    // the count and the ticks. Off(3, 1), the tile of slot 1, is 8 + (4 + 4 + 4) * 3 + 4 = 48. The
    // sizes add up to 1236 bytes a slot; 840 holds 70 connections of 12 bytes and 56 holds 14
    // feeds of 4.
    static const size_t sizes[] = {4, 4, 4, 4, 16, 256, 4, 56, 44, 840, 4};
    size_t at = 8;
    for (int i = 0; i < array; i++) at += sizes[i] * 3;
    return at + sizes[array] * (size_t)nr;
  }
};

TEST_F(StationsRecordTest, RoundTripsThroughItsSavedForm) {
  ASSERT_EQ(bytes.size(), 8u + 1236u * 3u);
  Stations back(&w);
  MemFile m;
  m.Set(bytes);
  EXPECT_EQ(back.Serialize(m.Handle(), false), bytes.size());
  EXPECT_EQ(back.m_cnt, 3);
  EXPECT_EQ(back.m_ticks, 1234u);
  EXPECT_STREQ(back.m_name[2].text, "City-02");
  EXPECT_EQ(back.m_inventory[0][PR_COAL], 432);
  EXPECT_EQ(back.m_connections[0][1].train, 1);
  EXPECT_EQ(back.m_feeds[2][13], -1);
  EXPECT_EQ(Bytes(back), bytes);

  Stations none(&w);
  // An empty table saves only its count and ticks, eight zero bytes.
  EXPECT_EQ(Bytes(none), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(StationsRecordTest, RefusesCorruptRecords) {
  struct Row {
    const char* what;
    size_t at;
    int32_t value;
  } rows[] = {
      {"count 41", 0, 41},
      {"count -1", 0, -1},
      {"count INT_MIN", 0, INT_MIN},
      {"tile off the globe", Off(3, 1), w.m_globe.m_sz},
      {"negative tile", Off(3, 2), -1},
      {"71 connections", Off(10, 0), 71},
      {"negative connections", Off(10, 2), -1},
      {"15 feeds", Off(6, 0), 15},
      {"connection to station 40", Off(9, 0) + 4, MAXSTATIONS},
      {"connection to station -1", Off(9, 0) + 12 + 4, -1},
      {"connection of train 40", Off(9, 0) + 12, 40},
      {"connection of a train the World lacks", Off(9, 0) + 12, 2},
      {"name length 255 without NUL", Off(5, 1), 0x616161ff},
  };
  for (const Row& r : rows) {
    std::vector<uint8_t> b = bytes;
    memcpy(&b[r.at], &r.value, 4);
    // The row's four bytes can't fill the name, so the rest is filled here: length byte 255 and
    // then 255 letters take up all 256 bytes and leave no NUL.
    if (r.at == Off(5, 1)) memset(&b[r.at + 1], 'a', 255);
    MemFile m;
    m.Set(b);
    Stations s(&w);
    LogCapture log;
    EXPECT_EQ(s.Serialize(m.Handle(), false), 0u) << r.what;
    // A refused record must leave the table empty and not partly loaded.
    EXPECT_EQ(s.m_cnt, 0) << r.what;
    EXPECT_TRUE(log.Saw("Refused saved stations record") || log.Saw("ends early")) << r.what;
  }
  // The cuts fall before any byte, inside the 8-byte head, right after it, inside the slot arrays
  // and one byte before the end at 3716.
  for (size_t cut : {0ul, 5ul, 8ul, 100ul, bytes.size() - 1}) {
    MemFile m;
    m.Set(std::vector<uint8_t>(bytes.begin(), bytes.begin() + (long)cut));
    Stations s(&w);
    EXPECT_EQ(s.Serialize(m.Handle(), false), 0u) << "cut at " << cut;
    EXPECT_EQ(s.m_cnt, 0) << "cut at " << cut;
  }
}

}  // namespace
