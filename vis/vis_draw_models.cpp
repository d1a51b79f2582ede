// Instanced models of a world: trees, rocks, mineral deposits, items, buildings and puffs,
// and single models drawn with their own transform (markers, annotations).
#include "engine/graphics.h"
#include "sim/wld.h"
#include "vis/vis.h"

void Vis::DrawTrees(World*, int32_t, int32_t, int32_t) {}

void Vis::DrawRocks(World*, int32_t, int32_t, int32_t) {}

void Vis::DrawMinerals(World*, int32_t, int32_t, int32_t) {}

void Vis::DrawItems(World*, int32_t, const char*, int32_t) {}

void Vis::DrawBuildings(World*, int32_t, const char*, int32_t) {}

void Vis::DrawBillows(World*, int32_t, int32_t) {}

void Vis::DrawAnnotation(const Matrix44&, bool) {}

void Vis::DrawAnnotationScaled(Vec3, float, int32_t) {}
