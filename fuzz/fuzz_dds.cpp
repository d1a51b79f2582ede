// DDS reader on arbitrary bytes: every level it hands out is read through, so a level that
// reaches past the buffer shows up under AddressSanitizer.
#include "engine/ddsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DdsFile dds;
  if (!dds.Parse(data, size)) return 0;
  unsigned sum = 0;
  for (int level = 0; level < dds.m_levelCount; level++) {
    int w, h;
    size_t bytes;
    const uint8_t* p;
    dds.GetLevel(level, &w, &h, &bytes, &p);
    for (size_t i = 0; p && i < bytes; i++) sum += p[i];
  }
  volatile unsigned sink = sum;
  (void)sink;
  return 0;
}
