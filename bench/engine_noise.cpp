// Cost per call of the noise that world generation samples at every tile centre (a planet has
// tens of thousands of tiles, several fields each), and of the matrix work done per drawn
// object and per frame.
#include <benchmark/benchmark.h>

#include "engine/matrix44.h"
#include "engine/noise.h"

namespace {

// Points spread over many cells, as tile centres are; a fixed set so runs compare.
struct NoisePoints {
  static constexpr int kCount = 4096;
  float v[kCount][3];
  NoisePoints() {
    for (int i = 0; i < kCount; ++i) {
      v[i][0] = 0.731f * static_cast<float>(i % 97) - 30.0f;
      v[i][1] = 0.377f * static_cast<float>(i % 89) - 15.0f;
      v[i][2] = 0.513f * static_cast<float>(i % 83) - 20.0f;
    }
  }
};
const NoisePoints points;

template <typename Fn>
void NoiseBench(benchmark::State& state, Fn fn) {
  NoiseInit();
  int i = 0;
  for (auto _ : state) {
    const float* p = points.v[i];
    benchmark::DoNotOptimize(fn(p[0], p[1], p[2]));
    i = (i + 1) & (NoisePoints::kCount - 1);
  }
  state.SetItemsProcessed(state.iterations());
  NoiseExit();
}

void BM_NoiseSimplex2(benchmark::State& s) {
  NoiseBench(s, [](float x, float y, float) { return NoiseSimplex2(x, y); });
}
void BM_NoiseSimplex3(benchmark::State& s) {
  NoiseBench(s, [](float x, float y, float z) { return NoiseSimplex3(x, y, z); });
}
void BM_NoiseOctaves2(benchmark::State& s) {
  NoiseBench(s, [](float x, float y, float) { return NoiseOctaves2(x, y); });
}
void BM_NoiseOctaves3(benchmark::State& s) {
  NoiseBench(s, [](float x, float y, float z) { return NoiseOctaves3(x, y, z); });
}
BENCHMARK(BM_NoiseSimplex2);
BENCHMARK(BM_NoiseSimplex3);
BENCHMARK(BM_NoiseOctaves2);
BENCHMARK(BM_NoiseOctaves3);

Matrix44 BenchMatrix() {
  Matrix44 m = Matrix44::MakePerspective(0.9f, 1.78f, 0.01f, 100.0f) *
               Matrix44::MakeRotation(Normalize({1, 2, 3}), 0.7f);
  m.SetTranslation({0.5f, -1.0f, -4.0f});
  return m;
}

void BM_MatrixMultiply(benchmark::State& state) {
  Matrix44 a = BenchMatrix(), b = BenchMatrix().Inverse();
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    Matrix44 r = a.Multiply(b);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixInverse(benchmark::State& state) {
  Matrix44 a = BenchMatrix();
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    Matrix44 r = a.Inverse();
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatrixInverse);

}  // namespace
