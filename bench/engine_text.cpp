// Laying out text in the vector font: a full news line and a station label, the two lengths
// the game lays out most. No GL: the layout alone, into a buffer that is reused.
#include "engine/vectorfont.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

namespace {

float layoutOut[8192 * 6];

void Layout(benchmark::State& state, const std::string& text) {
  float width = 0, height = 0;
  const size_t before = mallinfo2().uordblks;
  for (auto _ : state) {
    int n = VectorFontLayout(text.c_str(), layoutOut, int(sizeof layoutOut), 0.0f, -0.72f, 0.04f,
                             1.55f, &width, &height);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(layoutOut[0]);
  }
  state.counters["heap_bytes_grown"] = double(mallinfo2().uordblks - before);
  state.counters["chars"] = double(text.size());
}

// The longest news text the ticker keeps: 159 characters.
void VectorFontLayoutTickerLine(benchmark::State& state) {
  std::string text = "\x19  Smelter-07 stopped production due to lack of storage. ";
  while (text.size() < 159) text += "Coal, Iron-Ore and Copper-Ore wait at the mine. ";
  text.resize(159);
  Layout(state, text);
}
BENCHMARK(VectorFontLayoutTickerLine);

void VectorFontLayoutLabel(benchmark::State& state) { Layout(state, "CopperMine-12 (Moon)"); }
BENCHMARK(VectorFontLayoutLabel);

}  // namespace
