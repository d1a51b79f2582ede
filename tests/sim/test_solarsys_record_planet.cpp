// The planet components' records inside real saved games: every game the game itself makes,
// played for a while and changed as a player changes it, loads back; a value it cannot make,
// one field at a time, is refused with one line naming the record and the field.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game_image.h"
#include "sim_fixture.h"
#include "tests/engine/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// Where the record `rec` of world `wi` starts in the saved image of ss.
size_t RecordOffset(SolarSystem& ss, int wi, WorldRecord rec) {
  // The walk repeats the order in which the image is laid out: one header for the whole game, then
  // for each world its own header followed by its records. World 1 and record 2, for example, give
  // the game header, world 0 whole, world 1's header and its records 0 and 1. Every world up to wi
  // has to exist, since each one is dereferenced.
  size_t at = SOLARSYSTEM_HEADER_BYTES;
  for (int i = 0; i <= wi; i++) {
    at += WORLD_HEADER_BYTES;
    // The sizes are taken from the live world and not from the image, so an offset only fits an
    // image made from ss in its present state. Changing the game between the two would shift every
    // later record.
    const std::array<size_t, WREC_COUNT> sizes = WorldRecordSizes(*ss.m_wlds[i]);
    const int stop = i == wi ? rec : WREC_COUNT;
    for (int p = 0; p < stop; p++) at += sizes[p];
  }
  return at;
}

// Plays a game as a player would change its planet: a few seconds of ticks, a city and a
// depot cleared away, a tile raised three foundations high, and more ticks.
void GamePlay(SolarSystem& ss) {
  // 240 steps of 1/240 make one second, and the 480 at the end two more, so the changes below fall
  // between two stretches of play and their effects are played on before the game is saved.
  ss.Update(240, 1.0f / 240.0f);
  World& w = *ss.m_wlds[WORLD_PLANET];
  // The last city in the table is the one cleared. The test on the count keeps an empty table from
  // being read at index -1.
  if (w.m_cities.m_cnt > 0) w.ClearTile(w.m_cities.m_loc[w.m_cities.m_cnt - 1], true);
  // Only the first depot found is cleared; a planet without one passes through unchanged.
  for (int t = 0; t < w.m_globe.m_sz; t++) {
    if (w.m_globe.m_nodes[t].attrib & TA_DEPOT) {
      w.ClearTile(t, true);
      break;
    }
  }
  for (int t = 0; t < w.m_globe.m_sz; t++) {
    // The tile to raise must be buildable and carry none of these bits, so that the foundations
    // don't land under a city, track, station or depot. The first such tile is taken and the loop
    // ends there.
    const uint64_t busy = TA_URBAN | TA_RAILS | TA_STATION | TA_DEPOT;
    if ((w.m_globe.m_nodes[t].attrib & TA_BUILDABLE) && !(w.m_globe.m_nodes[t].attrib & busy)) {
      w.ClearTile(t, true);
      for (int i = 0; i < 3; i++) w.m_globe.AddFoundation(t);
      break;
    }
  }
  ss.Update(480, 1.0f / 240.0f);
}

// The name becomes the tail of the test's name, so it has to be unique in the table and made of
// letters, digits and underscores only.
struct GameCase {
  const char* name;
  int32_t size, variant;  // size 0: the tutorial's Sandbox
};
const GameCase gameCases[] = {{"size2_variant5", 2, 5},   {"size3_variant0", 3, 0},
                              {"size3_variant23", 3, 23}, {"size4_variant11", 4, 11},
                              {"sandbox", 0, 0}};

class PlanetRecordsOfGames : public testing::TestWithParam<GameCase> {};

}  // namespace

// Every value a generated, played and changed game holds is one the load accepts; the game
// loads back to the same bytes.
TEST_P(PlanetRecordsOfGames, AcceptEveryValueThePlayedGameHolds) {
  const GameCase& c = GetParam();
  std::unique_ptr<SolarSystem> ss;
  {
    // The folders are redirected only while the game is generated; the scope ends before play and
    // loading. The game pointer is declared outside the block so that it outlives the scope.
    FileFoldersScope folders(TempDirShared().path(), TestProgramFolder());
    ss.reset(c.size == 0 ? SolarSystemGenerateTutorial()
                         : SolarSystemGenerate(WorldBuildSettings(c.size, c.variant)));
  }
  ASSERT_TRUE(ss);
  GamePlay(*ss);
  // The image is taken after the last change and nothing touches the game afterwards, which is
  // what makes the byte comparison at the end meaningful.
  const std::vector<uint8_t> image = GameImage(*ss);
  LogCapture log;
  MemFile m;
  m.Set(image);
  // The receiving game is built with the same name and has a moon only if the source has one, so
  // that its worlds match those stored in the image.
  SolarSystem back(ss->m_name.text, ss->m_wlds[WORLD_MOON] != nullptr);
  // With false, Serialize reads and returns the bytes it consumed. Matching the full image size
  // shows that no record was refused and nothing was left over.
  EXPECT_EQ(back.Serialize(m.Handle(), false), image.size());
  // The size check alone would only say that the load failed; this loop puts the refusal's own
  // text, with its record and field, into the test output.
  for (const std::string& l : log.lines) {
    EXPECT_EQ(l.find("Refused"), std::string::npos) << l;
  }
  // Saving the loaded game again catches a field that was accepted but came back altered, which
  // the byte count could not show.
  EXPECT_EQ(GameImage(back), image);
}

// The generator returns the case's own name, so a failure reads size3_variant23 instead of a bare
// index.
INSTANTIATE_TEST_SUITE_P(Games, PlanetRecordsOfGames, testing::ValuesIn(gameCases),
                         [](const testing::TestParamInfo<GameCase>& i) { return i.param.name; });

namespace {

// One new game for the damage tables.
class PlanetRecordsDamaged : public NewGameImageSuite {
 protected:
  // One damage: the bytes in value overwrite the image from at, and line is the text the log must
  // then hold. The text may be just a part of the logged line, as the shorter rows show.
  struct Row {
    std::string what;
    size_t at;  // offset in the image
    std::vector<uint8_t> value;
    std::string line;
  };
  // Each row damages a fresh copy, so no damage carries over into the next row. The bounds check
  // comes before the memcpy because a wrong offset would otherwise write past the buffer; when it
  // fails, the remaining rows are not run.
  static void RowsExpectRefused(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
      SCOPED_TRACE(r.what);
      std::vector<uint8_t> bad = *image;
      ASSERT_LE(r.at + r.value.size(), bad.size());
      memcpy(&bad[r.at], r.value.data(), r.value.size());
      LogCapture log;
      EXPECT_EQ(GameRead(bad), 0u);
      EXPECT_TRUE(log.Saw(r.line)) << r.line;
      // Exactly one line may contain the record marker, so a load that went on after its first
      // refusal and reported a second field would fail here even though the expected line was
      // seen.
      int refusals = 0;
      for (const std::string& l : log.lines) refusals += l.find(" record: ") != std::string::npos;
      EXPECT_EQ(refusals, 1);
    }
  }
};

// The argument's type decides how many bytes a row overwrites: Bytes(4) gives four,
// Bytes<uint8_t>(4) gives one. A one-byte field needs the explicit type, or the write would spill
// into the fields after it.
template <class T>
std::vector<uint8_t> Bytes(T v) {
  std::vector<uint8_t> b(sizeof v);
  memcpy(b.data(), &v, sizeof v);
  return b;
}
const float fNaN = std::numeric_limits<float>::quiet_NaN();
const float fInf = std::numeric_limits<float>::infinity();

}  // namespace

TEST_F(PlanetRecordsDamaged, GlobeFieldsOutOfRangeOrNotFinite) {
  const Globe& g = game->m_wlds[WORLD_PLANET]->m_globe;
  const size_t rec = RecordOffset(*game, WORLD_PLANET, WREC_GLOBE);
  const int32_t sz = g.m_sz, nc = g.m_numcontinents;
  // The record opens with four 4-byte values, m_sz, m_radius, m_hexw and m_numcontinents, at 0, 4,
  // 8 and 12. Then come one 4-byte size per continent, the nodes, the frames, the heights and the
  // continents' tile lists. With 5 continents the nodes start at 16 + 20 = 36.
  const size_t nodes = rec + 16 + 4 * (size_t)nc;
  const size_t trfs = nodes + sizeof(TileNode) * sz, heights = trfs + sizeof(Matrix44) * sz;
  const size_t lists = heights + 4 * (size_t)sz;
  // A land hexagon in the middle of the grid and its record.
  int t = 12;
  while (!(TerrainIsLand(g.m_nodes[t].terrain) && g.m_nodes[t].cardinality == 6)) t++;
  const TileNode& n = g.m_nodes[t];
  // Turns a field's offset inside TileNode into its place in the image for the chosen tile t.
  auto node = [&](size_t field) { return nodes + sizeof(TileNode) * t + field; };
  const std::string tn = "m_nodes[" + std::to_string(t) + "]";
  // The stranger must be a real tile number, so that the range check lets it through and only the
  // check that neighbours name each other can refuse it. The row expects its line from the closing
  // bracket on, leaving open which tile is named.
  int stranger = 0;  // a tile that is not a neighbour of t
  while (stranger == t || g.FindEdge(t, stranger) >= 0) stranger++;
  // Where a range has an end, the rows take the value just past it: continent nc when 0..nc-1 is
  // allowed. Offsets inside an array count in 4-byte steps, so edgecost + 4 is edgecost[1]. A
  // frame is sixteen floats with the X axis first and the translation from float 12. The small
  // shifts, 1.01 times the translation and 0.01 on the height, are finite and plausible alone and
  // fail only against the other stored values.
  const std::vector<Row> rows = {
      {"m_sz + 1", rec, Bytes(sz + 1), "m_contsizes do not add up to m_sz"},
      {"m_radius NaN", rec + 4, Bytes(fNaN), "globe record: m_radius is not a positive number"},
      {"m_radius 0", rec + 4, Bytes(0.0f), "globe record: m_radius is not a positive number"},
      {"m_hexw inf", rec + 8, Bytes(fInf), "globe record: m_hexw is outside 0..2"},
      {"m_numcontinents 251", rec + 12, Bytes(251), "m_numcontinents is outside 1..250"},
      {"m_contsizes[0] 0", rec + 16, Bytes(0), "m_contsizes[0] is not positive"},
      {"terrain 4", node(offsetof(TileNode, terrain)), Bytes<uint8_t>(4), tn + " is no grid tile: its terrain is outside 1..3"},
      {"terrain 0", node(offsetof(TileNode, terrain)), Bytes<uint8_t>(0), tn + " is no grid tile: its terrain is outside 1..3"},
      {"attrib bit 19", node(offsetof(TileNode, attrib)), Bytes(n.attrib | 1ull << TA_NUMBITS),
       tn + " is no grid tile: its attrib has unknown bits"},
      {"continent one past", node(offsetof(TileNode, continent)), Bytes<uint8_t>((uint8_t)nc),
       tn + ".continent is outside 0.." + std::to_string(nc - 1)},
      {"cardinality 7", node(offsetof(TileNode, cardinality)), Bytes<int8_t>(7), tn + " is no grid tile"},
      {"nr one past", node(offsetof(TileNode, nr)), Bytes(t + 1), tn + " is no grid tile"},
      {"pos.y NaN", node(offsetof(TileNode, pos) + 4), Bytes(fNaN), tn + " is no grid tile: its pos lies outside the globe"},
      {"pos out of the globe", node(offsetof(TileNode, pos)), Bytes(n.pos * 2.0f),
       tn + " is no grid tile: its pos lies outside the globe"},
      {"neighbours[2] one past the grid", node(offsetof(TileNode, neighbours) + 8), Bytes(sz),
       tn + " is no grid tile"},
      {"neighbours[2] a stranger", node(offsetof(TileNode, neighbours) + 8), Bytes(stranger),
       "] is no grid tile: a neighbour does not name it back"},
      {"edgecost[1] one past", node(offsetof(TileNode, edgecost) + 4), Bytes(1001),
       tn + ".edgecost[1] is no step cost"},
      {"edgecost[1] -2", node(offsetof(TileNode, edgecost) + 4), Bytes(-2), tn + ".edgecost[1] is no step cost"},
      {"m_trfs NaN", trfs + sizeof(Matrix44) * t + 4 * 5, Bytes(fNaN),
       "m_trfs[" + std::to_string(t) + "] is not the frame of the tile's top"},
      {"m_trfs X axis doubled", trfs + sizeof(Matrix44) * t, Bytes(g.m_trfs[t].GetXAxis() * 2.0f),
       "m_trfs[" + std::to_string(t) + "] is not the frame of the tile's top"},
      {"m_trfs translation off the top", trfs + sizeof(Matrix44) * t + 4 * 12,
       Bytes(g.m_trfs[t].GetTranslation() * 1.01f), "m_trfs[" + std::to_string(t) + "] is not the frame"},
      {"m_heights NaN", heights + 4 * t, Bytes(fNaN), "m_heights[" + std::to_string(t) + "] is not its frame's distance"},
      {"m_heights + 0.01", heights + 4 * t, Bytes(g.m_heights[t] + 0.01f),
       "m_heights[" + std::to_string(t) + "] is not its frame's distance"},
      {"m_continents[0][0] one past", lists, Bytes(sz), "m_continents[0][0] is not a tile of its own"},
  };
  RowsExpectRefused(rows);
}

// 4096 random bytes written at a third of a real saved game fall inside the planet's globe
// record; the load through the shell's call refuses it.
TEST_F(PlanetRecordsDamaged, RandomBytesAtAThirdAreRefused) {
  TempDir user{"qmsaveplanet"};
  // Save and load both go by the bare file name, so the scope has to stay open until the load at
  // the end has run.
  FileFoldersScope folders(user.path(), TestProgramFolder());
  ASSERT_TRUE(SolarSystemSave(*game, "autosave.dat"));
  std::vector<uint8_t> bytes = *image;
  const size_t at = bytes.size() / 3;
  const size_t globe = RecordOffset(*game, WORLD_PLANET, WREC_GLOBE);
  // The noise must start after the globe record does and end before the rocks record starts. If
  // the layout or the game's size ever moves a third of the file elsewhere, these two checks fail
  // first and not the message check below.
  ASSERT_GT(at, globe);
  ASSERT_LT(at + 4096, RecordOffset(*game, WORLD_PLANET, WREC_ROCKS));
  // The fixed seed gives the same noise on every run and platform, so a failure can be repeated.
  std::mt19937 rng(24);
  for (size_t i = 0; i < 4096; i++) bytes[at + i] = (uint8_t)rng();
  // Replaces the file just saved with the damaged image under the same name.
  std::ofstream(user / "autosave.dat", std::ios::binary)
      .write((const char*)bytes.data(), (std::streamsize)bytes.size());
  LogCapture log;
  EXPECT_EQ(SolarSystemLoad("autosave.dat"), nullptr);
  // Which globe field is hit first depends on the noise, so the expected text stops at the common
  // prefix of the field names. On failure the last logged line is shown.
  EXPECT_TRUE(log.Saw("Refused saved globe record: m_")) << (log.lines.empty() ? "" : log.lines.back());
}

TEST_F(PlanetRecordsDamaged, ItemsAndBuildingsFieldsOutOfRangeOrNotFinite) {
  World& w = *game->m_wlds[WORLD_PLANET];
  const int32_t sz = w.m_globe.m_sz;
  // Each table is its count, then each field's array of that many entries in turn.
  const size_t items = RecordOffset(*game, WORLD_PLANET, WREC_ITEMS) + 4;
  const size_t ni = (size_t)w.m_items.m_cnt;
  // Items are stored as all tiles, all names, all types and so on, so each start is the one before
  // plus its entry size times ni. With 3 items the types begin 3 * (4 + sizeof(FixedString)) bytes
  // after the tiles.
  const size_t iLoca = items, iType = items + (4 + sizeof(FixedString)) * ni;
  const size_t iAttr = iType + 4 * ni, iTphs = iAttr + 4 * ni, iTspe = iTphs + 4 * ni;
  const size_t buildings = RecordOffset(*game, WORLD_PLANET, WREC_BUILDINGS) + 4;
  const size_t nb = (size_t)w.m_buildings.m_cnt;
  // Buildings differ from items in order: the names come first, then the tiles, then the frames.
  const size_t bName = buildings, bLoca = buildings + sizeof(FixedString) * nb;
  const size_t bTrfs = bLoca + 4 * nb;
  ASSERT_GT(ni, 0u);
  ASSERT_GT(nb, 0u);
  // Building 0 has to carry a name: the row with tile -1 is refused because a named building needs
  // a tile.
  ASSERT_GT(w.m_buildings.m_name[0].length, 0);
  // A FixedString starts with its length byte, so 1 + length is the NUL after the text, which the
  // unterminated row overwrites. A tile of -2 is refused by the table's own record, while one past
  // the grid is reported under the globe record, which holds the grid's size. nextafter gives the
  // smallest float above 2, pinning 2 as the limit. The skewed frame gets its Y axis written over
  // its X axis, so two axes coincide.
  const std::vector<Row> rows = {
      {"m_loca[0] -2", iLoca, Bytes(-2), "items record: m_loca[0] is no tile"},
      {"m_loca[0] one past the grid", iLoca, Bytes(sz), "globe record: an item stands off the grid"},
      {"m_type[0] one past the table", iType, Bytes(NUMITEMTYPES), "items record: m_type[0] is not the row of its name"},
      {"m_attr[0] bit 1", iAttr, Bytes(2), "items record: m_attr[0] has unknown bits"},
      {"m_tphs[0] 1", iTphs, Bytes(1.0f), "items record: m_tphs[0] is outside 0..1"},
      {"m_tphs[0] NaN", iTphs, Bytes(fNaN), "items record: m_tphs[0] is outside 0..1"},
      {"m_tspe[0] above 2", iTspe, Bytes(std::nextafter(2.0f, 3.0f)), "items record: m_tspe[0] is outside 0..2"},
      {"m_tspe[0] inf", iTspe, Bytes(fInf), "items record: m_tspe[0] is outside 0..2"},
      {"m_name[0] unterminated", bName + 1 + w.m_buildings.m_name[0].length, Bytes<uint8_t>('x'),
       "buildings record: m_name[0] is not a sound text"},
      {"m_loca[0] -2", bLoca, Bytes(-2), "buildings record: m_loca[0] is no tile"},
      {"m_loca[0] -1 with a name", bLoca, Bytes(-1), "buildings record: m_loca[0] is no tile"},
      {"m_loca[0] one past the grid", bLoca, Bytes(sz), "globe record: a building stands off the grid"},
      {"m_trfs[0] NaN", bTrfs + 4 * 9, Bytes(fNaN), "buildings record: m_trfs[0] is no frame on the grid"},
      {"m_trfs[0] off the globe", bTrfs + 4 * 12, Bytes(w.m_buildings.m_trfs[0].GetTranslation() * 2.0f),
       "buildings record: m_trfs[0] is no frame on the grid"},
      {"m_trfs[0] skewed", bTrfs, Bytes(w.m_buildings.m_trfs[0].GetYAxis()),
       "buildings record: m_trfs[0] is no frame on the grid"},
  };
  RowsExpectRefused(rows);
}

TEST_F(PlanetRecordsDamaged, CoverFieldsOutOfRangeOrNotFinite) {
  World& w = *game->m_wlds[WORLD_PLANET];
  const Globe& g = w.m_globe;
  const int32_t sz = g.m_sz;
  // Both searches run until they find a tile and so rely on the new planet having water and pines.
  int water = 0, land = 0;  // a water tile, and a land tile with pines
  while (TerrainIsLand(g.m_nodes[water].terrain)) water++;
  while (w.m_trees.CountOnTile(land, TREE_PINE) == 0) land++;
  // Rocks: the counts, the slots, then each type's transforms.
  const size_t rocks = RecordOffset(*game, WORLD_PLANET, WREC_ROCKS);
  // The first rock type with at least one rock is used, so that there is a transform [rt][0] to
  // damage.
  int rt = 0;
  while (w.m_rocks.m_counts[rt] == 0) rt++;
  // Ten 4-byte counts make the 40 bytes, followed by 24 bytes of slots for each tile. The
  // transforms follow type by type at 64 bytes each.
  size_t rTrfs = rocks + 40 + 24 * (size_t)sz;
  for (int t = 0; t < rt; t++) rTrfs += 64 * (size_t)w.m_rocks.m_counts[t];
  // Trees: the counts, then the map of each type that has trees.
  const size_t trees = RecordOffset(*game, WORLD_PLANET, WREC_TREES);
  // Five counts take 20 bytes. A type without trees has no map in the record, so the pines' map
  // moves back by one map of 4 * sz bytes only if there are stumps.
  const size_t pines = trees + 20 + (w.m_trees.m_count[TREE_STUMP] ? 4 * (size_t)sz : 0);
  // Minerals: the counts, then each kind's map and transforms.
  const size_t minerals = RecordOffset(*game, WORLD_PLANET, WREC_MINERALS);
  // Four counts take 16 bytes. Coal is kind 0, so its map comes first, with one byte per tile, and
  // its transforms follow directly.
  const size_t coal = minerals + 16, coalTrfs = coal + (size_t)sz;
  int deposit = 0;
  while (!w.m_minerals.HasDeposit(deposit, MINERAL_COAL)) deposit++;
  // Cities: the count, the attributes, the tiles.
  const size_t cities = RecordOffset(*game, WORLD_PLANET, WREC_CITIES);
  const size_t nc = (size_t)w.m_cities.m_cnt;
  // The repeated-tile row writes city 0's tile over city 1's, so two cities are needed.
  ASSERT_GT(nc, 1u);
  const size_t cLoc = cities + 4 + 4 * nc;
  const std::string tree = std::to_string(land);
  // The rows that add 1 to a count leave the map alone, so only the comparison of the two can
  // refuse them. A pine on water also upsets the pine count; since one refusal is allowed and it
  // must name the water, the tile check has to come before the count check.
  const std::vector<Row> rows = {
      {"rock m_counts[0] -1", rocks, Bytes(-1), "rocks record: m_counts has a negative count"},
      {"rock m_counts[0] + 1", rocks, Bytes(w.m_rocks.m_counts[0] + 1), "rocks record: m_counts do not match m_formations"},
      {"m_formations type 10", rocks + 40, Bytes<int8_t>(10), "rocks record: m_formations has a type outside -1..9"},
      {"m_formations type -2", rocks + 40, Bytes<int8_t>(-2), "rocks record: m_formations has a type outside -1..9"},
      {"rock m_trfs NaN", rTrfs + 4 * 13, Bytes(fNaN), "rocks record: m_trfs[" + std::to_string(rt) + "][0] is no rock on the grid"},
      {"rock m_trfs unscaled", rTrfs, Bytes(Vec3{1.0f, 0.0f, 0.0f}),
       "rocks record: m_trfs[" + std::to_string(rt) + "][0] is no rock on the grid"},
      {"tree m_count[1] -1", trees + 4, Bytes(-1), "trees record: m_count has a negative count"},
      {"tree m_count[1] + 1", trees + 4, Bytes(w.m_trees.m_count[TREE_PINE] + 1),
       "trees record: m_count[1] does not match m_density[1]"},
      {"m_density[1] 14", pines + 4 * (size_t)land, Bytes(TREES_PER_TYPE_MOST + 1),
       "trees record: m_density[1][" + tree + "] is outside 0..13"},
      {"m_density[1] -1", pines + 4 * (size_t)land, Bytes(-1), "trees record: m_density[1][" + tree + "] is outside 0..13"},
      {"m_density[1] on water", pines + 4 * (size_t)water, Bytes(1),
       "trees record: m_density[1][" + std::to_string(water) + "] stands on water"},
      {"mineral m_counts[0] 1024", minerals, Bytes(MAXDEPOSITS), "minerals record: m_counts is outside 0..1023"},
      {"m_deposits[0] byte 2", coal + (size_t)deposit, Bytes<uint8_t>(2), "minerals record: m_deposits has a byte other than 0 or 1"},
      {"mineral m_counts[0] + 1", minerals, Bytes(w.m_minerals.m_counts[0] + 1),
       "minerals record: m_counts do not match m_deposits"},
      {"mineral m_trfs NaN", coalTrfs + 4 * 14, Bytes(fNaN), "minerals record: m_trfs[0][0] is no deposit on the grid"},
      {"m_attrib[0] 1", cities + 4, Bytes(1), "cities record: m_attrib[0] is not 0"},
      {"m_loc[0] one past the grid", cLoc, Bytes(sz), "cities record: m_loc is outside 0.." + std::to_string(sz - 1)},
      {"m_loc[0] on water", cLoc, Bytes(water), "cities record: m_loc[0] is no city tile"},
      {"m_loc[1] repeats m_loc[0]", cLoc + 4, Bytes(w.m_cities.m_loc[0]), "cities record: m_loc[1] repeats a city's tile"},
  };
  RowsExpectRefused(rows);
  // A deposit moved onto water keeps the counts right.
  std::vector<uint8_t> bad = *image;
  // This damage changes two separate bytes, which a Row with its single run of bytes cannot
  // express. One deposit goes and one comes, so the sum still matches m_counts and only the water
  // check is left to refuse it.
  bad[coal + (size_t)deposit] = 0;
  bad[coal + (size_t)water] = 1;
  LogCapture log;
  EXPECT_EQ(GameRead(bad), 0u);
  EXPECT_TRUE(log.Saw("minerals record: m_deposits[0][" + std::to_string(water) + "] lies on water"));
}
