// Reading an animated model: the dragon as generated, which the Vis loads at start-up.
#include "engine/animmodel.h"
#include "engine/ddsfile.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

// Reads the whole file into memory; one that cannot be opened gives an empty vector, not an error.
static std::vector<uint8_t> BenchFile(const char* name) {
  std::ifstream in(std::string(QM_TEST_DATA_DIR) + "/props/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

static void BM_AnimModelLoadDragon(benchmark::State& state) {
  std::vector<uint8_t> file = BenchFile("dragon.md2");
  for (auto _ : state) {
    AnimModel m;
    // SkipWithError does not leave the loop body, so Free below still runs after a refused load.
    if (!m.Load(file.data(), file.size(), 0.01f)) state.SkipWithError("dragon.md2 refused");
    benchmark::DoNotOptimize(m.m_pairCount);
    m.Free();
  }
  // Throughput counts input bytes: 100 iterations over a 2,000-byte file give 200,000.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_AnimModelLoadDragon);

static void BM_DdsParseSkin(benchmark::State& state) {
  // Read before the loop, so disk time stays out of the figure.
  std::vector<uint8_t> file = BenchFile("dragon.dds");
  for (auto _ : state) {
    DdsFile dds;
    benchmark::DoNotOptimize(dds.Parse(file.data(), file.size()));
  }
}
BENCHMARK(BM_DdsParseSkin);
