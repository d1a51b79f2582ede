#include "engine/memory.h"

#include <malloc.h>

// Blocks up to this size come from the heap and go back to it; a freed top of the heap is
// returned to the system only past twice that. The largest block a game uses (the biggest
// world's surface model) is about 20 MB.
constexpr int c_memoryMapThreshold = 64 << 20;

void MemoryKeepLargeBlocks() {
  // Setting the thresholds also stops the library from moving them on its own.
  mallopt(M_MMAP_THRESHOLD, c_memoryMapThreshold);
  mallopt(M_TRIM_THRESHOLD, 2 * c_memoryMapThreshold);
}
