// SolarSystem: the whole simulated game. It owns the planet World (always) and the moon World
// (absent in the tutorial), counts simulation ticks and advances its worlds once per frame.
// The rockets fly between the worlds; the economy paces its history by the tick counter.
// The saved game is its record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/fixedstring.h"
#include "sim/economy.h"
#include "sim/rocketships.h"
#include "sim/wld.h"

constexpr int32_t SOLARSYSTEM_VERSION = 104;
constexpr size_t SOLARSYSTEM_HEADER_BYTES = 272;  // magic, version, name, has_plnt, has_moon

struct TerraformSurface;
struct TerraformWorld;

struct SolarSystem {
  int32_t m_version;
  FixedString m_name;  // "Sol" for a normal game, "Sandbox" for the tutorial
  uint32_t m_ticks;    // simulation steps since creation or loading; not saved
  World* m_wlds[WORLD_MAXINDEX];  // [WORLD_PLANET] always, [WORLD_MOON] or null; owned
  Economy m_economy;
  Rocketships m_rocketships;  // its ticks run before the worlds'

  SolarSystem(const char* name, bool withMoon);
  ~SolarSystem();
  SolarSystem(const SolarSystem&) = delete;
  SolarSystem& operator=(const SolarSystem&) = delete;

  // Fills the worlds, whose topology and tile frames are set: the planet from its seed, then
  // the moon from its own with both spaceports, and the first rocket once both stand.
  void Generate(int32_t planetSeed, int32_t moonSeed);
  void RegenerateRocks(int32_t seed);  // the tutorial planet's rocks only
  void Update(int32_t steps, float dt);  // one frame of steps ticks of dt seconds
  // Writes or reads the saved game (solarsys_record.cpp); returns the bytes moved. A read
  // returns 0 for anything it cannot trust: a bad header, a world that does not fit this
  // solar system, any record cut short or refused, or bytes after the last record. The
  // caller then destroys this solar system; nothing outside it has changed.
  size_t Serialize(FileHandle file, bool writing);
  // The World a command or event names by its "globe" number; null for a number that names
  // no world (negative, 2 or more, or the moon of a solar system without one).
  World* GetWorld(int32_t globe) const;
};

// What the customise screen sets for a new game: size 3, 4, 5 build planet5, 6, 7 with a
// moon one size smaller; the variant (0..23) seeds the planet, the next one (23 wraps to 0)
// the moon; land and the hues only colour the surface.
struct NewGameSettings {
  int32_t size = 3;
  int32_t land = 0;
  int32_t variant = 0;
  int32_t landhue = 1;
  int32_t seahue = 2;
};

// One world's surface from the planet-mesh builder: its dump read from the program folder,
// its ".top" and ".geo" files written to the user data folder under the world's name, its
// topology loaded into `w` and its tile frames set. False with a log line when a step fails.
// Given `kept`, the files are not written: the surface stays there with their names, and the
// caller writes them (TerraformSurfaceWrite).
bool WorldSurfaceBuild(World& w, const TerraformWorld& world, TerraformSurface* kept = nullptr);

// A whole new game, headless (solarsys_generate.cpp): both worlds built from the dumps in the
// program folder, their ".top" and ".geo" files written to the user data folder ("plntx",
// "moonx"), placed, and generated. Null with a log line when a world cannot be built. Given
// `kept` (WORLD_MAXINDEX entries), the surfaces stay there unwritten, as WorldSurfaceBuild.
SolarSystem* SolarSystemGenerate(const NewGameSettings& settings,
                                 TerraformSurface* kept = nullptr);
// The tutorial's "Sandbox": the small planet ("sandb") without a moon, rocks only; `kept`
// (one entry) as above.
SolarSystem* SolarSystemGenerateTutorial(TerraformSurface* kept = nullptr);

// Saves the game to `fileName` in the user data folder as one step: the whole image is made
// in memory, then replaces the old file (FileWriteAtomic). False with one "ERR Failed to save
// game ..." line, the old file left exactly as it was.
bool SolarSystemSave(SolarSystem& ss, const char* fileName);
// Loads a game with a moon from `fileName` in the user data folder. Null when there is none
// ("No saved game present.") or when the file is refused (its reasons logged).
SolarSystem* SolarSystemLoad(const char* fileName);
