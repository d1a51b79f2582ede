#include "tools/gen_props.h"

#include "engine/log.h"
#include "tools/ddswrite.h"
#include "tools/genfile.h"

#include <cmath>
#include <cstdio>

const char* const c_characterNames[c_characterCount] = {"ork", "druid", "dragon"};

// A character is a handful of boxes ("parts"), each turning about a pivot on one axis;
// an animation gives every part a swing (amplitude and phase of a sine over the cycle)
// and the whole body a bob. Units are model units before the load scale of 0.01: x points
// forward, y to the left, z up, and the feet stand on z = 0.
static constexpr int c_skinSide = 64;
static constexpr int c_regionSide = 16;  // the skin is a 4 x 4 grid of paint regions
static constexpr int c_maxParts = 12;
static constexpr float c_pi = 3.14159265f;

enum PartAxis { AXIS_Y, AXIS_X };  // swing forward/back, or up/down sideways (wings)

struct CharPart {
  float lo[3], hi[3];
  float taper;  // the top face's x and y extent as a fraction of the bottom's
  float pivot[3];
  PartAxis axis;
  int region;
};

struct CharAnim {
  const char* name;
  int frames;
  float bob;                    // body rise over the cycle
  float swing[c_maxParts][2];   // degrees, phase in cycles
};

enum RegionPaint { PAINT_PLAIN, PAINT_FACE, PAINT_SCALES, PAINT_STRIPES };

struct CharRegion {
  uint8_t r, g, b;
  RegionPaint paint;
};

struct CharDef {
  int partCount;
  CharPart parts[c_maxParts];
  int animCount;
  CharAnim anims[3];
  CharRegion regions[16];
};

// Stocky, long arms, a low brow.
static const CharDef c_ork = {
    6,
    {{{-4, 1, 0}, {4, 8, 20}, 1, {0, 4.5f, 20}, AXIS_Y, 2},
     {{-4, -8, 0}, {4, -1, 20}, 1, {0, -4.5f, 20}, AXIS_Y, 2},
     {{-6, -10, 20}, {6, 10, 38}, 1.1f, {0, 0, 20}, AXIS_Y, 1},
     {{-5, -5, 38}, {6, 5, 47}, 0.9f, {0, 0, 38}, AXIS_Y, 0},
     {{-3, 11, 16}, {3, 16, 37}, 1, {0, 13.5f, 36}, AXIS_Y, 3},
     {{-3, -16, 16}, {3, -11, 37}, 1, {0, -13.5f, 36}, AXIS_Y, 3}},
    3,
    {{"stand", 4, 0.8f, {{0, 0}, {0, 0}, {2, 0}, {4, 0.25f}, {6, 0}, {6, 0.5f}}},
     {"run", 6, 2.0f, {{35, 0}, {35, 0.5f}, {8, 0.25f}, {5, 0.5f}, {40, 0.5f}, {40, 0}}},
     {"attack", 4, 0.5f, {{0, 0}, {10, 0}, {12, 0.1f}, {6, 0.1f}, {0, 0}, {-90, 0.25f}}}},
    {{90, 150, 60, PAINT_FACE}, {110, 75, 40, PAINT_STRIPES}, {60, 50, 45, PAINT_PLAIN},
     {80, 135, 55, PAINT_PLAIN}}};

// A robed figure with a hood and a tall staff in the right hand.
static const CharDef c_druid = {
    6,
    {{{-7, -8, 0}, {7, 8, 32}, 0.55f, {0, 0, 0}, AXIS_Y, 1},
     {{-4, -4, 32}, {5, 4, 42}, 0.8f, {0, 0, 32}, AXIS_Y, 0},
     {{-2, 5, 18}, {2, 9, 31}, 1, {0, 7, 30}, AXIS_Y, 3},
     {{-2, -9, 18}, {2, -5, 31}, 1, {0, -7, 30}, AXIS_Y, 3},
     {{4, -11, 0}, {6, -9, 50}, 1, {0, -7, 30}, AXIS_Y, 2},
     {{-5, -5, 40}, {4, 5, 46}, 0.4f, {0, 0, 32}, AXIS_Y, 4}},
    3,
    {{"stand", 4, 0.5f, {{1, 0}, {3, 0.25f}, {4, 0}, {4, 0.5f}, {2, 0.5f}, {3, 0.25f}}},
     {"walk", 6, 1.0f, {{4, 0}, {4, 0.25f}, {25, 0}, {25, 0.5f}, {12, 0.5f}, {4, 0.25f}}},
     {"cast", 4, 1.5f, {{3, 0}, {6, 0}, {-60, 0.25f}, {-60, 0.25f}, {-30, 0.25f}, {6, 0}}}},
    {{205, 170, 140, PAINT_FACE}, {70, 100, 60, PAINT_STRIPES}, {120, 85, 50, PAINT_STRIPES},
     {70, 100, 60, PAINT_PLAIN}, {50, 80, 45, PAINT_PLAIN}}};

// Long body, neck, head and tail, four short legs and two broad wings.
static const CharDef c_dragon = {
    11,
    {{{-14, -8, 12}, {14, 8, 26}, 0.9f, {0, 0, 12}, AXIS_Y, 0},
     {{12, -3, 22}, {20, 3, 36}, 0.8f, {14, 0, 22}, AXIS_Y, 0},
     {{16, -4, 34}, {30, 4, 42}, 0.8f, {18, 0, 36}, AXIS_Y, 1},
     {{-34, -3, 14}, {-12, 3, 20}, 0.6f, {-12, 0, 17}, AXIS_Y, 0},
     {{-2, 8, 22}, {10, 40, 24}, 1, {4, 8, 24}, AXIS_X, 2},
     {{-2, -40, 22}, {10, -8, 24}, 1, {4, -8, 24}, AXIS_X, 2},
     {{6, 3, 0}, {11, 8, 13}, 1, {8, 5, 13}, AXIS_Y, 3},
     {{6, -8, 0}, {11, -3, 13}, 1, {8, -5, 13}, AXIS_Y, 3},
     {{-11, 3, 0}, {-6, 8, 13}, 1, {-8, 5, 13}, AXIS_Y, 3},
     {{-11, -8, 0}, {-6, -3, 13}, 1, {-8, -5, 13}, AXIS_Y, 3},
     {{24, -2, 30}, {32, 2, 34}, 0.5f, {18, 0, 36}, AXIS_Y, 4}},
    2,
    {{"stand", 3, 0.6f, {{1, 0}, {3, 0.25f}, {5, 0.25f}, {6, 0}, {8, 0}, {-8, 0}}},
     {"fly", 6, 3.0f,
      {{3, 0}, {6, 0.25f}, {6, 0.3f}, {10, 0.5f}, {45, 0}, {-45, 0}, {20, 0}, {20, 0},
       {20, 0.1f}, {20, 0.1f}, {6, 0.3f}}}},
    {{150, 40, 30, PAINT_SCALES}, {170, 55, 35, PAINT_FACE}, {110, 30, 40, PAINT_STRIPES},
     {90, 30, 25, PAINT_SCALES}, {235, 215, 190, PAINT_PLAIN}}};

static const CharDef* const c_characters[c_characterCount] = {&c_ork, &c_druid, &c_dragon};

// Box corner i has x from bit 0, y from bit 1, z from bit 2. Faces run counter-clockwise
// seen from outside.
static const int c_boxFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};

static void PartCorner(const CharPart& p, int i, float out[3]) {
  float cx = (p.lo[0] + p.hi[0]) * 0.5f, cy = (p.lo[1] + p.hi[1]) * 0.5f;
  float t = (i & 4) ? p.taper : 1.0f;
  out[0] = cx + (((i & 1) ? p.hi[0] : p.lo[0]) - cx) * t;
  out[1] = cy + (((i & 2) ? p.hi[1] : p.lo[1]) - cy) * t;
  out[2] = (i & 4) ? p.hi[2] : p.lo[2];
}

static void PartTurn(const CharPart& p, float degrees, float v[3]) {
  float a = degrees * c_pi / 180.0f, c = cosf(a), s = sinf(a);
  float dx = v[0] - p.pivot[0], dy = v[1] - p.pivot[1], dz = v[2] - p.pivot[2];
  if (p.axis == AXIS_Y) {
    v[0] = p.pivot[0] + dx * c + dz * s;
    v[2] = p.pivot[2] - dx * s + dz * c;
  } else {
    v[1] = p.pivot[1] + dy * c - dz * s;
    v[2] = p.pivot[2] + dy * s + dz * c;
  }
}

static std::vector<float> CharPose(const CharDef& def, const CharAnim& anim, int frame) {
  float phase = float(frame) / float(anim.frames);
  float bob = anim.bob * (0.5f + 0.5f * sinf(2 * c_pi * 2 * phase));
  std::vector<float> pos;
  for (int p = 0; p < def.partCount; p++) {
    float angle = anim.swing[p][0] * sinf(2 * c_pi * (phase + anim.swing[p][1]));
    for (int i = 0; i < 8; i++) {
      float v[3];
      PartCorner(def.parts[p], i, v);
      PartTurn(def.parts[p], angle, v);
      v[2] += bob;
      pos.insert(pos.end(), v, v + 3);
    }
  }
  return pos;
}

Md2Mesh GenCharacterMesh(int c) {
  const CharDef& def = *c_characters[c];
  Md2Mesh m;
  m.skinWidth = c_skinSide;
  m.skinHeight = c_skinSide;
  m.skins.push_back(std::string(c_characterNames[c]) + ".pcx");
  for (int p = 0; p < def.partCount; p++) {
    // Four texture corners per part, a pixel inside its region.
    int rx = def.parts[p].region % 4 * c_regionSide, ry = def.parts[p].region / 4 * c_regionSide;
    int16_t u0 = int16_t(rx + 1), u1 = int16_t(rx + c_regionSide - 1);
    int16_t v0 = int16_t(ry + 1), v1 = int16_t(ry + c_regionSide - 1);
    int16_t st[8] = {u0, v1, u1, v1, u1, v0, u0, v0};  // bottom of the face at the bottom
    m.st.insert(m.st.end(), st, st + 8);
    for (const int* f : c_boxFaces) {
      uint16_t v[4], s[4];
      for (int k = 0; k < 4; k++) {
        v[k] = uint16_t(8 * p + f[k]);
        s[k] = uint16_t(4 * p + k);
      }
      // Stored clockwise from outside: the reader reverses every triangle.
      m.tris.push_back({{v[0], v[2], v[1]}, {s[0], s[2], s[1]}});
      m.tris.push_back({{v[0], v[3], v[2]}, {s[0], s[3], s[2]}});
    }
  }
  for (int a = 0; a < def.animCount; a++) {
    for (int f = 0; f < def.anims[a].frames; f++) {
      char name[16];
      snprintf(name, sizeof name, "%s%02d", def.anims[a].name, f + 1);
      m.frames.push_back(Md2FrameQuantise(name, CharPose(def, def.anims[a], f)));
    }
  }
  return m;
}

// Deterministic per-pixel variation in 0..1.
static float SkinNoise(int c, int x, int y) {
  uint32_t h = uint32_t(c) * 7919u + uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xFF) / 255.0f;
}

static float RegionShade(RegionPaint paint, int x, int y) {
  switch (paint) {
    case PAINT_SCALES: {
      int sx = (x + (y / 4 % 2) * 2) % 4, sy = y % 4;
      return sy == 3 || sx == 0 ? 0.65f : 1.0f - 0.05f * float(sy);
    }
    case PAINT_STRIPES: return (y / 3) % 2 ? 0.85f : 1.0f;
    case PAINT_FACE: {
      bool eye = (y >= 5 && y <= 6) && ((x >= 4 && x <= 5) || (x >= 10 && x <= 11));
      bool mouth = y == 11 && x >= 5 && x <= 10;
      return eye ? 0.15f : mouth ? 0.45f : 1.0f;
    }
    default: return 1.0f;
  }
}

std::vector<uint8_t> GenCharacterSkin(int c) {
  const CharDef& def = *c_characters[c];
  std::vector<uint8_t> px(c_skinSide * c_skinSide * 4);
  for (int y = 0; y < c_skinSide; y++) {
    for (int x = 0; x < c_skinSide; x++) {
      const CharRegion& r = def.regions[(y / c_regionSide) * 4 + x / c_regionSide];
      float shade = RegionShade(r.paint, x % c_regionSide, y % c_regionSide) *
                    (0.9f + 0.2f * SkinNoise(c, x, y));
      float rgb[3] = {float(r.r), float(r.g), float(r.b)};
      uint8_t* out = &px[(size_t(y) * c_skinSide + x) * 4];
      for (int k = 0; k < 3; k++) {
        float v = rgb[k] * shade + 0.5f;
        out[2 - k] = uint8_t(v > 255 ? 255 : v);  // B, G, R
      }
      out[3] = 255;
    }
  }
  return px;
}

bool GenProps(const std::string& outDir) {
  std::string dir = outDir + "/props";
  if (!GenMakeDir(dir)) return false;
  for (int c = 0; c < c_characterCount; c++) {
    std::string stem = dir + "/" + c_characterNames[c];
    DdsDesc desc;
    desc.width = c_skinSide;
    desc.height = c_skinSide;
    std::vector<uint8_t> levels = DdsRgba8Chain(GenCharacterSkin(c), c_skinSide, c_skinSide,
                                                &desc.mipCount);
    if (!GenWriteFile(stem + ".md2", Md2Write(GenCharacterMesh(c))) ||
        !GenWriteFile(stem + ".dds", DdsWrite(desc, levels)))
      return false;
  }
  LOGI("Wrote %d characters to %s", c_characterCount, dir.c_str());
  return true;
}
