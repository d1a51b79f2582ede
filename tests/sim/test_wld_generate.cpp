// World generation on the shipped worlds: every new game finishes with its stations, depots,
// spaceports and loopings, the same settings always give the same game, and worlds that
// cannot take what generation places end with failure lines instead of looping for ever.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "tests/engine/log_capture.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool c_sanitized = true;
#else
constexpr bool c_sanitized = false;
#endif

uint64_t DigestAdd(uint64_t h, int64_t v) {
  for (int i = 0; i < 8; i++) {
    h ^= (uint64_t)(v >> (8 * i)) & 0xFF;
    h *= 1099511628211ull;
  }
  return h;
}

// What generation placed: stations, depots, track, cities, deposits and the cover's totals.
uint64_t PlacementDigest(const SolarSystem& ss) {
  uint64_t h = 14695981039346656037ull;
  for (const World* w : ss.m_wlds) {
    if (!w) continue;
    h = DigestAdd(h, w->m_globe.m_sz);
    for (int32_t i = 0; i < w->m_stations.m_cnt; i++) {
      h = DigestAdd(h, w->m_stations.m_attrib[i] & SA_KINDMASK);
      h = DigestAdd(h, w->m_stations.m_loc[i]);
    }
    for (int32_t i = 0; i < w->m_depots.m_cnt; i++) h = DigestAdd(h, w->m_depots.m_md[i]);
    for (int32_t i = 0; i < w->m_rails.m_cnt; i++) {
      h = DigestAdd(h, w->m_rails.m_frtile[i] * 1000003ll + w->m_rails.m_mdtile[i]);
      h = DigestAdd(h, w->m_rails.m_totile[i] * 1000003ll + w->m_rails.m_attrib[i]);
    }
    for (int32_t i = 0; i < w->m_cities.m_cnt; i++) h = DigestAdd(h, w->m_cities.m_loc[i]);
    for (int32_t k = 0; k < NUMMINERALS; k++) h = DigestAdd(h, w->m_minerals.m_counts[k]);
    h = DigestAdd(h, w->m_trees.Total());
    h = DigestAdd(h, w->m_rocks.Total());
    h = DigestAdd(h, w->m_buildings.m_cnt);
  }
  return h;
}

int32_t CountStations(const World& w, int32_t kind) {
  int32_t n = 0;
  for (int32_t i = 0; i < w.m_stations.m_cnt; i++) {
    n += w.m_stations.IsLive(i) && (w.m_stations.m_attrib[i] & SA_KINDMASK) == (1u << kind);
  }
  return n;
}

int32_t CountTiles(const World& w, uint64_t bit) {
  int32_t n = 0;
  for (int32_t t = 0; t < w.m_globe.m_sz; t++) n += (w.m_globe.m_nodes[t].attrib & bit) != 0;
  return n;
}

std::vector<uint8_t> GameBytes(SolarSystem& ss) {
  std::vector<uint8_t> all;
  for (World* w : ss.m_wlds) {
    std::vector<uint8_t> b = WorldBytes(*w);
    all.insert(all.end(), b.begin(), b.end());
  }
  return all;
}

}  // namespace

TEST(WorldGenerate, SameSettingsGiveTheSameGame) {
  auto a = WorldBuildNewGame(3, 7);
  auto b = WorldBuildNewGame(3, 7);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(GameBytes(*a), GameBytes(*b));
  // Pinned: a change here changes every player's worlds. It holds in every build (the
  // generation uses only + - x / sqrt, our noise and our generator, without contraction).
  EXPECT_EQ(PlacementDigest(*a), 7900676061000974265ull);
  auto other = WorldBuildNewGame(3, 8);
  ASSERT_TRUE(other);
  EXPECT_NE(PlacementDigest(*other), PlacementDigest(*a));
}

// Every size the menu offers, every variant: generation ends, with the depots, both
// spaceports and the moon's loopings where they belong.
TEST(WorldGenerate, EveryNewGameFinishesWithItsPlacements) {
  struct Seen {
    int32_t size, variant;
  };
  std::vector<Seen> cases;
  for (int32_t size = 3; size <= 5; size++) {
    for (int32_t variant = 0; variant < 24; variant++) {
      // The sanitizer build takes one variant per size and the one with loopings: the same
      // code paths at a tenth of the time.
      if (c_sanitized && variant != size && variant != 23) continue;
      cases.push_back({size, variant});
    }
  }
  for (const Seen& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " variant " << c.variant);
    LogCapture log;
    auto ss = WorldBuildNewGame(c.size, c.variant);
    ASSERT_TRUE(ss);
    const World& planet = *ss->m_wlds[WORLD_PLANET];
    const World& moon = *ss->m_wlds[WORLD_MOON];
    EXPECT_EQ(planet.m_depots.m_cnt, 4);
    EXPECT_EQ(moon.m_depots.m_cnt, 2);
    EXPECT_EQ(CountTiles(planet, TA_LAUNCHTOWER), 1);
    EXPECT_EQ(CountTiles(moon, TA_LAUNCHTOWER), 1);
    EXPECT_EQ(CountStations(planet, SK_SPACEPORT), 1);
    EXPECT_EQ(CountStations(moon, SK_MOONBASE), 1);
    EXPECT_EQ(CountStations(moon, SK_MOONLAB), 1);
    ASSERT_EQ(ss->m_rocketships.m_cnt, 1);
    EXPECT_EQ(ss->m_rocketships.m_stage[0], RS_WAIT);
    EXPECT_TRUE(planet.TileAttrib(ss->m_rocketships.m_loc_fr[0]) & TA_LAUNCHTOWER);
    EXPECT_EQ(moon.m_rails.CountByAttrib(RA_LOOPING, RA_LOOPING), c.variant == 23 ? 4 : 0);
    EXPECT_EQ(planet.m_rails.CountByAttrib(RA_LOOPING, RA_LOOPING), 0);
    EXPECT_FALSE(log.Saw("Failed to place space port"));
    EXPECT_FALSE(log.Saw("Failed to place depot"));
    EXPECT_TRUE(log.asserts.empty()) << log.asserts[0];
  }
}

// Worlds on which nothing fits: every placement that finds no place says so once, and the
// generation ends.
TEST(WorldGenerate, WorldsThatTakeNothingEndWithFailureLines) {
  struct Case {
    const char* what;
    bool moon;
    void (*spoil)(World&);
    std::vector<std::string> lines;
  };
  auto flood = [](World& w) {
    for (int32_t t = 0; t < w.m_globe.m_sz; t++) {
      w.m_globe.m_nodes[t].height = 0;
      w.m_globe.m_nodes[t].terrain = TERRAIN_WATER;
    }
  };
  auto fillStations = [](World& w) { w.m_stations.m_cnt = MAXSTATIONS; };
  const Case cases[] = {
      {"planet of sea", false, flood,
       {"Failed to place farm nr 0 on patch -1", "Failed to place Smelter nr 0 of 3.",
        "Failed to place University nr 0 of 1.", "Failed to place depot nr 0 of 4.",
        "Failed to place passenger terminal nr 0 on patch -1"}},
      {"moon of sea", true, flood,
       {"Failed to place MoonLab nr 0 of 1.", "Failed to place depot nr 0 of 2."}},
      {"full station table", false, fillStations,
       {"Failed to place Smelter nr 0 of 3.", "Failed to place Bakery nr 0 of 3.",
        "Failed to place mine nr 0 on patch"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w(c.moon ? WORLD_MOON : WORLD_PLANET, c.moon ? "moonx" : "plntx", nullptr);
    ASSERT_TRUE(WorldBuildGlobe(w, 4, 5));
    c.spoil(w);
    LogCapture log;
    if (c.moon) {
      w.GenerateMoon(0);
    } else {
      w.GeneratePlanet(3);
    }
    for (const std::string& line : c.lines) EXPECT_TRUE(log.Saw(line)) << line;
    // At most one line per station, depot or looping asked for, not one per draw.
    int failures = 0;
    for (const std::string& l : log.lines) failures += l.rfind("Failed to place", 0) == 0;
    EXPECT_LE(failures, c.moon ? 10 : 39);
  }
}

namespace {
struct PlanetWorldTest : testing::Test {
  Packet out;
  std::unique_ptr<SolarSystem> ss = SolarSystemPlanet4(&out);
  World& w = *ss->m_wlds[WORLD_PLANET];

  // A straight piece through a hexagon whose two ends pass `ends(fr, md, to)`; -1 when none.
  template <class Fits>
  int32_t StraightPiece(Fits fits) {
    for (int32_t md = 12; md < w.m_globe.m_sz; md++) {
      const TileNode& n = w.m_globe.m_nodes[md];
      if (n.cardinality != 6 || (n.attrib & (TA_RAILS | TA_STATION | TA_URBAN))) continue;
      int32_t fr = n.neighbours[3], to = n.neighbours[0];
      if (fits(fr, md, to)) return w.m_rails.AddPiece(fr, md, to);
    }
    return -1;
  }
  int32_t Level(int32_t t) const {
    return w.m_globe.m_nodes[t].height < 0 ? 0 : w.m_globe.m_nodes[t].height;
  }
};
}  // namespace

TEST_F(PlanetWorldTest, LaunchTowerOnAHumpIsRefusedAndChangesNothing) {
  int32_t piece = StraightPiece([&](int32_t fr, int32_t md, int32_t to) {
    return Level(md) == Level(fr) + 1 && Level(fr) == Level(to);
  });
  ASSERT_GE(piece, 0);
  std::vector<uint8_t> before = WorldBytes(w);
  EXPECT_FALSE(w.BuildLaunchTower(piece));
  EXPECT_EQ(WorldBytes(w), before);
}

TEST_F(PlanetWorldTest, SpaceportLaysTheWholeLaunchLine) {
  LogCapture log;
  const int32_t t = w.PlaceSpaceport();
  ASSERT_GE(t, 0);
  EXPECT_TRUE(log.asserts.empty());
  EXPECT_TRUE(w.TileAttrib(t) & TA_LAUNCHTOWER);
  int32_t tower = w.m_rails.CountByAttrib(RA_TOWER, RA_TOWER);
  int32_t twin = w.m_rails.CountByAttrib(RA_TOWERTWIN | RA_ONEWAY, RA_TOWERTWIN | RA_ONEWAY);
  EXPECT_EQ(tower, 1);
  EXPECT_EQ(twin, 1);
  const int32_t fr = w.m_rails.m_frtile[w.m_rails.Find(-1, t, -1)];
  const int32_t to = w.m_rails.m_totile[w.m_rails.Find(fr, t, -1)];
  const int32_t out = w.m_rails.Find(t, to, -1);
  ASSERT_GE(out, 0);
  EXPECT_TRUE(RA_TEST(w.m_rails.m_attrib[out], RA_SIGNAL));  // the tower's exit signal
  EXPECT_EQ(w.m_rails.m_cnt, 6);  // the tower, its twin and two pieces on either side
  EXPECT_EQ(CountTiles(w, TA_TUNNELIN), 1);
  EXPECT_EQ(CountTiles(w, TA_TUNNELEX), 1);
  int32_t named = 0;
  for (int32_t b = 0; b < w.m_buildings.m_cnt; b++) {
    named += strcmp(w.m_buildings.m_name[b].text, "tunnel") == 0 ||
             strcmp(w.m_buildings.m_name[b].text, "launchtower") == 0;
  }
  EXPECT_EQ(named, 3);
  EXPECT_EQ(CountStations(w, SK_SPACEPORT), 1);
  EXPECT_TRUE(log.Saw("Placing spaceport at tile"));
}

// With the building table full the raises make no foundations: nothing is renamed, and the
// table stays as it was.
TEST_F(PlanetWorldTest, SpaceportOnAFullBuildingTableRenamesNothing) {
  while (w.m_buildings.m_cnt < MAXBUILDINGS) w.m_buildings.Add("filler", 20, 0);
  std::vector<std::string> names;
  for (const FixedString& n : w.m_buildings.m_name) names.push_back(n.text);
  LogCapture log;
  EXPECT_GE(w.PlaceSpaceport(), 0);
  EXPECT_EQ(w.m_buildings.m_cnt, MAXBUILDINGS);
  for (int32_t b = 0; b < MAXBUILDINGS; b++) EXPECT_EQ(w.m_buildings.m_name[b].text, names[b]);
  EXPECT_FALSE(log.asserts.empty());  // reported, not hidden
}

// A looping whose second piece the rails refuse leaves no half behind.
TEST_F(PlanetWorldTest, RefusedLoopingLeavesNoHalfBehind) {
  // The reverse piece already lies on every tile a looping could take, so the second piece of
  // each try is refused.
  int32_t blocked = 0;
  for (int32_t t = 0; t < w.m_globe.m_sz && w.m_rails.m_cnt < MAXRAILS; t++) {
    const TileNode& n = w.m_globe.m_nodes[t];
    int32_t a = n.neighbours[0], b = n.neighbours[3];
    if (n.cardinality != 6 || a < 0 || b < 0) continue;
    blocked += w.m_rails.AddPiece(b, t, a) >= 0;
  }
  ASSERT_GT(blocked, 0);
  const int32_t pieces = w.m_rails.CountByAttrib(RA_DELETED, 0);
  LogCapture log;
  w.PlaceLoopings(1);
  EXPECT_TRUE(log.Saw("Failed to place looping nr 0 of 1."));
  EXPECT_EQ(w.m_rails.CountByAttrib(RA_DELETED, 0), pieces);
  EXPECT_EQ(w.m_rails.CountByAttrib(RA_LOOPING, RA_LOOPING), 0);
}
