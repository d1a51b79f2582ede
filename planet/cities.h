// Cities: the city tiles of a world. A city is at once an entry here, a "city%02d" building
// on its tile and the tile bits "city" and "urban".
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/files.h"
#include "planet/worldparts.h"

constexpr int MAXCITIES = 600;
constexpr size_t CITIES_RECORD_BYTES_PER_CITY = 8;  // the saved record's bytes per city

struct Cities {
  WorldParts* world;
  int32_t m_cnt = 0;
  uint32_t m_attrib[MAXCITIES];  // every city is created with 0
  int32_t m_loc[MAXCITIES];

  explicit Cities(WorldParts* parts);
  ~Cities();
  Cities(const Cities&) = delete;
  Cities& operator=(const Cities&) = delete;

  int32_t Generate(int32_t seed, float threshold);  // m_cnt
  void RemoveAll();
  bool RemoveAt(int32_t tile);
  int32_t FindRegions(uint8_t* map, int32_t* sizes, int32_t max) const;
  size_t Serialize(FileHandle file, bool writing);
};

// The cities' generator runs on for the whole process; tests restart it.
void CitiesRngReset();
