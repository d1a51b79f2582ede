// Saved games in memory, for the tests that read, damage and walk real saved games: the image
// of a game, a fresh read of one, where each world's records lie in it, and one new game made
// once for a whole suite.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "sim/solarsys.h"
#include "sim_fixture.h"
#include "tests/planet/planet_fixture.h"

// The bytes ss saves.
inline std::vector<uint8_t> GameImage(SolarSystem& ss) {
  return RecordBytes([&](FileHandle f) { ss.Serialize(f, true); });
}

// Reads bytes as a saved game into a fresh solar system; the bytes it reported (0 refused).
inline size_t GameRead(const std::vector<uint8_t>& bytes, bool withMoon = true) {
  MemFile m;
  m.Set(bytes);
  SolarSystem fresh(withMoon ? "Sol" : "Sandbox", withMoon);
  return fresh.Serialize(m.Handle(), false);
}

// The component records of a world, in the order it saves them after its header.
enum WorldRecord {
  WREC_BUILDINGS, WREC_ITEMS, WREC_GLOBE, WREC_ROCKS, WREC_RAILS, WREC_TRAINS, WREC_BILLOWS,
  WREC_STATIONS, WREC_DEPOTS, WREC_CITIES, WREC_TREES, WREC_MINERALS, WREC_COUNT
};

// The size in bytes of each of w's component records, by WorldRecord.
inline std::array<size_t, WREC_COUNT> WorldRecordSizes(World& w) {
  auto size = [](auto&& write) { return RecordBytes(write).size(); };
  return {
      size([&](FileHandle f) { w.m_buildings.Serialize(f, true); }),
      size([&](FileHandle f) { w.m_items.Serialize(f, true); }),
      size([&](FileHandle f) { w.m_globe.Serialize(f, true); }),
      size([&](FileHandle f) { w.m_rocks.Serialize(f, true); }),
      size([&](FileHandle f) { w.m_rails.Serialize(f, true); }),
      size([&](FileHandle f) { w.m_trains.Serialize(f, true); }),
      size([&](FileHandle f) { w.m_billows.Serialize(f, true); }),
      size([&](FileHandle f) { w.m_stations.Serialize(f, true); }),
      size([&](FileHandle f) { w.m_depots.Serialize(f, true); }),
      size([&](FileHandle f) { w.m_cities.Serialize(f, true); }),
      size([&](FileHandle f) { w.m_trees.Serialize(f, true); }),
      size([&](FileHandle f) { w.m_minerals.Serialize(f, true); }),
  };
}

// One new game (size 2, seed 5) and its saved image, made once for the suite: making a game
// takes a second, and the suites' cases only read it.
class NewGameImageSuite : public testing::Test {
 protected:
  static inline SolarSystem* game = nullptr;
  static inline std::vector<uint8_t>* image = nullptr;

  static void SetUpTestSuite() {
    game = WorldBuildNewGame(2, 5).release();
    ASSERT_NE(game, nullptr);
    image = new std::vector<uint8_t>(GameImage(*game));
  }
  static void TearDownTestSuite() {
    delete game;
    delete image;
    game = nullptr;
    image = nullptr;
  }
};
