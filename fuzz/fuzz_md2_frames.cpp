// The steps of an animated model's loading after the reader accepted it: the animations built
// from its frame names and the vertex blocks written from its frames. Every animation must
// name its own frames, the animations must cover every frame once, and nothing outside the
// model's tables or the block may be read or written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/animmodel.h"
#include "engine/modeldb.h"
#include "fuzz_quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzQuiet();
  AnimModel m;
  if (!m.Load(data, size, 0.01f)) return 0;
  // The loader refuses models past what the vertex buffer can hold; so does this.
  const uint64_t floats = uint64_t(c_md2VertexFloats) * m.m_pairCount * m.m_frameCount;
  if (m.m_frameCount > 0 && floats < (1u << 26)) {
    std::vector<ModelAnim> anims((size_t)m.m_frameCount);
    const int count = ModelAnimsBuild(m, anims.data());
    int next = 0;
    for (int a = 0; a < count; a++) {
      if (anims[a].firstFrame != next || anims[a].frameCount < 1 ||
          memchr(anims[a].name, 0, sizeof anims[a].name) == nullptr) {
        abort();
      }
      next += anims[a].frameCount;
    }
    if (count < 1 || count > m.m_frameCount || next != m.m_frameCount) abort();
    std::vector<float> out((size_t)floats);
    ModelFramesWrite(m, anims.data(), count, out.data());
  }
  m.Free();
  return 0;
}
