/*
 * Derives a frame for each tile from the globe's tile centres and the surface model's tile-top
 * triangles. TileFramesLoad reads the model from disk and hands its vertices to TileFramesCompute,
 * which checks the sizes before it reads a vertex or writes a frame.
 */
#include "planet/tileframes.h"

#include <cstring>
#include <vector>

#include "engine/geo.h"
#include "engine/log.h"
#include "planet/globe.h"

// Tile tops come first in a generated world's model: 3 triangles (9 vertices) for each of the
// 12 pentagons, then 4 (12 vertices) per hexagon.
static int64_t TileFirstVertex(int32_t t) {
  // Tile 12, the first hexagon, starts at vertex 108 and tile 13 at 120.
  return t < 12 ? 9 * (int64_t)t : 108 + 12 * (int64_t)(t - 12);
}

int TileFramesCompute(const Globe& globe, const void* vertices, int64_t triangles,
                      Matrix44* frames) {
  int32_t sz = globe.m_sz;
  // A globe of 42 tiles needs 36 + 4 * 30 = 156 triangles.
  if (sz < 12 || triangles < 36 + 4 * (int64_t)(sz - 12)) {
    LOGE("Surface model with %lld triangles does not cover a globe of %d tiles.",
         (long long)triangles, sz);
    return -1;
  }
  const uint8_t* bytes = (const uint8_t*)vertices;
  auto position = [bytes](int64_t v) {
    Vec3 p;
    memcpy(&p, bytes + 16 * v, sizeof p);
    return p;
  };
  for (int32_t t = 0; t < sz; t++) {
    int64_t v = TileFirstVertex(t);
    Vec3 yHint = Normalize(position(v) - position(v + 1));
    Vec3 centre = globe.m_nodes[t].pos;
    frames[t] = Matrix44::MakeFrameZY(yHint, Normalize(centre));
    frames[t].SetTranslation(centre);
  }
  return 1;
}

int TileFramesLoad(const Globe& globe, const char* path, Matrix44* frames) {
  GeoHeader header;
  std::vector<GeoVertex> vertices;
  if (!GeoRead(path, &header, &vertices)) return -1;
  return TileFramesCompute(globe, vertices.data(), header.triangles, frames);
}
