// A new game from the customise screen's settings: the planet-mesh builder makes each
// world's surface from its dump, the world's topology and geometry files go to the user data
// folder (the drawing loads the geometry), the topology and tile frames are set, and the
// solar system generates what stands on both worlds. Headless: no window, no sound.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"
#include "planet/extrude.h"
#include "planet/planetdump.h"
#include "planet/terraform.h"
#include "planet/tileframes.h"
#include "sim/solarsys.h"

// The dump of a world's size from the program folder, parsed; false with a log line.
static bool GenerateDumpRead(int32_t size, std::string* text, PlanetDump* dump) {
  char name[64];
  snprintf(name, sizeof name, "data/planets/planet%d.dump", size + 2);
  FileHandle f = FileOpenRead(name, false);
  const size_t bytes = FileSize(f);
  text->resize(bytes);
  const bool read = f && bytes > 0 && FileRead(f, text->data(), bytes) == bytes;
  FileClose(f);
  const char* reason = nullptr;
  if (!read || !PlanetDumpParse(text->data(), text->size(), dump, &reason)) {
    LOGE("Cannot read planet dump %s%s%s.", name, reason ? ": " : "", reason ? reason : "");
    return false;
  }
  return true;
}

bool WorldSurfaceBuild(World& w, const TerraformWorld& t, TerraformSurface* kept) {
  std::string text;
  PlanetDump dump;
  if (!GenerateDumpRead(t.size, &text, &dump)) return false;
  TerraformSurface own;
  TerraformSurface& s = kept ? *kept : own;
  s.name = t.name;
  if (!TerraformJobMake(FileGetProgramFolder(), FileGetUserFolder(), t, &s.job)) return false;
  ExtrudeSettingsApply(s.job.settings);
  LOGI("Using variant %d, land %d", t.variant, t.land);
  ExtrudeResult& built = s.built;
  if (!ExtrudeBuild(dump, &built)) {
    LOGE("Cannot build a surface from planet dump %d.", t.size + 2);
    return false;
  }
  FixedString failure;
  if (!kept && !TerraformSurfaceWrite(s, &failure)) {
    LOGE("%s", failure.text);
    return false;
  }
  LOGI("Generated %d triangles, %d faces, %d lines.", built.triangles, built.faces, built.lines);
  // The topology as the file holds it, read from memory: the file may not be written yet.
  const uint8_t* top = reinterpret_cast<const uint8_t*>(built.top.data());
  if (w.LoadTopologyFrom(top, built.top.size(), s.job.topPath) != dump.numtiles) return false;
  std::vector<Matrix44> frames(dump.numtiles);
  if (TileFramesCompute(w.m_globe, built.geo.data(), built.triangles, frames.data()) != 1) {
    LOGE("Cannot compute the tile frames of %s.", t.name);
    return false;
  }
  w.m_globe.SetTileTransforms(frames.data());
  return true;
}

// The moon hangs beside the planet at half its size.
static void GenerateMoonPlacement(World& moon) {
  moon.m_trf = Matrix44::MakeScale(Vec3{WORLD_MOON_SCALE, WORLD_MOON_SCALE, WORLD_MOON_SCALE});
  moon.m_trf.SetTranslation(Vec3{4.5f, 0.0f, 0.0f});
  moon.m_globe.m_radius = 0.5f;
}

SolarSystem* SolarSystemGenerate(const NewGameSettings& s, TerraformSurface* kept) {
  if (s.size < 1 || s.size > 5 || s.variant < 0 || s.variant >= c_terraformVariants) {
    LOGE("No new game of size %d and variant %d.", s.size, s.variant);
    return nullptr;
  }
  SolarSystem* ss = new SolarSystem("Sol", true);
  const TerraformWorld planet = TerraformPlanetWorld(s.size, s.land, s.variant, s.landhue, s.seahue);
  const TerraformWorld moon = TerraformMoonWorld(planet);
  World& p = *ss->m_wlds[WORLD_PLANET];
  World& m = *ss->m_wlds[WORLD_MOON];
  bool ok = WorldSurfaceBuild(p, planet, kept ? &kept[WORLD_PLANET] : nullptr);
  if (ok) LOGI("Planet has %d tiles.", p.m_globe.m_sz);
  ok = ok && WorldSurfaceBuild(m, moon, kept ? &kept[WORLD_MOON] : nullptr);
  if (ok) LOGI("Moon has %d tiles.", m.m_globe.m_sz);
  if (!ok) {
    LOGE("Failed to generate a new game.");
    delete ss;
    return nullptr;
  }
  p.m_trf.MakeIdentity();
  GenerateMoonPlacement(m);
  // The cities pick their models from a generator of their own: started afresh, a seed gives
  // the same world in every new game of a session, not only in the first.
  CitiesRngReset();
  ss->Generate(planet.variant, moon.variant);
  return ss;
}

SolarSystem* SolarSystemGenerateTutorial(TerraformSurface* kept) {
  SolarSystem* ss = new SolarSystem("Sandbox", false);
  World& p = *ss->m_wlds[WORLD_PLANET];
  if (!WorldSurfaceBuild(p, TerraformSandboxWorld(), kept)) {
    LOGE("Failed to generate the tutorial world.");
    delete ss;
    return nullptr;
  }
  LOGI("Planet has %d tiles.", p.m_globe.m_sz);
  p.m_trf.SetTranslation(Vec3{0.0f, 0.0f, 0.0f});
  ss->RegenerateRocks(1);
  return ss;
}
