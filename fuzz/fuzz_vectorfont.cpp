// The vector font's layout on arbitrary text (news, names from saved games): every byte value
// is laid out, nothing is written past the given room, and the sizes stay finite and sound.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/vectorfont.h"

static void Check(bool ok) {
  if (!ok) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the room (in triangles), the rest is the text.
  const int room = data[0] * 4;
  std::vector<char> text(data + 1, data + size);
  text.push_back(0);
  std::vector<float> out(size_t(room) * 6 + 16, -12345.0f);
  float width = -1, height = -1;
  const int n = VectorFontLayout(text.data(), out.data(), room * c_fontTriangleBytes, 0.5f, 0.25f,
                                 1.0f, 2.0f, &width, &height);
  Check(n >= 0 && n <= room);
  for (size_t i = size_t(room) * 6; i < out.size(); i++) Check(out[i] == -12345.0f);
  Check(std::isfinite(width) && width >= 0.0f);
  Check(std::isfinite(height) && height >= 2.0f - 1e-4f);
  // Every point lies inside the text's box (x from 0.5, capitals up to 0.25, the last line's
  // baseline at 0.25 - height), dots and descenders reaching 0.2 of a cell beyond it.
  for (int i = 0; i < n * 3; i++) {
    Check(out[size_t(2 * i)] >= 0.5f - 1e-4f && out[size_t(2 * i)] <= 0.5f + width + 1e-3f);
    Check(out[size_t(2 * i + 1)] <= 0.25f + 0.2f + 1e-4f);
    Check(out[size_t(2 * i + 1)] >= 0.25f - height - 0.4f - 1e-3f);
  }
  return 0;
}
