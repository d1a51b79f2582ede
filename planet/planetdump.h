// Planet dumps: the text files in data/planets that describe one geodesic tile grid each.
// The dump generator (tools/gen_planets) writes them, the planet-mesh builder reads them.
//
//   sphere numtiles=N numvertices=V numedges=E
//   vert id=i x=.. y=.. z=..                          V lines: the tile corners
//   pentagon id=t v0=.. v1=.. v2=.. v3=.. v4=..       12 lines: tiles 0 to 11
//   hexagon id=t v0=.. v1=.. v2=.. v3=.. v4=.. v5=..  N - 12 lines: tiles 12 onward
//   edge id=e t0=.. t1=.. v0=.. v1=..                 E lines: the tile adjacencies
//
// Any run of white space separates the items. A dump is trusted only after PlanetDumpCheck:
// every corner on the unit sphere and in exactly three tiles, every tile's corners
// counter-clockwise seen from outside with consecutive corners adjacent, every edge joining
// two tiles over exactly the two corners they share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest grid the game's fixed capacities allow (continents, cities, drawn trees).
constexpr int32_t c_dumpTileLimit = 16002;

struct PlanetDump {
  int32_t numtiles = 0;
  int32_t numvertices = 0;
  int32_t numedges = 0;
  std::vector<float> x, y, z;    // corner positions, numvertices each
  std::vector<int32_t> corners;  // 6 per tile; slot 5 of a pentagon is -1
  std::vector<int32_t> edges;    // 4 per edge: t0, t1, v0, v1
};

inline int32_t PlanetDumpCardinality(const PlanetDump& d, int32_t tile) {
  return d.corners[6 * tile + 5] < 0 ? 5 : 6;
}

// Reads a dump from text of `size` bytes. Fails (false, `*reason` set) on a line that does
// not match all its fields, on header counts outside 12 <= N <= c_dumpTileLimit,
// V = 2N - 4, E = 3N - 6, and on anything PlanetDumpCheck refuses. Never logs, never exits.
bool PlanetDumpParse(const char* text, size_t size, PlanetDump* dump, const char** reason);

// The consistency check the builder and the generator share. Null when the dump is sound,
// else the first fault found.
const char* PlanetDumpCheck(const PlanetDump& dump);

// Appends the dump as text. Numbers in the C locale; floats with 9 significant digits, so
// they read back to the same float.
void PlanetDumpFormat(const PlanetDump& dump, std::string* text);
