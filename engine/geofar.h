// A model's far mesh: the few faces that stand in for it where the whole model covers a few
// pixels of the screen, built once from the model's own triangles.
//
// The corners the triangles share by position are joined; then, cheapest first, edges
// collapse into one corner placed where it strays least from the planes of the faces around
// it (the sum of squared distances to them), and from the planes standing on the model's
// open borders, so a flat model keeps its outline. A collapse that would turn a face over is
// not made. Faces that collapse hand their colour, weighted by their area, to the faces about
// the joined corner, so the far mesh shows the model's colours in about the same shares.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/geo.h"

// The far mesh the drawing uses keeps one triangle in this many of the model's, and no fewer
// than c_geoFarMinTriangles: below that a small rock turns into a pyramid.
constexpr int32_t c_geoFarShare = 3;
constexpr int32_t c_geoFarMinTriangles = 8;
// Models with more triangles get no far mesh: the search for the cheapest edge takes time
// that grows with the square of their number, and the game's instanced models have a few
// hundred.
constexpr int32_t c_geoFarMaxTriangles = 1024;

// Appends the far mesh of `count` triangles (3 x count vertices) to `out`: at most `target`
// triangles (fewer than `count`), 3 vertices each, wound as the model's, every corner within
// the model's box, grown about the box's centre where fewer faces pulled its outline in.
// Returns their number, down to `target` where collapses allow it; 0, with nothing appended,
// when none does, for a target below 1 or not below count, above c_geoFarMaxTriangles, or for
// a corner that is not a number or lies more than a million units out.
int32_t GeoFarMeshBuild(const GeoVertex* triangles, int32_t count, int32_t target,
                        std::vector<GeoVertex>* out);
