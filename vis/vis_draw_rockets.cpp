// What belongs to the solar system rather than to one world: the rockets and their trails.
#include "engine/graphics.h"
#include "sim/solarsys.h"
#include "vis/vis.h"

void Vis::DrawRockets(SolarSystem*, int32_t, int32_t) {}

void Vis::DrawRocketTrails(SolarSystem*) {}
