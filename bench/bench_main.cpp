// The benchmarks' entry point. The heap runs as the game's does (MemoryKeepLargeBlocks, as the
// game's main sets it): with the library's own thresholds a large block freed by the driver
// moves them, and from then on every frame maps and unmaps its large blocks afresh, so a figure
// would depend on what ran before it in the process.
#include <benchmark/benchmark.h>

#include "engine/memory.h"

int main(int argc, char** argv) {
  MemoryKeepLargeBlocks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
