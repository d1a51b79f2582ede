// Animated model reader on arbitrary bytes: every index it hands out must name an entry of
// its tables.
#include "engine/animmodel.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AnimModel m;
  if (m.Load(data, size, 0.01f)) {
    for (int c = 0; c < m.m_cornerCount; c++) {
      int p = m.m_pairIdxArray[c];
      if (p >= m.m_pairCount || m.m_pairs[2 * p] >= m.m_vertsPerFrame ||
          m.m_pairs[2 * p + 1] >= m.m_stCount)
        abort();
    }
    volatile float sink = m.m_framePositions[m.m_frameCount * m.m_vertsPerFrame * 3 - 1];
    (void)sink;
  }
  m.Free();
  return 0;
}
