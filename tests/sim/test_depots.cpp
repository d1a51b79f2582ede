/*
 * Checks train depots in a simulated world: building them beside one-way track, the cases where
 * that is refused, buying trains through text commands, removal and the saved record. The building
 * tests find an open tile with FlatTile, lay a piece there with Straight and only then call Add,
 * which needs that track. The record tests lay no track; they write three depots straight into the
 * table and save them as the bytes to load or corrupt.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "stations_fixture.h"
#include "tests/engine/log_capture.h"

namespace {

using Strings = std::vector<std::string>;

struct DepotsTest : StationsTest {
  Depots& dp = w.m_depots;
  Rails& rails = w.m_rails;

  const TileNode& Node(int32_t t) const { return w.m_globe.m_nodes[t]; }
  // A land hexagon amid land hexagons with nothing urban or built on or beyond them. Its four
  // side neighbours (1, 2, 4, 5) are set to its own height, so both sides of a depot there
  // are equally good.
  int32_t FlatTile(int32_t from) {
    // The scan runs upwards, so passing the last result plus one gives a different tile. -1 means
    // that the end of the globe was reached.
    for (int32_t t = from; t < w.m_globe.m_sz; t++) {
      bool open = Node(t).cardinality == 6 && Node(t).height >= 1 &&
                  !(Node(t).attrib & (TA_URBAN | TA_RAILS | TA_DEPOT));
      for (int e = 0; e < 6 && open; e++) {
        const int32_t nb = Node(t).neighbours[e];
        const int32_t beyond = w.m_globe.GetOppositeNeighbour(t, nb);
        open = Node(nb).cardinality == 6 && Node(nb).height >= 1 &&
               !((Node(nb).attrib | Node(beyond).attrib) & (TA_URBAN | TA_RAILS | TA_DEPOT));
      }
      if (!open) continue;
      for (int e : {1, 2, 4, 5}) w.m_globe.m_nodes[Node(t).neighbours[e]].height = Node(t).height;
      return t;
    }
    return -1;
  }
  // A one-way straight piece (neighbour 0, t, neighbour 3); its number.
  int32_t Straight(int32_t t, bool twoWay = false) {
    const int32_t fr = Node(t).neighbours[0], to = Node(t).neighbours[3];
    // The reverse half goes first, so the number returned belongs to the fr-to-to piece in both
    // cases.
    if (twoWay) rails.AddPiece(to, t, fr);
    return rails.AddPiece(fr, t, to);
  }
};

TEST_F(DepotsTest, AddingBuildsTheSideTrackOnTheBetterSide) {
  const int32_t md = FlatTile(12);
  ASSERT_GE(md, 0);
  const int32_t fr = Node(md).neighbours[0], to = Node(md).neighbours[3];
  ASSERT_GE(Straight(md), 0);
  LogCapture log;
  ASSERT_EQ(dp.Add(md), 0);
  // Equal spread on both sides: side 0, the -1 rotation.
  const Globe& g = w.m_globe;
  // en touches both fr and md, and ex touches both md and to, on the same side of the main line.
  // That lets the side track run fr, en, ex, to.
  const int32_t en = g.GetRotatedNeighbour(fr, md, -1), ex = g.GetRotatedNeighbour(md, to, -1);
  EXPECT_EQ(dp.m_en[0], en);
  EXPECT_EQ(dp.m_ex[0], ex);
  EXPECT_TRUE(log.Saw("en0 " + std::to_string(en) + " ex0 " + std::to_string(ex)));
  EXPECT_STREQ(dp.m_name[0].text, "Depot00");
  const int32_t a = g.GetOppositeNeighbour(md, fr), b = g.GetOppositeNeighbour(md, to);
  // The first three pieces are the main line through a, fr, md, to and b; the other four leave it
  // at fr and join it again at to. The test laid only {fr, md, to}, so the other six come from
  // Add.
  const int32_t pieces[7][3] = {{fr, md, to}, {a, fr, md},  {md, to, b}, {a, fr, en},
                                {fr, en, ex}, {en, ex, to}, {ex, to, b}};
  for (const auto& p : pieces) {
    int32_t nr = rails.Find(p[0], p[1], p[2]);
    ASSERT_GE(nr, 0) << p[0] << " " << p[1] << " " << p[2];
    EXPECT_FALSE(RA_TEST(rails.m_attrib[nr], RA_FENCED));
    EXPECT_LT(rails.Find(p[2], p[1], p[0]), 0) << "one way only";
  }
  for (int32_t t : {md, en, ex})
    EXPECT_EQ(w.TileAttrib(t) & (TA_DEPOT | TA_URBAN), TA_DEPOT | TA_URBAN);
  EXPECT_GE(w.m_buildings.Find(md, "traindepot"), 0);
  EXPECT_GE(w.m_buildings.Find(md, "barrierclosed"), 0);
  EXPECT_EQ(dp.FindAtTile(ex), 0);
  EXPECT_EQ(dp.FindAtTile(fr), -1);

  // An urban tile on side 0 sends the next depot to side 1.
  const int32_t md2 = FlatTile(md + 1);
  ASSERT_GE(md2, 0);
  const int32_t fr2 = Node(md2).neighbours[0], to2 = Node(md2).neighbours[3];
  // The mark must be set before Add, which picks the side. FlatTile made both sides equal, so this
  // one bit turns the expected rotation from -1 to 1.
  w.m_globe.m_nodes[g.GetRotatedNeighbour(fr2, md2, -1)].attrib |= TA_URBAN;
  Straight(md2);
  ASSERT_EQ(dp.Add(md2), 1);
  EXPECT_EQ(dp.m_en[1], g.GetRotatedNeighbour(fr2, md2, 1));
  EXPECT_EQ(dp.m_ex[1], g.GetRotatedNeighbour(md2, to2, 1));
}

TEST_F(DepotsTest, AddRefusesWhatCannotTakeADepot) {
  const int32_t two = FlatTile(12);
  ASSERT_GE(two, 0);
  Straight(two, true);
  EXPECT_EQ(dp.Add(two), -1);  // two-way track
  const int32_t bare = FlatTile(two + 1);
  ASSERT_GE(bare, 0);
  EXPECT_EQ(dp.Add(bare), -1);  // no track
  Straight(bare);
  // Faking the count tests a full table without building twenty depots. It must go back to 0, or
  // the later calls would be refused for this reason instead of their own.
  dp.m_cnt = MAXDEPOTS;
  EXPECT_EQ(dp.Add(bare), -1);  // the 21st
  dp.m_cnt = 0;
  EXPECT_EQ(dp.Add(-1), -1);
  EXPECT_EQ(dp.Add(w.m_globe.m_sz), -1);
  EXPECT_EQ(dp.Add(bare), 0);
}

TEST_F(DepotsTest, BuyingTrainsThroughTheDispatcher) {
  const int32_t md = FlatTile(12);
  ASSERT_GE(md, 0);
  Straight(md);
  ASSERT_EQ(dp.Add(md), 0);
  // Score events would otherwise land in the output and break the exact comparison with a single
  // line.
  ss->m_ticks = 3;  // past the first score posting
  EXPECT_EQ(SimFrame(ss.get(), &out, {"buytrain depotname=Depot00 globe=0"}, 0),
            Strings{"showtrain train=0 focus=0"});
  ASSERT_EQ(w.m_trains.m_cnt, 1);
  EXPECT_TRUE(w.m_trains.m_attrib[0] & TA_PARKED);
  EXPECT_EQ(w.m_trains.CurrentTile(0), dp.m_ex[0]);
  const char* name;
  const char* names[DEPOTS_LIST_TRAINS];
  int32_t count;
  dp.ListTrains(0, &name, names, &count);
  EXPECT_STREQ(name, "Depot00");
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(names[0], "Train00");
  // The side track is taken: the second purchase is handled but nothing comes out.
  LogCapture log;
  EXPECT_EQ(SimFrame(ss.get(), &out, {"buytrain depotname=Depot00 globe=0"}, 0), Strings{});
  EXPECT_EQ(w.m_trains.m_cnt, 1);
  EXPECT_FALSE(log.Saw("Unhandled"));
  // An unknown depot name leaves the command unhandled and logged, while the taken side track
  // above counts as handled without a result.
  EXPECT_EQ(SimFrame(ss.get(), &out, {"buytrain depotname=Depot01 globe=0"}, 0), Strings{});
  EXPECT_TRUE(log.Saw("Unhandled message: buytrain depotname=Depot01 globe=0"));
}

TEST_F(DepotsTest, NumbersOutsideTheTableIndexNothing) {
  // No depot is built here, so 0 is out of range too: the limit is the current count, not just the
  // table size.
  for (int32_t bad : {-1, 0, MAXDEPOTS, INT_MIN}) {
    EXPECT_EQ(dp.ReleaseTrain(bad), -1) << bad;
    const Vec3 p = dp.GetPosition(bad);
    EXPECT_EQ(p.x * p.x + p.y * p.y + p.z * p.z, 0.0f) << bad;
    const char* name = nullptr;
    const char* names[DEPOTS_LIST_TRAINS];
    int32_t count = 0;
    dp.ListTrains(bad, &name, names, &count);
    EXPECT_STREQ(name, "-");
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(names[0], "-");
  }
  EXPECT_EQ(w.m_trains.m_cnt, 0);
}

// Hand-made records of three depots on distinct tiles.
struct DepotsRecordTest : DepotsTest {
  std::vector<uint8_t> bytes;
  DepotsRecordTest() {
    for (int32_t nr = 0; nr < 3; nr++) {
      const int32_t md = 100 + 10 * nr;
      dp.m_fr[nr] = Node(md).neighbours[0];
      dp.m_md[nr] = md;
      dp.m_to[nr] = Node(md).neighbours[3];
      dp.m_en[nr] = Node(md).neighbours[1];
      dp.m_ex[nr] = Node(md).neighbours[2];
      dp.m_name[nr].Format("Depot%02d", nr);
      w.m_buildings.Add("traindepot", md, TA_DEPOT | TA_URBAN);
      // The side track's tiles carry the depot bit as a built depot leaves them.
      for (int32_t t : {dp.m_en[nr], dp.m_ex[nr]}) w.m_globe.m_nodes[t].attrib |= TA_DEPOT;
    }
    dp.m_cnt = 3;
    bytes = RecordBytes([&](FileHandle f) { dp.Serialize(f, true); });
  }
};

TEST_F(DepotsRecordTest, RemovalMovesTheLastDepotIntoTheGap) {
  // Read before the removal, because slot 0 then holds the moved depot, whose middle tile is 100 +
  // 10 * 2 = 120.
  const int32_t md0 = dp.m_md[0];
  EXPECT_TRUE(dp.RemoveAt(dp.m_en[0]));
  EXPECT_EQ(dp.m_cnt, 2);
  EXPECT_STREQ(dp.m_name[0].text, "Depot02");
  EXPECT_EQ(dp.m_md[0], 120);
  EXPECT_EQ(w.m_buildings.Find(md0, "traindepot"), -1);
  EXPECT_FALSE(w.TileAttrib(md0) & TA_DEPOT);
  EXPECT_FALSE(dp.RemoveAt(md0));
}

TEST_F(DepotsRecordTest, RoundTripsAndRefusesCorruptRecords) {
  // A four-byte count, then six four-byte numbers and a 256-byte name per depot: 4 + 280 * 3 = 844
  // bytes.
  ASSERT_EQ(bytes.size(), 4u + 280u * 3u);
  Depots back(&w);
  MemFile m;
  m.Set(bytes);
  EXPECT_EQ(back.Serialize(m.Handle(), false), bytes.size());
  EXPECT_EQ(back.m_cnt, 3);
  EXPECT_STREQ(back.m_name[2].text, "Depot02");
  EXPECT_EQ(RecordBytes([&](FileHandle f) { back.Serialize(f, true); }), bytes);
  Depots none(&w);
  EXPECT_EQ(RecordBytes([&](FileHandle f) { none.Serialize(f, true); }),
            (std::vector<uint8_t>{0, 0, 0, 0}));

  // Each field is stored as a whole array. Entry i of field k is at 4 + 4 * k * 3 + 4 * i, so 4 +
  // 16 * 3 + 4 = 56 is the entry tile of depot 1, and the names start at byte 76.
  const size_t names = 4 + 24 * 3;
  struct Row {
    const char* what;
    size_t at;
    int32_t value;
  } rows[] = {{"count -1", 0, -1},
              {"count 21", 0, 21},
              {"count INT_MAX", 0, INT_MAX},
              {"entry tile off the globe", 4 + 16 * 3 + 4, w.m_globe.m_sz},
              {"exit tile -1", 4 + 20 * 3 + 8, -1},
              {"main line tile off the globe", 4 + 4 * 3, 1 << 30},
              {"name length 255 without NUL", names + 256, 0x414141ff}};
  for (const Row& r : rows) {
    std::vector<uint8_t> b = bytes;
    memcpy(&b[r.at], &r.value, 4);
    // A name's first byte is its length, which the patched number sets to 255. Filling the 255
    // bytes after it leaves no terminator.
    if (r.at == names + 256) memset(&b[r.at + 1], 'A', 255);
    m.Set(b);
    Depots d(&w);
    LogCapture log;
    // A refused load must also leave the table empty, so that no depot from a half-read record
    // stays behind.
    EXPECT_EQ(d.Serialize(m.Handle(), false), 0u) << r.what;
    EXPECT_EQ(d.m_cnt, 0) << r.what;
    EXPECT_TRUE(log.Saw("Refused saved depots record") || log.Saw("ends early")) << r.what;
  }
  m.Set(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
  Depots cut(&w);
  EXPECT_EQ(cut.Serialize(m.Handle(), false), 0u);
}

}  // namespace
