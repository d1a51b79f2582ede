// The geometry file reader on arbitrary bytes: any header or length must be refused or read
// without touching memory outside the input.
#include <cstddef>
#include <cstdint>

#include "engine/geo.h"
#include "fuzz_quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzQuiet();
  GeoHeader header;
  std::vector<GeoVertex> vertices;
  GeoParse(data, size, "fuzz.geo", &header, &vertices);
  return 0;
}
