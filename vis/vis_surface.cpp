/*
 * Tests a surface's vertices against the globe's grid and tiles, and measures their nearest and
 * farthest distances from the centre; the measuring rejects nothing itself, so the test comes
 * first.
 */
#include "vis/vis_surface.h"

#include <cmath>

#include "engine/matrix44.h"
#include "planet/globe.h"

bool VisSurfaceFitsGlobe(const Globe& g, const GeoVertex* v, int64_t triangles) {
  for (int64_t i = 0; i < 3 * triangles; i++) {
    if (!GlobePointWithin({v[i].x, v[i].y, v[i].z}, 0.0f)) return false;
  }
  const float reach = g.m_hexw > 0.0f ? g.m_hexw : 1.0f;
  for (int32_t t = 0; t < g.m_sz; t++) {
    // The first 12 tiles take 9 vertices (three triangles) each, the rest 12, so tile 12 starts at
    // 108 and tile 13 at 120.
    const int64_t first = t < 12 ? 9 * int64_t(t) : 108 + 12 * int64_t(t - 12);
    if (first + 1 >= 3 * triangles) return false;
    const Vec3 corner = {v[first].x, v[first].y, v[first].z};
    const Vec3 next = {v[first + 1].x, v[first + 1].y, v[first + 1].z};
    const Vec3 centre = g.m_nodes[t].pos;  // the frames are not handed to the globe yet
    if (!(corner.Length() > 0.0f) || !(centre.Length() > 0.0f)) return false;
    const Vec3 normal = Normalize(centre);
    // Compares directions only, so the tile's height does not count; the negated form also refuses
    // a NaN, for which every comparison is false.
    if (!((Normalize(corner) - normal).Length() <= reach)) return false;
    const Vec3 side = corner - next;
    if (!(Cross(side, normal).Length() > 1e-6f * side.Length()) || !(side.Length() > 0.0f)) {
      return false;
    }
  }
  return true;
}

void VisSurfaceRadii(const GeoVertex* v, int64_t triangles, float* inner, float* outer) {
  // The -1 marks that no vertex has been seen; with no triangles both radii come out 0.
  float inner2 = -1.0f, outer2 = 0.0f;
  for (int64_t i = 0; i < 3 * triangles; i++) {
    float r2 = v[i].x * v[i].x + v[i].y * v[i].y + v[i].z * v[i].z;
    if (inner2 < 0.0f || r2 < inner2) inner2 = r2;
    if (r2 > outer2) outer2 = r2;
  }
  *inner = inner2 > 0.0f ? sqrtf(inner2) : 0.0f;
  *outer = sqrtf(outer2);
}
