#include "engine/windowicon.h"

#include <cmath>

namespace {

struct IconColour {
  float r, g, b, a;  // 0..1, not premultiplied
};

// Icon coordinates: pixels from the top left, y down.
constexpr float c_planetX = 58.0f, c_planetY = 70.0f, c_planetR = 50.0f;
constexpr float c_moonX = 106.0f, c_moonY = 22.0f, c_moonR = 15.0f;
// The railway is an arc of this circle where it crosses the planet.
constexpr float c_trackX = 8.0f, c_trackY = 160.0f, c_trackR = 118.0f;
constexpr float c_trackGauge = 3.0f;

IconColour IconMix(IconColour a, IconColour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Lambert light from the upper left on a sphere point (nx, ny) of the unit disc.
float IconLight(float nx, float ny) {
  float nz = sqrtf(fmaxf(0.0f, 1.0f - nx * nx - ny * ny));
  float d = -0.48f * nx - 0.56f * ny + 0.67f * nz;
  return 0.3f + 0.7f * fmaxf(0.0f, d);
}

// Distance to the nearest edge of a pointy-topped hexagonal grid of the given cell radius.
float IconHexEdgeDistance(float x, float y, float cell) {
  const float w = cell * 1.7320508f;  // width of a cell across its flats
  float row = floorf(y / (cell * 1.5f));
  float best = 1e9f, second = 1e9f;
  for (int dr = -1; dr <= 1; dr++) {
    float cy = (row + dr) * cell * 1.5f;
    float rowShift = (int(row + dr) & 1) ? w * 0.5f : 0.0f;
    float col = floorf((x - rowShift) / w);
    for (int dc = -1; dc <= 1; dc++) {
      float cx = (col + dc) * w + rowShift + w * 0.5f;
      float d = hypotf(x - cx, y - cy);
      if (d < best) {
        second = best;
        best = d;
      } else if (d < second) {
        second = d;
      }
    }
  }
  return (second - best) * 0.5f;  // half the gap between the two nearest centres' distances
}

IconColour IconPlanet(float x, float y) {
  float nx = (x - c_planetX) / c_planetR, ny = (y - c_planetY) / c_planetR;
  float nz = sqrtf(fmaxf(0.0f, 1.0f - nx * nx - ny * ny));
  // Tiles bulge towards the middle of the disc and crowd at the rim, as on a globe.
  float bulge = 1.0f / (0.45f + 0.55f * nz);
  float gx = nx * bulge * 40.0f, gy = ny * bulge * 40.0f;
  float land = sinf(gx * 0.16f + 1.3f) * cosf(gy * 0.13f - 0.4f) + 0.6f * sinf((gx + gy) * 0.09f + 2.0f);
  IconColour sea = {0.10f, 0.32f, 0.66f, 1.0f};
  IconColour grass = {0.30f, 0.62f, 0.24f, 1.0f};
  IconColour c = land > 0.25f ? grass : sea;
  if (IconHexEdgeDistance(gx, gy, 7.0f) < 0.45f) c = IconMix(c, {0.0f, 0.0f, 0.0f, 1.0f}, 0.3f);

  float trackDist = hypotf(x - c_trackX, y - c_trackY) - c_trackR;
  float along = atan2f(y - c_trackY, x - c_trackX) * c_trackR;  // arc length
  if (fabsf(trackDist) < c_trackGauge + 2.0f && fabsf(remainderf(along, 5.0f)) < 1.1f)
    c = {0.45f, 0.30f, 0.16f, 1.0f};  // sleepers
  if (fabsf(fabsf(trackDist) - c_trackGauge) < 0.75f) c = {0.20f, 0.18f, 0.18f, 1.0f};  // rails

  float k = IconLight(nx, ny);
  c = {c.r * k, c.g * k, c.b * k, 1.0f};
  float rim = c_planetR - hypotf(x - c_planetX, y - c_planetY);
  if (rim < 1.5f) c = IconMix(c, {0.03f, 0.08f, 0.18f, 1.0f}, 0.8f);
  return c;
}

IconColour IconMoon(float x, float y) {
  float nx = (x - c_moonX) / c_moonR, ny = (y - c_moonY) / c_moonR;
  IconColour c = {0.78f, 0.78f, 0.82f, 1.0f};
  const float craters[][3] = {{-0.3f, -0.2f, 0.28f}, {0.35f, 0.3f, 0.2f}, {-0.1f, 0.5f, 0.14f}};
  for (const auto& cr : craters) {
    if (hypotf(nx - cr[0], ny - cr[1]) < cr[2]) c = {0.58f, 0.58f, 0.63f, 1.0f};
  }
  float k = IconLight(nx, ny);
  return {c.r * k, c.g * k, c.b * k, 1.0f};
}

IconColour IconSample(float x, float y) {
  if (hypotf(x - c_planetX, y - c_planetY) < c_planetR) return IconPlanet(x, y);
  if (hypotf(x - c_moonX, y - c_moonY) < c_moonR) return IconMoon(x, y);
  return {0.0f, 0.0f, 0.0f, 0.0f};
}

uint32_t IconPack(IconColour c) {
  auto byte = [](float v) { return uint32_t(fminf(fmaxf(v, 0.0f), 1.0f) * 255.0f + 0.5f); };
  return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

}  // namespace

void WindowIconBuild(uint32_t* pixels) {
  constexpr int grid = 4;  // samples per pixel on each axis, for smooth edges
  for (int py = 0; py < c_windowIconSize; py++) {
    for (int px = 0; px < c_windowIconSize; px++) {
      IconColour sum = {0.0f, 0.0f, 0.0f, 0.0f};
      for (int sy = 0; sy < grid; sy++) {
        for (int sx = 0; sx < grid; sx++) {
          IconColour c = IconSample(px + (sx + 0.5f) / grid, py + (sy + 0.5f) / grid);
          sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
        }
      }
      IconColour out = {0.0f, 0.0f, 0.0f, sum.a / (grid * grid)};
      if (sum.a > 0.0f) out = {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, out.a};
      pixels[py * c_windowIconSize + px] = IconPack(out);
    }
  }
}
