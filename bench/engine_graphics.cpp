// The bind cache under a frame's load: the drawing code binds the same few programs,
// layouts, buffers and textures for every model. Needs an X display (Xvfb will do).
#include "engine/graphics.h"

#include "tests/engine/gl_context.h"

#include <benchmark/benchmark.h>

namespace {

struct FrameObjects {
  GraphicsId program, cbuf, vbuf, layout, texture;
};

// One context for the whole run; null when no display is at hand.
const FrameObjects* FrameObjectsGet() {
  static FrameObjects objects;
  static bool ready = [] {
    if (!GLContextShared(640, 360)) return false;
    objects.program = GLColourProgramCreate();
    objects.cbuf = CBufferCreate(64, nullptr, true);
    objects.vbuf = VBufferCreate(4096, nullptr, false);
    const VLayoutAttrib pos = VLAYOUT_FLOAT2;
    objects.layout = VLayoutCreate(objects.vbuf, 8, 1, &pos, 0, 0, 0);
    unsigned char texel[4] = {};
    objects.texture = TextureCreate(1, 1, 4, TEXFMT_BGRA8, false, TEXFILTER_NEAREST, texel);
    return true;
  }();
  return ready ? &objects : nullptr;
}

const int c_drawsPerFrame = 200;

void FrameBindsCached(benchmark::State& state) {
  const FrameObjects* o = FrameObjectsGet();
  if (!o) {
    state.SkipWithError("no GL context (set DISPLAY)");
    return;
  }
  uint64_t binds = 0;
  for (auto _ : state) {
    GraphicsResetState();  // a new frame starts with nothing known
    uint64_t before = GraphicsBindCount();
    for (int i = 0; i < c_drawsPerFrame; i++) {
      ProgramUse(o->program);
      CBufferBind(o->cbuf, 1);
      VLayoutBind(o->layout);
      VBufferBind(o->vbuf);
      TextureBind(o->texture, false);
    }
    binds += GraphicsBindCount() - before;
  }
  glFinish();
  state.counters["gl_binds_per_frame"] = double(binds) / double(state.iterations());
}
BENCHMARK(FrameBindsCached);

// The same frame issuing every bind to OpenGL, for comparison.
void FrameBindsUncached(benchmark::State& state) {
  const FrameObjects* o = FrameObjectsGet();
  if (!o) {
    state.SkipWithError("no GL context (set DISPLAY)");
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < c_drawsPerFrame; i++) {
      glUseProgram(GLuint(o->program));
      glBindBufferBase(GL_UNIFORM_BUFFER, 1, GLuint(o->cbuf));
      glBindVertexArray(GLuint(o->layout));
      glBindBuffer(GL_ARRAY_BUFFER, GLuint(o->vbuf));
      glBindTexture(GL_TEXTURE_2D, GLuint(o->texture));
    }
  }
  glFinish();
  GraphicsResetState();
  state.counters["gl_binds_per_frame"] = 5.0 * c_drawsPerFrame;
}
BENCHMARK(FrameBindsUncached);

}  // namespace
