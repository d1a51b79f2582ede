// The planet generation driver: the one door to the planet-mesh builder. It picks the dump
// of a world's size from the program folder, names the world's two files in the user data
// folder and hands the builder all six settings.
#pragma once
#include <climits>
#include <cstdint>

#include "engine/fixedstring.h"
#include "planet/extrude.h"

constexpr int32_t c_terraformSettingsLines = 16;
constexpr int32_t c_terraformVariants = 24;

// The arguments of one generation call, as the game makes them.
struct TerraformWorld {
  const char* name;
  int32_t size;  // reads planet<size + 2>.dump
  int32_t land;
  int32_t variant;
  int32_t landhue;
  int32_t seahue;
  bool moon;
};

TerraformWorld TerraformPlanetWorld(int32_t size, int32_t land, int32_t variant, int32_t landhue,
                                    int32_t seahue);  // "plntx"
// "moonx": one size smaller, the next variant (23 wraps to 0), the planet's other settings.
TerraformWorld TerraformMoonWorld(const TerraformWorld& planet);
TerraformWorld TerraformSandboxWorld();  // "sandb", the tutorial world

// Everything one builder call needs. Paths use '/'.
struct TerraformJob {
  char dumpPath[PATH_MAX];
  char geoPath[PATH_MAX];
  char topPath[PATH_MAX];
  char settings[c_terraformSettingsLines][c_extrudeSettingsLineBytes];  // a NUL line ends them
};

// Names the files and fills the settings lines (ambient occlusion 0.3 for a moon, else 0.6).
// A path that does not fit is refused with one log line, never cut short: a cut name would
// write, and later load, some other world's files.
bool TerraformJobMake(const char* programFolder, const char* userFolder, const TerraformWorld& w,
                      TerraformJob* job);

// A world's surface as the builder made it, with the names of its two files: kept in memory
// for the drawing, its files written when the caller chooses (TerraformSurfaceWrite).
struct TerraformSurface {
  const char* name = nullptr;  // the world's (TerraformWorld::name); null before a build
  TerraformJob job;
  ExtrudeResult built;
};

// Writes the surface's .top and then its .geo file, each whole or not at all
// (FileWriteAtomicPath). Logs nothing, so that it may run off the main thread: false with the
// line to log in `failure` ("Cannot write the topology of %s: ..." or "Cannot write %s for
// writing.").
bool TerraformSurfaceWrite(const TerraformSurface& surface, FixedString* failure);

// Builds the world's .top and .geo from the program and user data folders (engine/files.h).
// A path that does not fit ends the process with exit code 1, as every builder file failure
// does; so a return means both files are written. Needs the noise tables.
void TerraformGenerate(const char* name, int32_t size, int32_t land, int32_t variant,
                       int32_t landhue, int32_t seahue, bool moon);
