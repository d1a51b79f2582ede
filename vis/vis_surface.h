// The checks of a world's surface model (the .geo file in the user folder) before the tile
// frames are taken from it: a file written for another world, or damaged, must not place the
// frames, nor give the camera radii that are no numbers.
#pragma once
#include <cstdint>

#include "engine/geo.h"

struct Globe;

// Every one of the 3 x triangles vertices stands on the grid (GlobePointWithin: the builder
// raises the unit sphere's corners by the tile heights), and each tile's first surface vertex is
// one of that tile's corners (a stale file may hold enough triangles and still place every
// frame wrong), with its second vertex off the line through the first along the tile's
// normal, so the tile's frame has an axis to take from them.
bool VisSurfaceFitsGlobe(const Globe& g, const GeoVertex* v, int64_t triangles);

// The radius of the largest sphere about the centre that no surface vertex lies within (the
// closed surface encloses it, so whatever it hides from the camera the surface hides too),
// and of the smallest that holds every vertex; of a surface that fits its globe.
void VisSurfaceRadii(const GeoVertex* v, int64_t triangles, float* inner, float* outer);
