// The planet-mesh builder: turns a planet dump into the two files a world is loaded from,
// the topology file (.top: a text header and one 88-byte tile record per tile) and the
// geometry file (.geo: the extruded, shaded surface). Land and sea come from noise; the
// largest landmass is lowered one step and broken at its narrow necks; every tile top is
// raised 0.006 per height step along its corners' directions and walls join the tiles.
//
// One build at a time on the main thread. The six settings are kept from one call to the
// next, so a caller passes all six.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/geo.h"
#include "planet/planetdump.h"

constexpr int32_t c_extrudeSettingsLineBytes = 128;
constexpr uint8_t c_extrudeOutlineGrey = 40;  // red, green and blue of every surface line
constexpr int32_t c_extrudePaletteEntries = 39;  // entry h + 19 colours height h, -19 .. 19

struct ExtrudeSettings {
  int32_t variant = 0;  // shifts the noise field
  int32_t land = 0;     // only logged
  int32_t landhue = 1;  // hue index of land of height 3 and more
  int32_t seahue = 2;   // hue index of water
  int32_t moon = 0;     // non-zero: no negative heights, the grey moon palette
  float ambientocclusion = 1.0f;
};

// Settings lines of 128 bytes each, "variant=%d", "land=%d", "landhue=%d", "seahue=%d",
// "moon=%d" or "ambientocclusion=%f"; the list ends at a line whose first byte is NUL. A line
// that matches none changes nothing.
void ExtrudeSettingsApply(const char (*lines)[c_extrudeSettingsLineBytes]);
const ExtrudeSettings& ExtrudeSettingsGet();

// The whole build. A missing or malformed dump, or a file that cannot be written completely,
// logs its error and ends the process with exit code 1; so a return (always 0) means both
// files are written. Nothing is written when the dump is refused.
int32_t extrude_planet(const char* dumpPath, const char* geoPath, const char* topPath,
                       const char (*settings)[c_extrudeSettingsLineBytes]);

// What a build makes, before any file is written.
struct ExtrudeResult {
  std::string top;                // the whole topology file
  std::vector<GeoVertex> geo;     // 3 x triangles + 2 x lines vertices
  int32_t triangles = 0;
  int32_t lines = 0;
  int32_t faces = 0;
  float hexw = 0.0f;
  std::vector<int32_t> heights;   // per tile, after the landmass is lowered and broken
  int32_t continents = 0;         // seas and landmasses before the largest is broken
  int32_t brokenPlaces = 0;
};

// The build on a checked dump with the current settings; needs the noise tables (NoiseInit).
// Returns false, writing nothing, for a grid without hexagons (PlanetDumpParse accepts 12
// tiles, the builder does not).
bool ExtrudeBuild(const PlanetDump& dump, ExtrudeResult* result);

// Changes between water (height below 1) and land going once round tile t's neighbours;
// neighbours holds 6 tile numbers per tile (-1 in slot 5 of a pentagon) in any slot order.
// 4 or 6 changes on the largest landmass mark a narrow neck, which the builder floods.
int32_t ExtrudeRingChanges(const int32_t* neighbours, const int32_t* heights, int32_t t);

// The pieces of the colouring, for the builder and its tests.
float extrude_hue(int32_t index);  // 0 .. 5; any other index gives 0
void ExtrudePaletteBuild(const ExtrudeSettings& s, float palette[c_extrudePaletteEntries][3]);
// A corner of a tile of height h whose other two tiles stand at h1 and h2: each step that
// another tile stands above this one (at most 4 each, water counted as 0) darkens by ao / 8.
float ExtrudeCornerShade(int32_t h, int32_t h1, int32_t h2, float ao);
// Palette colour (linear 0..1 channels) faded toward dark blue by 1 - shade, as bytes; every
// channel is clamped to 0 .. 255 before conversion.
void ExtrudeColour(const float rgb[3], float shade, uint8_t out[3]);
