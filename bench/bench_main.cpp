// The benchmarks' entry point. The heap runs as the game's does (MemoryKeepLargeBlocks, as the
// game's main sets it): with the library's own thresholds a large block freed by the driver
// moves them, and from then on every frame maps and unmaps its large blocks afresh, so a figure
// would depend on what ran before it in the process.
//
// The process ends without running its static destructors: the scenes the benchmarks keep in
// statics hold a Vis and its GL objects, and by the time those destructors would run, the GL
// driver's own exit handlers have begun taking it down. A Vis torn down then (its depth read
// finishing) crashed inside the driver after the figures were out, and scripts/bench, which
// stops at a failing step, ran none of the benchmarks after it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "engine/memory.h"

int main(int argc, char** argv) {
  MemoryKeepLargeBlocks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::cout.flush();
  std::cerr.flush();
  fflush(nullptr);
  std::_Exit(0);
}
