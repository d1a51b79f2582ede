// Finely cut models for the tests of far meshes: each face of a shape is an n x n grid of
// quads, two triangles each, counter-clockwise seen from outside.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/geo.h"

struct GeoShapeColour {
  uint8_t r, g, b, a;
};

// The quad grid from `origin` spanning `u` and `v` (its outside is u x v), each quad in
// colour(x along u in 0..1).
template <typename Colour>
void GeoShapeGrid(int n, const float origin[3], const float u[3], const float v[3],
                  Colour colour, std::vector<GeoVertex>* out) {
  auto at = [&](int i, int j, GeoShapeColour c) {
    float s = float(i) / float(n), t = float(j) / float(n);
    return GeoVertex{origin[0] + s * u[0] + t * v[0], origin[1] + s * u[1] + t * v[1],
                     origin[2] + s * u[2] + t * v[2], c.r, c.g, c.b, c.a};
  };
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      GeoShapeColour c = colour((float(i) + 0.5f) / float(n));
      const GeoVertex quad[6] = {at(i, j, c),     at(i + 1, j, c), at(i + 1, j + 1, c),
                                 at(i, j, c),     at(i + 1, j + 1, c), at(i, j + 1, c)};
      out->insert(out->end(), quad, quad + 6);
    }
}

constexpr GeoShapeColour c_geoShapeRed = {200, 40, 30, 255};
constexpr GeoShapeColour c_geoShapeGreen = {40, 180, 60, 255};

// The unit square at z 0 facing up: its left half red, its right half green. 2 n^2 triangles.
inline std::vector<GeoVertex> GeoShapeSheet(int n) {
  std::vector<GeoVertex> out;
  const float o[3] = {0, 0, 0}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
  GeoShapeGrid(n, o, u, v, [](float x) { return x < 0.5f ? c_geoShapeRed : c_geoShapeGreen; },
               &out);
  return out;
}

// The unit cube from the origin, closed: its top green, its other faces red. 12 n^2 triangles.
inline std::vector<GeoVertex> GeoShapeCube(int n) {
  std::vector<GeoVertex> out;
  const struct {
    float o[3], u[3], v[3];
  } faces[6] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}},  // bottom, facing -z
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  // top, facing +z
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},  // facing -y
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  // facing +y
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},  // facing -x
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  // facing +x
  };
  for (int f = 0; f < 6; f++) {
    GeoShapeColour c = f == 1 ? c_geoShapeGreen : c_geoShapeRed;
    GeoShapeGrid(n, faces[f].o, faces[f].u, faces[f].v, [c](float) { return c; }, &out);
  }
  return out;
}
