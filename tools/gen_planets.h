// The planet dump generator: the tile grid of frequency m is the dual of an icosahedron whose
// faces are cut into m x m triangles (a Goldberg polyhedron GP(m,0)): 10 m^2 + 2 tiles, the
// twelve pentagons first, 20 m^2 corners, 30 m^2 edges, one icosahedron vertex at +Y.
// Shared points are keyed on the integer lattice and every number comes from +, -, *, / and
// sqrt, so the output is the same byte for byte on every machine.
#pragma once
#include <cstdint>
#include <string>

#include "planet/planetdump.h"

constexpr int32_t c_planetDumpFirst = 2;  // planet2.dump
constexpr int32_t c_planetDumpLast = 7;   // planet7.dump

// Frequency of planet<d>.dump: 8, 12, 16, 24, 32, 40 for d = 2 .. 7; 0 for any other d.
int32_t PlanetGridFrequency(int32_t d);

// Builds the grid of frequency m (1 .. 40) into dump. Returns false when m is out of range.
bool PlanetGridBuild(int32_t m, PlanetDump* dump);

// Builds, checks and formats the grid of frequency m: the grid must pass PlanetDumpCheck with
// the counts of frequency m, and its text must read back to the same grid. On a failed check
// logs the fault and returns false.
bool PlanetGridText(int32_t m, std::string* text);

// qmgen's step: writes OUTDIR/planets/planet2.dump .. planet7.dump. False on any failure.
bool GenPlanets(const char* outdir);
