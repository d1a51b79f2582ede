/*
 * Lays a world's starting cover by running the generators in a fixed order, retrying deposits and
 * cities at ever lower thresholds until enough are placed. A missed target is logged and the
 * remaining steps still run.
 */
#include "planet/cover.h"

#include <cmath>

#include "engine/log.h"
#include "planet/cities.h"
#include "planet/globe.h"
#include "planet/rocks.h"
#include "planet/trees.h"

static const char* const coverMineralNames[NUMMINERALS] = {"coal", "iron", "copper", "grain"};

// Rounds up, so a small globe still gets its share: 2562 tiles at 0.01 give 25.62, hence 26.
int32_t CoverTarget(int32_t sz, float share) { return (int32_t)ceilf((float)sz * share); }

// Lowers the threshold from the start by one step at a time until lay(threshold) reaches the
// target; false once the threshold passes the floor.
template <class Lay>
static bool CoverLayUntil(int32_t target, Lay lay) {
  // From 0.65 down to -1.5 in steps of 0.015 is about 144 tries at most. A target of 0 is met by
  // the first.
  for (float t = c_coverThresholdStart; t > c_coverThresholdFloor; t -= c_coverThresholdStep) {
    if (lay(t) >= target) return true;
  }
  return false;
}

bool CoverLayPlanet(const WorldParts& w, int32_t seed) {
  const int32_t sz = w.globe->m_sz;
  w.trees->Generate(seed);
  w.rocks->Generate(seed);
  bool met = true;
  for (int32_t k = 0; k < NUMMINERALS; k++) {
    const int32_t target = CoverTarget(sz, c_coverMineralShare[k]);
    if (!CoverLayUntil(target, [&](float t) { return w.minerals->Generate(k, seed, t); })) {
      LOGE("Failed to place %d %s deposits; laid %d.", target, coverMineralNames[k],
           w.minerals->m_counts[k]);
      met = false;
    }
  }
  // Has to come before the cities, since Cities::Generate refuses tiles by their attribute bits.
  w.globe->ComputeAttrib(true, true, true);
  const int32_t cities = CoverTarget(sz, c_coverCityShare);
  LOGI("Placing at least %d cities.", cities);
  if (!CoverLayUntil(cities, [&](float t) { return w.cities->Generate(seed, t); })) {
    LOGE("Failed to place %d cities; laid %d.", cities, w.cities->m_cnt);
    met = false;
  }
  return met;
}

void CoverLayRocks(const WorldParts& w, int32_t seed) {
  w.rocks->Generate(seed);
  w.globe->ComputeAttrib(false, true, false);
}
