// The buildings of stations, industries and depots as geometry files in OUTDIR/buildings:
// each a few coloured solids with their outlines, standing on z = 0 within one tile.
#pragma once
#include <string>
#include <vector>

#include "engine/geo.h"

constexpr int c_buildingCount = 12;
extern const char* const c_buildingNames[c_buildingCount];
// Model units: the tile the building stands on is this wide (the frames of the standard
// planet are about as wide); z points up along the tile normal, x along the track.
constexpr float c_buildingTile = 0.06f;

// The triangles (first) and lines of building i; counts through the out parameters.
std::vector<GeoVertex> GenBuildingModel(int i, int32_t* triangles, int32_t* lines);
bool GenBuildings(const std::string& outDir);
