// The largest world (planet7, 16002 tiles) as a new game makes it: loading its topology with
// the continent search, and laying its whole terrain cover (trees, rocks, the four deposit
// kinds with their threshold loops, attributes, cities with theirs).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/noise.h"
#include "planet/buildings.h"
#include "planet/cities.h"
#include "planet/extrude.h"
#include "planet/globe.h"
#include "planet/items.h"
#include "planet/minerals.h"
#include "planet/rocks.h"
#include "planet/terraform.h"
#include "planet/tileframes.h"
#include "planet/trees.h"
#include "tests/planet/planet_world.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"

namespace {

using BenchWorld = PlanetWorld;

// planet7 through the builder with the first variant's settings, once per run.
struct Planet7 {
  TempDir dir{"qm_bench_globe"};
  std::string topPath = dir / "planet7.top";
  ExtrudeResult built;
  Planet7() {
    NoiseInit();  // the builder's height noise
    std::string text = FileText(std::string(QM_TEST_DATA_DIR) + "/planets/planet7.dump");
    PlanetDump dump;
    const char* reason = nullptr;
    TerraformJob job;
    if (!PlanetDumpParse(text.data(), text.size(), &dump, &reason) ||
        !TerraformJobMake(TempDirShared().c_str(), TempDirShared().c_str(),
                          TerraformPlanetWorld(5, 0, 0, 1, 2), &job)) {
      return;
    }
    ExtrudeSettingsApply(job.settings);
    ExtrudeBuild(dump, &built);
    NoiseExit();
    FILE* f = fopen(topPath.c_str(), "wb");
    fwrite(built.top.data(), 1, built.top.size(), f);
    fclose(f);
  }
  bool Load(BenchWorld& w) const {
    if (w.globe.LoadTopology(topPath.c_str()) != 16002) return false;
    std::vector<Matrix44> frames(16002);
    if (TileFramesCompute(w.globe, built.geo.data(), built.triangles, frames.data()) != 1) {
      return false;
    }
    w.globe.SetTileTransforms(frames.data());
    return true;
  }
};

const Planet7& Planet7Get() {
  static Planet7 p;
  return p;
}

void BM_TopologyLoadPlanet7(benchmark::State& state) {
  const Planet7& p = Planet7Get();
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<BenchWorld>();
    state.ResumeTiming();
    if (w->globe.LoadTopology(p.topPath.c_str()) != 16002) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(w->globe.m_numcontinents);
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TopologyLoadPlanet7)->Unit(benchmark::kMillisecond);

void BM_TerrainCoverPlanet7(benchmark::State& state) {
  const Planet7& p = Planet7Get();
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<BenchWorld>();
    if (!p.Load(*w)) state.SkipWithError("load failed");
    state.ResumeTiming();
    CoverLayPlanet(w->parts, 0);
    benchmark::DoNotOptimize(w->cities.m_cnt);
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TerrainCoverPlanet7)->Unit(benchmark::kMillisecond);

}  // namespace
