/*
 * Turns a world's generation arguments into a job for the planet builder. Three small functions
 * fill a TerraformWorld for the planet, its moon and the sandbox; TerraformJobMake derives paths
 * and settings lines from it, and TerraformGenerate passes these to extrude_planet.
 * TerraformSurfaceWrite is a separate way out for a surface already held in memory: it writes both
 * files from the surface's buffers to the paths in its job.
 */
#include "planet/terraform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/files.h"
#include "engine/log.h"

TerraformWorld TerraformPlanetWorld(int32_t size, int32_t land, int32_t variant, int32_t landhue,
                                    int32_t seahue) {
  return TerraformWorld{"plntx", size, land, variant, landhue, seahue, false};
}

TerraformWorld TerraformMoonWorld(const TerraformWorld& planet) {
  int32_t variant = (planet.variant + 1) % c_terraformVariants;
  // A C++ remainder takes the sign of the dividend: a planet variant of -5 gives -4 here, which
  // becomes 20.
  if (variant < 0) variant += c_terraformVariants;
  return TerraformWorld{"moonx",        planet.size - 1, planet.land, variant,
                        planet.landhue, planet.seahue,   true};
}

TerraformWorld TerraformSandboxWorld() { return TerraformWorld{"sandb", 2, 0, 1, 1, 2, false}; }

// printf into a PATH_MAX buffer; false when the text does not fit.
template <typename... Args>
static bool TerraformPath(char (&path)[PATH_MAX], const char* fmt, Args... args) {
  // snprintf returns the length the whole text needs, without the closing NUL, so a result equal
  // to the buffer size already means a lost character.
  int n = snprintf(path, sizeof path, fmt, args...);
  return n >= 0 && n < int(sizeof path);
}

bool TerraformJobMake(const char* programFolder, const char* userFolder, const TerraformWorld& w,
                      TerraformJob* job) {
  // Only six settings lines are filled below; this clearing leaves the seventh empty, which ends
  // the list.
  memset(job, 0, sizeof *job);
  char dumpFolder[PATH_MAX];
  if (!TerraformPath(dumpFolder, "%s/data/planets", programFolder) ||
      !TerraformPath(job->dumpPath, "%s/planet%d.dump", dumpFolder, w.size + 2)) {
    LOGE("Path of planet dump %d in %s is too long.", w.size + 2, programFolder);
    return false;
  }
  if (!TerraformPath(job->geoPath, "%s/%s.geo", userFolder, w.name) ||
      !TerraformPath(job->topPath, "%s/%s.top", userFolder, w.name)) {
    LOGE("Path of world %s in %s is too long.", w.name, userFolder);
    return false;
  }
  char(*s)[c_extrudeSettingsLineBytes] = job->settings;
  snprintf(s[0], sizeof s[0], "variant=%d\n", w.variant);
  snprintf(s[1], sizeof s[1], "land=%d\n", w.land);
  snprintf(s[2], sizeof s[2], "landhue=%d\n", w.landhue);
  snprintf(s[3], sizeof s[3], "seahue=%d\n", w.seahue);
  snprintf(s[4], sizeof s[4], "moon=%d\n", w.moon ? 1 : 0);
  snprintf(s[5], sizeof s[5], "ambientocclusion=%f\n", w.moon ? 0.3 : 0.6);
  return true;
}

bool TerraformSurfaceWrite(const TerraformSurface& s, FixedString* failure) {
  const ExtrudeResult& b = s.built;
  FixedString reason;
  // The first failure ends the call, so the .geo is attempted only once the .top is written.
  if (!FileWriteAtomicPath(s.job.topPath, b.top.data(), b.top.size(), &reason)) {
    failure->Format("Cannot write the topology of %s: %s", s.name, reason.text);
    return false;
  }
  if (!GeoWriteQuiet(s.job.geoPath, b.geo.data(), b.triangles, b.lines)) {
    failure->Format("Cannot write %s for writing.", s.job.geoPath);
    return false;
  }
  return true;
}

void TerraformGenerate(const char* name, int32_t size, int32_t land, int32_t variant,
                       int32_t landhue, int32_t seahue, bool moon) {
  // Calls share this one job, so two must not run at the same time; TerraformJobMake wipes it at
  // the start of each.
  static TerraformJob job;  // 12 KB of paths: kept off the stack
  const TerraformWorld w{name, size, land, variant, landhue, seahue, moon};
  if (!TerraformJobMake(FileGetProgramFolder(), FileGetUserFolder(), w, &job)) exit(1);
  int32_t rv = extrude_planet(job.dumpPath, job.geoPath, job.topPath, job.settings);
  ASSERT(rv >= 0);
  LOGI("Terrain extruded.");
}
