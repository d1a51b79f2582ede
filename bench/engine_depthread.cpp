// The depth read-back as a frame uses it: a request into one pixel-pack buffer and the collect
// of the other, which an earlier frame filled. Both must return without waiting for the GPU.
// Needs an X display (Xvfb will do).
#include "engine/depthread.h"

#include "tests/engine/gl_context.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

bool DepthContext() {
  static bool ready = [] {
    if (!GLContextShared(640, 360)) return false;
    DepthReadInit();
    return true;
  }();
  return ready;
}

// The wall time of one call, in seconds, for benchmarks that time a short call inside a long
// frame by hand: pausing the timer around the frame would leave its milliseconds uncounted in
// the run's length, and the library would pile up iterations until it reached its minimum
// time of timed work.
template <typename Call>
double SecondsOf(Call call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames per run: each is a clear and a swap of milliseconds around microseconds timed.
constexpr int c_framesPerRun = 500;

// Runs the benchmark's frames where a window can be had: `frame` does one frame's work, adds
// what it reads back to `sum` (kept from the optimiser) and returns the seconds it timed.
template <typename Frame>
void DepthReadFrames(benchmark::State& state, Frame frame) {
  if (!DepthContext()) {
    state.SkipWithError("no GL context (set DISPLAY)");
    return;
  }
  float sum = 0.0f;
  for (auto _ : state) state.SetIterationTime(frame(sum));
  benchmark::DoNotOptimize(sum);
}

// A frame's clear, the read-back of the pixel under the mouse, and the swap, so every collect
// maps a buffer that the frame before filled. Only the collect is timed.
void DepthReadCollectAfterRequest(benchmark::State& state) {
  DepthReadFrames(state, [](float& sum) {
    GraphicsClear(0, 0, 0, 1, 0.5f, 0, false);
    DepthReadRequest(320, 180, false);
    WindowSwap();
    return SecondsOf([&] { sum += DepthReadCollect(false); });
  });
}
BENCHMARK(DepthReadCollectAfterRequest)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(c_framesPerRun);

// The request after a frame's drawing, timed alone in wall time: a GPU only queues the copy,
// while llvmpipe (Xvfb) rasterises the pending frame before it copies the pixel.
void DepthReadRequestAfterClear(benchmark::State& state) {
  DepthReadFrames(state, [](float& sum) {
    GraphicsClear(0, 0, 0, 1, 0.5f, 0, false);
    const double seconds = SecondsOf([] { DepthReadRequest(320, 180, false); });
    sum += DepthReadCollect(false);
    WindowSwap();
    return seconds;
  });
}
BENCHMARK(DepthReadRequestAfterClear)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(c_framesPerRun);

}  // namespace
