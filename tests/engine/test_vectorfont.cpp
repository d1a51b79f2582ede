#include "engine/vectorfont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Layout {
  int triangles = 0;
  float width = 0, height = 0;
  std::vector<float> points;  // two floats per point
  float minX = FLT_MAX, maxX = -FLT_MAX, minY = FLT_MAX, maxY = -FLT_MAX;
};

Layout Lay(const char* text, float sx = 1, float sy = 1, int outBytes = 1 << 20, float x = 0,
           float y = 0) {
  Layout l;
  l.points.assign(size_t(outBytes) / sizeof(float) + 1, -999.0f);
  l.triangles = VectorFontLayout(text, l.points.data(), outBytes, x, y, sx, sy, &l.width,
                                 &l.height);
  l.points.resize(size_t(l.triangles) * 6);
  for (size_t i = 0; i < l.points.size(); i += 2) {
    l.minX = std::min(l.minX, l.points[i]);
    l.maxX = std::max(l.maxX, l.points[i]);
    l.minY = std::min(l.minY, l.points[i + 1]);
    l.maxY = std::max(l.maxY, l.points[i + 1]);
  }
  return l;
}

int Tris(char c) { return fontGlyphCounts[(unsigned char)c] / 3; }

TEST(VectorFontLayout, PlacesLinesGlyphsAndSizes) {
  struct Case {
    const char* text;
    float sx, sy;
    int triangles;
    float width, height;
    float minY, maxY;  // of the written points
  };
  const Case cases[] = {
      // "L" 4 units + 1 spacing = 1.0, then "." 1 unit wide: 1.2; capitals from y - sy to y.
      {"L.", 1, 1, Tris('L') + Tris('.'), 1.2f, 1.0f, -1.0f, 0.0f},
      // Two lines: the second baseline 1.25 sy below the first.
      {"A\nA", 1, 1, 2 * Tris('A'), 0.8f, 2.25f, -2.25f, 0.0f},
      // A trailing blank adds nothing to the width; a leading one moves the glyph 3 units.
      {"A ", 1, 1, Tris('A'), 0.8f, 1.0f, -1.0f, 0.0f},
      {" A", 1, 1, Tris('A'), 1.4f, 1.0f, -1.0f, 0.0f},
      // Cells scale each axis on its own.
      {"H", 2, 3, Tris('H'), 1.6f, 3.0f, -3.0f, 0.0f},
      // Nothing to lay out: no triangles, no width, one line's height.
      {"", 1, 1, 0, 0.0f, 1.0f, FLT_MAX, -FLT_MAX},
      {"\n", 1, 1, 0, 0.0f, 2.25f, FLT_MAX, -FLT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Layout l = Lay(c.text, c.sx, c.sy);
    EXPECT_EQ(l.triangles, c.triangles);
    EXPECT_NEAR(l.width, c.width, 1e-5f);
    EXPECT_NEAR(l.height, c.height, 1e-5f);
    EXPECT_NEAR(l.minY, c.minY, 1e-5f);
    EXPECT_NEAR(l.maxY, c.maxY, 1e-5f);
  }
  // The anchor moves everything, the first line's capitals reaching exactly up to it.
  Layout moved = Lay("E", 1, 1, 1 << 20, 3.0f, -2.0f);
  EXPECT_NEAR(moved.minX, 3.0f, 1e-5f);
  EXPECT_NEAR(moved.maxX, 3.8f, 1e-5f);
  EXPECT_NEAR(moved.maxY, -2.0f, 1e-5f);
  EXPECT_NEAR(moved.minY, -3.0f, 1e-5f);
}

TEST(VectorFontLayout, SkipsGlyphsThatDoNotFitButKeepsLayingOut) {
  // Room for one "L": the second is skipped, yet the width counts its right edge.
  Layout one = Lay("LL", 1, 1, Tris('L') * c_fontTriangleBytes);
  EXPECT_EQ(one.triangles, Tris('L'));
  EXPECT_NEAR(one.width, 1.8f, 1e-5f);
  EXPECT_NEAR(one.maxX, 0.8f, 1e-5f);
  // A skipped glyph does not move the cursor, and a smaller one after it still fits.
  Layout gap = Lay("L.L.", 1, 1, (Tris('L') + Tris('.') + Tris('.')) * c_fontTriangleBytes);
  EXPECT_EQ(gap.triangles, Tris('L') + 2 * Tris('.'));
  // Nothing is written past the given bytes.
  std::vector<float> out(64, 7.0f);
  const int room = Tris('.') * c_fontTriangleBytes;
  VectorFontLayout("...", out.data(), room, 0, 0, 1, 1, nullptr, nullptr);
  EXPECT_EQ(out[size_t(room) / sizeof(float)], 7.0f);
  EXPECT_EQ(VectorFontLayout("ABC", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr), 0);
}

TEST(VectorFontLayout, LaysBytesAboveAsciiOutAsQuestionMarks) {
  // UTF-8 "é" is two bytes above 127; a signed index would read before the tables.
  const char text[] = "\xc3\xa9\xff\x80";
  Layout high = Lay(text);
  Layout marks = Lay("????");
  EXPECT_EQ(high.triangles, marks.triangles);
  EXPECT_EQ(high.width, marks.width);
  EXPECT_EQ(high.points, marks.points);
}

// Twice the signed area of a triangle; positive when counter-clockwise with y up.
float Area2(const float* a, const float* b, const float* c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Whether two triangles share interior (not just an edge or a corner): separating axes.
bool TrianglesOverlap(const float (*t)[2], const float (*u)[2]) {
  const float (*tri[2])[2] = {t, u};
  for (int s = 0; s < 2; s++) {
    for (int e = 0; e < 3; e++) {
      const float* a = tri[s][e];
      const float* b = tri[s][(e + 1) % 3];
      const float nx = a[1] - b[1], ny = b[0] - a[0];
      float min[2] = {FLT_MAX, FLT_MAX}, max[2] = {-FLT_MAX, -FLT_MAX};
      for (int k = 0; k < 2; k++)
        for (int i = 0; i < 3; i++) {
          const float d = nx * tri[k][i][0] + ny * tri[k][i][1];
          min[k] = std::min(min[k], d);
          max[k] = std::max(max[k], d);
        }
      if (max[0] <= min[1] + 1e-4f || max[1] <= min[0] + 1e-4f) return false;
    }
  }
  return true;
}

TEST(VectorFontTables, GlyphsAreWholeCounterClockwiseTrianglesInTheirCells) {
  int next = 0;
  for (int c = 0; c < c_fontGlyphs; c++) {
    SCOPED_TRACE(c);
    const int count = fontGlyphCounts[c];
    EXPECT_EQ(fontGlyphOffsets[c], next) << "glyphs follow each other without gaps";
    EXPECT_EQ(count % 3, 0);
    if (c == ' ') {
      EXPECT_EQ(count, 0);
      continue;
    }
    EXPECT_GT(count, 0) << "every code but the space has a glyph";
    EXPECT_GT(fontGlyphWidths[c], 0.0f);
    ASSERT_LE(fontGlyphOffsets[c] + count, fontGlyphPointCount);
    const float(*p)[2] = fontGlyphPoints + fontGlyphOffsets[c];
    for (int i = 0; i < count; i++) {
      EXPECT_GE(p[i][0], 0.0f);
      EXPECT_LE(p[i][0], fontGlyphWidths[c] + 1e-4f) << "inside its advance width";
      EXPECT_GE(p[i][1], -1.0f - 1e-4f);
      EXPECT_LE(p[i][1], 5.5f + 1e-4f);
    }
    for (int i = 0; i < count; i += 3) {
      EXPECT_GT(Area2(p[i], p[i + 1], p[i + 2]), 1e-4f) << "triangle " << i / 3;
      // Overlaps would show darker where a translucent text is drawn.
      for (int j = i + 3; j < count; j += 3)
        EXPECT_FALSE(TrianglesOverlap(p + i, p + j)) << "triangles " << i / 3 << ", " << j / 3;
    }
    next += count;
  }
  EXPECT_EQ(next, fontGlyphPointCount);
}

float GlyphMin(int c, int axis) {
  float v = FLT_MAX;
  for (int i = 0; i < fontGlyphCounts[c]; i++)
    v = std::min(v, fontGlyphPoints[fontGlyphOffsets[c] + i][axis]);
  return v;
}
float GlyphMax(int c, int axis) {
  float v = -FLT_MAX;
  for (int i = 0; i < fontGlyphCounts[c]; i++)
    v = std::max(v, fontGlyphPoints[fontGlyphOffsets[c] + i][axis]);
  return v;
}

TEST(VectorFontTables, CapitalsAndDigitsStandOnTheBaselineAtCapHeight) {
  const std::string upright = "ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789";
  for (char c : upright) {
    SCOPED_TRACE(std::string(1, c));
    EXPECT_EQ(GlyphMin(c, 1), 0.0f);
    EXPECT_EQ(GlyphMax(c, 1), c_fontCapHeight);
    EXPECT_EQ(GlyphMin(c, 0), 0.0f);
    EXPECT_EQ(GlyphMax(c, 0), fontGlyphWidths[(int)c]);
  }
  for (char c : std::string("gjpqy")) EXPECT_EQ(GlyphMin(c, 1), -1.0f) << c;
  for (char c : std::string("acemnorsuvwxz")) EXPECT_EQ(GlyphMax(c, 1), 4.0f) << c;
}

TEST(VectorFontTables, TheGameIconsAreDrawnAndDifferFromTheUnknownBox) {
  // The box stands in for codes the game never prints.
  auto same = [](int a, int b) {
    return fontGlyphCounts[a] == fontGlyphCounts[b] &&
           memcmp(fontGlyphPoints + fontGlyphOffsets[a], fontGlyphPoints + fontGlyphOffsets[b],
                  sizeof(float) * 2 * size_t(fontGlyphCounts[a])) == 0;
  };
  for (int c : {1, 2, 6, 7, 18, 19, 20, 21, 22, 23, 24, 25}) EXPECT_FALSE(same(c, 0)) << c;
  for (int c : {3, 4, 5, 8, 26, 31, 127}) EXPECT_TRUE(same(c, 0)) << c;
  // The tutorial's backdrop block spans about 5.2 x 5.2 units.
  EXPECT_NEAR(GlyphMax(24, 0) - GlyphMin(24, 0), 5.2f, 1e-4f);
  EXPECT_NEAR(GlyphMax(24, 1) - GlyphMin(24, 1), 5.2f, 1e-4f);
  // Arrows: left and right mirror each other, up and down too.
  EXPECT_EQ(fontGlyphCounts[20], fontGlyphCounts[23]);
  EXPECT_EQ(fontGlyphCounts[21], fontGlyphCounts[22]);
}

}  // namespace
