// The terrain cover a new world starts with, laid from the world's seed: trees, rocks, the
// four deposit kinds and the cities on a planet, rocks alone on a moon. The noise and the
// thresholds decide everything, so one seed on one topology always gives the same cover.
#pragma once
#include <cstdint>

#include "planet/minerals.h"
#include "planet/worldparts.h"

// Deposits per tile of each mineral kind and cities per tile that a planet aims for.
constexpr float c_coverMineralShare[NUMMINERALS] = {0.0033f, 0.0017f, 0.0017f, 0.0022f};
constexpr float c_coverCityShare = 0.01f;
// The deposit and city thresholds start here and drop by the step until the target is met;
// below the floor no noise value passes any more, so the search gives up there.
constexpr float c_coverThresholdStart = 0.65f;
constexpr float c_coverThresholdStep = 0.015f;
constexpr float c_coverThresholdFloor = -1.5f;

// ceil(sz x share), the product taken in single precision.
int32_t CoverTarget(int32_t sz, float share);

// The planet's cover in the game's order: trees, rocks, each deposit kind, the attribute
// bits, then the cities. Returns false when a deposit or city target could not be met before
// the threshold floor; each such target logs one "ERR Failed to place ..." line and keeps what
// the lowest threshold laid.
bool CoverLayPlanet(const WorldParts& w, int32_t seed);
// A moon's cover, and the tutorial planet's: rocks and their attribute bits only.
void CoverLayRocks(const WorldParts& w, int32_t seed);
