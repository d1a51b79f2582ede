// The geometry file reader on arbitrary bytes: any header or length must be refused or read
// without touching memory outside the input; what it reads (positions not numbers, faces
// without area, lines on no edge) gives every line its faces and every vertex its corner.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/geo.h"
#include "fuzz_quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzQuiet();
  GeoHeader header;
  std::vector<GeoVertex> vertices;
  if (!GeoParse(data, size, "fuzz.geo", &header, &vertices)) return 0;
  std::vector<uint64_t> faces;
  GeoLineFacesBuild(vertices.data(), header.triangles, header.lines, &faces);
  std::vector<uint32_t> corners;
  GeoVerticesShare(vertices.data(), int32_t(vertices.size()), &corners, faces.data());
  return 0;
}
