// Track, trains and signals: track and train models bent along their pieces (warped
// instances), signal lamps at the pieces' exits.
#include "engine/graphics.h"
#include "sim/wld.h"
#include "vis/vis.h"

void Vis::DrawRails(World*, int32_t, uint32_t, uint32_t, int32_t) {}

void Vis::DrawTrains(World*, int32_t, int32_t) {}

void Vis::DrawSignals(World*, int32_t, uint32_t, uint32_t) {}
