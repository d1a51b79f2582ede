// The depth read-back as a frame uses it: a request into one pixel-pack buffer and the collect
// of the other, which an earlier frame filled. Both must return without waiting for the GPU.
// Needs an X display (Xvfb will do).
#include "engine/depthread.h"

#include "tests/engine/gl_context.h"

#include <benchmark/benchmark.h>

namespace {

bool DepthContext() {
  static GLContext gl;
  static bool ready = [] {
    if (!GLContextCreate(&gl, 640, 360)) return false;
    DepthReadInit();
    return true;
  }();
  return ready;
}

// A frame's clear, the read-back of the pixel under the mouse, and the swap, so every collect
// maps a buffer that the frame before filled. Only the collect is timed.
void DepthReadCollectAfterRequest(benchmark::State& state) {
  if (!DepthContext()) {
    state.SkipWithError("no GL context (set DISPLAY)");
    return;
  }
  float sum = 0.0f;
  for (auto _ : state) {
    state.PauseTiming();
    GraphicsClear(0, 0, 0, 1, 0.5f, 0, false);
    DepthReadRequest(320, 180, false);
    WindowSwap();
    state.ResumeTiming();
    sum += DepthReadCollect(false);
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(DepthReadCollectAfterRequest)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The request after a frame's drawing, timed alone in wall time: a GPU only queues the copy,
// while llvmpipe (Xvfb) rasterises the pending frame before it copies the pixel.
void DepthReadRequestAfterClear(benchmark::State& state) {
  if (!DepthContext()) {
    state.SkipWithError("no GL context (set DISPLAY)");
    return;
  }
  float sum = 0.0f;
  for (auto _ : state) {
    state.PauseTiming();
    GraphicsClear(0, 0, 0, 1, 0.5f, 0, false);
    state.ResumeTiming();
    DepthReadRequest(320, 180, false);
    state.PauseTiming();
    sum += DepthReadCollect(false);
    WindowSwap();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(DepthReadRequestAfterClear)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
