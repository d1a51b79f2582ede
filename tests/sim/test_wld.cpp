#include "sim/wld.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sim_fixture.h"
#include "tests/engine/log_capture.h"

namespace {

struct WorldTest : testing::Test {
  Packet out;
  std::unique_ptr<SolarSystem> ss = SolarSystemPlanet4(&out);
  World& w = *ss->m_wlds[WORLD_PLANET];

  // Lays two-way track along a straight run of n tiles over hexagons from tile a towards its
  // slot-0 neighbour; returns the tiles.
  std::vector<int32_t> LayLine(int32_t a, int n) {
    std::vector<int32_t> t{a, w.m_globe.m_nodes[a].neighbours[0]};
    while ((int)t.size() < n) t.push_back(w.m_globe.GetRotatedNeighbour(t.back(), t[t.size() - 2], 3));
    for (size_t k = 1; k + 1 < t.size(); k++) {
      EXPECT_GE(w.m_rails.AddPiece(t[k - 1], t[k], t[k + 1]), 0);
      EXPECT_GE(w.m_rails.AddPiece(t[k + 1], t[k], t[k - 1]), 0);
    }
    return t;
  }

  int32_t CityTile() const {
    return w.m_cities.m_cnt > 0 ? w.m_cities.m_loc[0] : -1;
  }
};

TEST_F(WorldTest, UpdateAddsTheFrameTimeInSinglePrecisionOnceAfterTheSteps) {
  FixedString t;
  t.Assign("x");
  w.m_textbubbles.Add(t, {0, 0, 0}, 1.0f);
  w.m_billows.Add({0, 0, 0}, {1, 0, 0});
  const float dt = 1.0f / 240.0f;
  const float frame = 12.0f * dt;  // 0.050000004f, one float step above 0.05f
  w.Update(12, dt);
  EXPECT_EQ(w.m_age, (double)frame);
  EXPECT_NE(w.m_age, 12.0 * (double)dt);
  EXPECT_EQ(w.m_textbubbles.m_age[0], frame);
  EXPECT_FLOAT_EQ(w.m_billows.m_age[0], 0.05f);

  // No steps: nothing ages, but the bubbles still see their update (with 0 seconds).
  w.m_textbubbles.m_life[0] = 0.0f;
  w.Update(0, dt);
  EXPECT_EQ(w.m_age, (double)frame);
  EXPECT_FLOAT_EQ(w.m_billows.m_age[0], 0.05f);
  EXPECT_EQ(w.m_textbubbles.m_cnt, 0);
}

TEST_F(WorldTest, EventsBeforeTheLinkAreLoggedAndDropped) {
  World lone(WORLD_MOON, "moonx", nullptr);
  LogCapture log;
  lone.SendEvent("soundeffect name=destroy");
  EXPECT_TRUE(log.Saw("There is no event queue."));

  out.Reset();
  w.SendEvent("intstat name=s_tracks delta=1");
  EXPECT_EQ(PacketMessages(out), std::vector<std::string>{"intstat name=s_tracks delta=1"});
}

TEST_F(WorldTest, ClearTileRemovesTheCityAndRefusesTilesOffTheGrid) {
  int32_t city = CityTile();
  ASSERT_GE(city, 0) << "the cover should hold a city";
  int32_t cities = w.m_cities.m_cnt;
  EXPECT_EQ(w.ClearTile(city, false), 1);
  EXPECT_EQ(w.m_cities.m_cnt, cities - 1);
  EXPECT_EQ(w.TileAttrib(city) & (TA_CITY | TA_URBAN), 0u);
  EXPECT_EQ(w.ClearTile(city, true), 0);

  LogCapture log;
  EXPECT_EQ(w.ClearTile(w.m_globe.m_sz, true), 0);
  EXPECT_EQ(w.ClearTile(-1, true), 0);
  EXPECT_EQ(log.asserts.size(), 2u);
}

TEST_F(WorldTest, DestructionLogsTheNameThenCleansUpInReverseOrder) {
  LogCapture log;
  ss.reset();
  ASSERT_GE(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "Destroying solarsystem 'Sol'");
  EXPECT_EQ(log.lines[1], "Destroying world 'plntx'");
  // Each component's clean-up line, in the reverse of the construction order.
  const char* const order[] = {"buildings.", "cities.", "billows.", "rails.",
                               "rocks.",     "trees.",  "items.",   "globe"};
  size_t at = 2;
  for (const char* part : order) {
    while (at < log.lines.size() && !(log.lines[at].rfind("Cleaned up ", 0) == 0 &&
                                      log.lines[at].find(part) != std::string::npos)) {
      at++;
    }
    EXPECT_LT(at, log.lines.size()) << part << " missing or out of order";
  }
}

// Record layout: the header, then each component's record in the saved order.
struct RecordLayout {
  std::vector<size_t> ends;  // end offset of the header and of each component record
};

static RecordLayout WorldRecordLayout(World& w) {
  RecordLayout l;
  size_t at = WORLD_HEADER_BYTES;
  l.ends.push_back(at);
  auto add = [&](auto& part) {
    at += RecordBytes([&](FileHandle f) { part.Serialize(f, true); }).size();
    l.ends.push_back(at);
  };
  add(w.m_buildings);
  add(w.m_items);
  add(w.m_globe);
  add(w.m_rocks);
  add(w.m_rails);
  add(w.m_trains);
  add(w.m_billows);
  add(w.m_stations);
  add(w.m_depots);
  add(w.m_cities);
  add(w.m_trees);
  add(w.m_minerals);
  return l;
}

// A world with something in every table: track with a freed slot, a train, a spaceport with
// stock, a depot, a billow.
static void WorldFill(WorldTest& t) {
  World& w = t.w;
  w.m_age = 1234.5;
  w.m_trf = Matrix44::MakeTranslation({0.5f, 0.0f, 0.0f});
  w.m_billows.Add({1, 2, 3}, {0, 0.5f, 0});
  const std::vector<int32_t> line = t.LayLine(300, 6);
  w.m_rails.Remove(2);  // a freed slot below the count is saved as it is
  ASSERT_EQ(w.m_trains.AddTrain(line[4]), 0);
  int32_t port = -1;
  for (int32_t t = 12; t < w.m_globe.m_sz && port < 0; t++) port = w.m_stations.AddSpaceport(-1, t, -1);
  ASSERT_EQ(port, 0);
  w.m_stations.m_inventory[port][PR_FOOD] = 33;
  // A depot as its record holds it: the main line (fr, md, to), the side track's tiles beside
  // md as a built one takes them, and the depot bit on md and the side track.
  Depots& d = w.m_depots;
  d.m_cnt = 1;
  d.m_fr[0] = line[0];
  d.m_md[0] = line[1];
  d.m_to[0] = line[2];
  d.m_en[0] = w.m_globe.GetRotatedNeighbour(line[0], line[1], -1);
  d.m_ex[0] = w.m_globe.GetRotatedNeighbour(line[1], line[2], -1);
  for (int32_t tile : {d.m_md[0], d.m_en[0], d.m_ex[0]}) w.m_globe.m_nodes[tile].attrib |= TA_DEPOT;
  d.m_name[0].Assign("Depot00");
  w.Update(3, 1.0f / 240.0f);
}

static uint64_t Fnv1a(const uint8_t* bytes, size_t n) {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < n; i++) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

// The saved format is the player's: a digest of each component's bytes in a filled world pins
// it, so a change to how a record is written shows here as the record it moved. (A change to
// the generated planet4 world moves them too.)
TEST_F(WorldTest, SavedRecordKeepsItsBytes) {
  WorldFill(*this);
  const std::vector<uint8_t> bytes = WorldBytes(w);
  const RecordLayout layout = WorldRecordLayout(w);
  ASSERT_EQ(bytes.size(), layout.ends.back());
  const struct {
    const char* record;
    size_t bytes;
    uint64_t digest;
  } pinned[] = {
      {"header", 336, 0xcd8354330e268faaull},   {"buildings", 9400, 0xac112127aa2aa101ull},
      {"items", 16840, 0xf46d3486d9dbf14eull},  {"globe", 410180, 0xf5cc24c748349d1cull},
      {"rocks", 83800, 0x8e901d1e05ad4252ull},  {"rails", 236, 0x8d71b51299ebf41aull},
      {"trains", 2904, 0xd6d3e7741c66c476ull},  {"billows", 57352, 0x8731856c78d65e26ull},
      {"stations", 1244, 0xfa9ad95bc36a418cull}, {"depots", 284, 0x3a84a2c2da063126ull},
      {"cities", 236, 0xae169e080f3fe185ull},   {"trees", 53822, 0xc90c340be17405adull},
      {"minerals", 12056, 0xca164657a3280b7eull},
  };
  ASSERT_EQ(layout.ends.size(), std::size(pinned));
  for (size_t i = 0; i < layout.ends.size(); i++) {
    const size_t from = i == 0 ? 0 : layout.ends[i - 1];
    EXPECT_EQ(layout.ends[i] - from, pinned[i].bytes) << pinned[i].record;
    EXPECT_EQ(Fnv1a(bytes.data() + from, layout.ends[i] - from), pinned[i].digest)
        << pinned[i].record;
  }
}

TEST_F(WorldTest, RecordRoundTripsByteForByte) {
  WorldFill(*this);
  std::vector<uint8_t> bytes = WorldBytes(w);
  ASSERT_EQ(bytes.size(), WorldRecordLayout(w).ends.back());
  ASSERT_EQ(memcmp(bytes.data(), "#Vyx", 4), 0);

  World fresh(WORLD_PLANET, "", nullptr);
  MemFile m;
  m.Set(bytes);
  EXPECT_EQ(fresh.Serialize(m.Handle(), false), bytes.size());
  EXPECT_STREQ(fresh.m_name.text, "plntx");
  EXPECT_EQ(fresh.m_age, w.m_age);
  EXPECT_EQ(fresh.m_billows.Count(), 1);
  EXPECT_EQ(fresh.m_cities.m_cnt, w.m_cities.m_cnt);
  EXPECT_EQ(fresh.m_rails.m_cnt, 8);
  EXPECT_TRUE(RA_TEST(fresh.m_rails.m_attrib[2], RA_DELETED));
  EXPECT_EQ(fresh.m_trains.m_cnt, 1);
  EXPECT_EQ(fresh.m_stations.m_cnt, 1);
  EXPECT_EQ(fresh.m_stations.m_inventory[0][PR_FOOD], 33);
  EXPECT_STREQ(fresh.m_depots.m_name[0].text, "Depot00");
  // End frames are not saved: they are recomputed from the globe read before the rails.
  EXPECT_EQ(memcmp(&fresh.m_rails.m_entryframes[5], &w.m_rails.m_entryframes[5],
                   sizeof(RailFrame)), 0);
  EXPECT_EQ(WorldBytes(fresh), bytes);
}

TEST_F(WorldTest, RefusesCorruptRecords) {
  const std::vector<int32_t> line = LayLine(300, 6);
  const int32_t cnt = w.m_rails.m_cnt;
  ASSERT_EQ(cnt, 8);
  const std::vector<uint8_t> good = WorldBytes(w);
  const RecordLayout layout = WorldRecordLayout(w);
  const size_t rails = layout.ends[4], trains = layout.ends[5], billows = layout.ends[6];
  const size_t stations = layout.ends[7], depots = layout.ends[8];
  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  auto patched = [&](const char* what, size_t at, const void* v, size_t n) {
    std::vector<uint8_t> b = good;
    memcpy(b.data() + at, v, n);
    cases.push_back({what, b});
  };
  patched("bad magic", 0, "#Vyz", 4);
  int32_t v103 = 103;
  patched("version 103", 4, &v103, 4);
  std::vector<uint8_t> noNul(255, 'a');
  patched("a name without NUL", 9, noNul.data(), noNul.size());
  uint8_t len255 = 255;
  patched("a name length of 255", 8, &len255, 1);
  const int32_t sz = w.m_globe.m_sz, minus1 = -1, over = MAXRAILS + 1, far = line[0];
  patched("rails count -1", rails, &minus1, 4);
  patched("rails count 3001", rails, &over, 4);
  patched("last created piece past the count", rails + 4, &cnt, 4);
  patched("a live piece entering from tile m_sz", rails + 12 + 4 * cnt, &sz, 4);
  patched("a live piece leaving to a tile that is no neighbour", rails + 12 + 16 * cnt - 4, &far, 4);
  int32_t link3000 = MAXRAILS;
  patched("a follow link of 3000", rails + 12 + 16 * cnt + 4, &link3000, 4);
  const int32_t trains41 = MAXTRAINS + 1;
  patched("trains count 41", trains, &trains41, 4);
  int32_t head2048 = 2048;
  patched("billows head 2048", billows, &head2048, 4);
  const int32_t stations41 = MAXSTATIONS + 1, depots21 = MAXDEPOTS + 1;
  patched("stations count 41", stations, &stations41, 4);
  patched("depots count 21", depots, &depots21, 4);
  patched("depots count -1", depots, &minus1, 4);
  cases.push_back({"empty file", {}});
  for (size_t i = 0; i + 1 < layout.ends.size(); i++) {
    cases.push_back({"cut after record " + std::to_string(i),
                     std::vector<uint8_t>(good.begin(), good.begin() + (long)layout.ends[i])});
  }
  cases.push_back({"cut inside the header",
                   std::vector<uint8_t>(good.begin(), good.begin() + 100)});

  for (const Case& c : cases) {
    auto fresh = std::make_unique<World>(WORLD_PLANET, "plntx", nullptr);
    MemFile m;
    m.Set(c.bytes);
    LogCapture log;
    EXPECT_EQ(fresh->Serialize(m.Handle(), false), 0u) << c.what;
    EXPECT_FALSE(log.lines.empty()) << c.what;
    EXPECT_STREQ(fresh->m_name.text, "plntx") << c.what;
  }
}

TEST_F(WorldTest, HeaderRefusalsNameTheirReason) {
  std::vector<uint8_t> bytes = WorldBytes(w);
  int32_t v103 = 103;
  memcpy(bytes.data() + 4, &v103, 4);
  MemFile m;
  m.Set(bytes);
  LogCapture log;
  EXPECT_EQ(w.Serialize(m.Handle(), false), 0u);
  EXPECT_TRUE(log.Saw("Incompatible saved game. Expected version 104, got version 103"));

  bytes[0] = 'x';
  m.Set(bytes);
  EXPECT_EQ(w.Serialize(m.Handle(), false), 0u);
  EXPECT_TRUE(log.Saw("Invalid or corrupt saved game."));
}

}  // namespace

// What keyboard back-tracking leaves is a World the game wrote, and it loads: the piece last
// removed and a piece on a train's earlier plan lie above the count the removal lowered.
TEST_F(WorldTest, LoadsTheTrackBackTrackingLeaves) {
  const std::vector<int32_t> line = LayLine(300, 6);
  Rails& r = w.m_rails;
  ASSERT_EQ(w.m_trains.AddTrain(line[1]), 0);
  const int32_t top = r.m_cnt - 1;
  w.m_trains.m_path[0][0] = top;  // planned before the piece went
  w.m_trains.m_pathlen[0] = 1;
  r.m_lastcreated = top;
  r.Extend(0, 0, 0, 1);
  ASSERT_EQ(r.m_lastremoved, top);
  ASSERT_LE(r.m_cnt, top);
  const std::vector<uint8_t> bytes = WorldBytes(w);
  World fresh(WORLD_PLANET, "", nullptr);
  MemFile m;
  m.Set(bytes);
  LogCapture log;
  EXPECT_EQ(fresh.Serialize(m.Handle(), false), bytes.size());
  EXPECT_EQ(fresh.m_rails.m_lastremoved, top);
  EXPECT_EQ(WorldBytes(fresh), bytes);
}
