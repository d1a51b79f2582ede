// The ModelDB's check of a geometry file's header on arbitrary bytes: whatever it accepts,
// every vertex record it promises lies inside the file.
#include "engine/modeldb.h"
#include "fuzz_quiet.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzQuiet();
  int32_t t, l;
  if (!ModelGeoHeaderCheck(data, size, size, "fuzz.geo", &t, &l)) return 0;
  unsigned sum = 0;
  int64_t records = 3 * int64_t(t) + 2 * int64_t(l);
  for (int64_t v = 0; v < records; v++)
    for (int k = 0; k < 4; k++) sum += ModelSRGBToLinear(data[12 + 16 * v + 12 + k]);
  volatile unsigned sink = sum;
  (void)sink;
  return 0;
}
