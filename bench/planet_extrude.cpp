// The planet-mesh builder on the largest grid (planet7: 16002 tiles, about 160,000 triangles,
// 190,000 lines, a 14 MB .geo) while the player waits for a new game: the whole run, .top and
// .geo written, and its two halves, reading the dump and building the surface.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/quiet_stdout.h"
#include "engine/noise.h"
#include "planet/extrude.h"
#include "planet/terraform.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"

namespace {

// The heap keeps large blocks as the game sets it up, so each build measures the build and
// not the state an earlier benchmark left the allocator in.

const std::string c_dump = std::string(QM_TEST_DATA_DIR) + "/planets/planet7.dump";

void BM_DumpParsePlanet7(benchmark::State& state) {
  const std::string text = FileText(c_dump);
  for (auto _ : state) {
    PlanetDump d;
    const char* reason = nullptr;
    benchmark::DoNotOptimize(PlanetDumpParse(text.data(), text.size(), &d, &reason));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_DumpParsePlanet7)->Unit(benchmark::kMillisecond);

void BM_ExtrudeBuildPlanet7(benchmark::State& state) {
  NoiseInit();
  const std::string text = FileText(c_dump);
  PlanetDump d;
  const char* reason = nullptr;
  if (!PlanetDumpParse(text.data(), text.size(), &d, &reason)) state.SkipWithError("no planet7.dump");
  QuietStdout quiet;
  for (auto _ : state) {
    ExtrudeResult r;
    benchmark::DoNotOptimize(ExtrudeBuild(d, &r));
  }
  NoiseExit();
}
BENCHMARK(BM_ExtrudeBuildPlanet7)->Unit(benchmark::kMillisecond);

void BM_ExtrudePlanetWholeRunPlanet7(benchmark::State& state) {
  NoiseInit();
  const TempDir dir("qm_bench_extrude");
  if (!dir) state.SkipWithError("no temporary folder");
  TerraformJob job;
  TerraformJobMake("", dir.c_str(), TerraformPlanetWorld(5, 0, 3, 1, 2), &job);
  {
    QuietStdout quiet;
    for (auto _ : state) benchmark::DoNotOptimize(extrude_planet(c_dump.c_str(), job.geoPath, job.topPath, job.settings));
  }
  NoiseExit();
}
BENCHMARK(BM_ExtrudePlanetWholeRunPlanet7)->Unit(benchmark::kMillisecond);

}  // namespace
