// The far mesh of a geometry file's triangles on arbitrary bytes, read as the game reads them:
// whatever it makes has fewer triangles than the model, each corner within the model's box.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/geo.h"
#include "engine/geofar.h"
#include "fuzz_quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzQuiet();
  GeoHeader header;
  std::vector<GeoVertex> v;
  if (!GeoParse(data, size, "fuzz.geo", &header, &v) || header.triangles <= 0) return 0;
  const int32_t t = header.triangles;
  std::vector<GeoVertex> far;
  const int32_t made =
      GeoFarMeshBuild(v.data(), t, std::max(c_geoFarMinTriangles, t / c_geoFarShare), &far);
  if (made < 0 || (made > 0 && made >= t) || far.size() != 3 * size_t(made)) abort();
  if (made == 0) return 0;
  float lo[3] = {v[0].x, v[0].y, v[0].z}, hi[3] = {v[0].x, v[0].y, v[0].z};
  for (size_t i = 0; i < 3 * size_t(t); i++) {
    const float p[3] = {v[i].x, v[i].y, v[i].z};
    for (int k = 0; k < 3; k++) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
  for (const GeoVertex& c : far) {
    const float p[3] = {c.x, c.y, c.z};
    for (int k = 0; k < 3; k++)
      if (!(p[k] >= lo[k] && p[k] <= hi[k])) abort();
  }
  return 0;
}
