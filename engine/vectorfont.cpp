/*
 * Places each character's stored triangles at a moving cursor, scaled to the wanted size, while
 * tracking the widest line and the number of lines.
 */
#include "engine/vectorfont.h"

int VectorFontLayout(const char* text, float* out, int outBytes, float x, float y, float sx,
                     float sy, float* outWidth, float* outHeight) {
  const float u = 0.2f * sx;
  const float v = 0.2f * sy;
  const int capacity = out && outBytes > 0 ? outBytes / c_fontTriangleBytes : 0;
  float cursorX = x;
  // The cursor sits on the baseline, one capital's height below the top edge y.
  float cursorY = y - c_fontCapHeight * v;
  float right = x;
  int lines = 1;
  int total = 0;
  for (const unsigned char* p = (const unsigned char*)(text ? text : ""); *p; p++) {
    unsigned code = *p;
    if (code == '\n') {
      cursorX = x;
      cursorY -= c_fontLineAdvance * v;
      lines++;
      continue;
    }
    if (code == ' ') {
      cursorX += c_fontSpaceAdvance * u;
      continue;
    }
    // Bytes are looked up singly, so a multi-byte character outside the table shows one '?' per
    // byte.
    if (code >= unsigned(c_fontGlyphs)) code = '?';
    const float width = fontGlyphWidths[code];
    // Leaves out the spacing after the glyph, so trailing spacing or spaces do not widen the text.
    if (cursorX + width * u > right) right = cursorX + width * u;
    const int points = fontGlyphCounts[code];
    if (total + points / 3 > capacity) continue;
    const float(*glyph)[2] = fontGlyphPoints + fontGlyphOffsets[code];
    float* o = out + total * 6;
    for (int i = 0; i < points; i++) {
      o[2 * i] = cursorX + glyph[i][0] * u;
      o[2 * i + 1] = cursorY + glyph[i][1] * v;
    }
    total += points / 3;
    cursorX += (width + c_fontGlyphSpacing) * u;
  }
  if (outWidth) *outWidth = right - x;
  // An empty text still counts as one line.
  if (outHeight) *outHeight = float(lines) * c_fontLineAdvance * v - 1.25f * v;
  return total;
}
