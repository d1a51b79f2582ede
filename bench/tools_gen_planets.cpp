// The planet dump generator, run at every build that touches qmgen: the largest grid
// (frequency 40, planet7) built, checked, formatted and read back.
#include <benchmark/benchmark.h>

#include <string>

#include "tools/gen_planets.h"

namespace {

void BM_PlanetGridBuild(benchmark::State& state) {
  for (auto _ : state) {
    PlanetDump d;
    benchmark::DoNotOptimize(PlanetGridBuild(int32_t(state.range(0)), &d));
  }
}
BENCHMARK(BM_PlanetGridBuild)->Arg(16)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_PlanetGridTextChecked(benchmark::State& state) {
  std::string text;
  for (auto _ : state) benchmark::DoNotOptimize(PlanetGridText(int32_t(state.range(0)), &text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_PlanetGridTextChecked)->Arg(16)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
