/*
 * Puts together houses, window rows, chimneys and stacks from GenMesh solids. GenHouseAdd sets up
 * the walls, lays a gable roof on them and hands the two long sides to GenWindows, which also
 * works alone on any wall. Everything passes through the mesh's current matrix, so a placement
 * must be pushed first.
 */
#include "tools/genshapes.h"

#include <cmath>

#include "tools/genpalette.h"

// Windows stand this far off their wall, enough that the depth buffer keeps them in front.
constexpr float c_windowOut = 0.012f;

void GenWindows(GenMesh& m, Vec2 a, Vec2 b, float z0, float z1, int n, Rgb k) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len = sqrtf(dx * dx + dy * dy);
  // The wall's direction turned a quarter to the right: a wall along +x gets an offset towards -y.
  // a and b must differ, or len is 0.
  const Vec2 out = {dy / len * c_windowOut, -dx / len * c_windowOut};
  // Two windows are each 0.225 of the wall wide, centred at 0.25 and 0.75.
  const float w = 0.45f / float(n);  // window width as a share of the wall
  for (int i = 0; i < n; i++) {
    const float c = (float(i) + 0.5f) / float(n);
    const float s0 = c - 0.5f * w, s1 = c + 0.5f * w;
    const Vec3 p0{a.x + dx * s0 + out.x, a.y + dy * s0 + out.y, z0};
    const Vec3 p1{a.x + dx * s1 + out.x, a.y + dy * s1 + out.y, z0};
    m.Poly({p0, p1, {p1.x, p1.y, z1}, {p0.x, p0.y, z1}}, k);
  }
}

void GenHouseAdd(GenMesh& m, const GenHouse& h) {
  const float z1 = h.z0 + h.wall;
  // Needs no caps, since the roof brings its own underside.
  m.Box({h.x0, h.y0, h.z0}, {h.x1, h.y1, z1}, h.walls, h.walls, CAP_NONE);
  const float over = 0.03f;
  if (h.ridgeY) {
    // The same roof turned a quarter: build it along x in a turned frame.
    const float cx = 0.5f * (h.x0 + h.x1), cy = 0.5f * (h.y0 + h.y1);
    const float hx = 0.5f * (h.x1 - h.x0), hy = 0.5f * (h.y1 - h.y0);
    m.Push(Matrix44::MakeTranslation({cx, cy, 0}) * Matrix44::MakeRotation({0, 0, 1}, 1.57079633f));
    // Local x lies along y after the turn, so the half sizes change places: hy runs along the
    // ridge and hx across it.
    m.Gable(-hy - over, -hx - over, hy + over, hx + over, z1, h.roof, h.roofs, h.walls, true);
    m.Pop();
  } else {
    m.Gable(h.x0 - over, h.y0 - over, h.x1 + over, h.y1 + over, z1, h.roof, h.roofs, h.walls, true);
  }
  if (h.windows <= 0) return;
  const float wz0 = h.z0 + 0.45f * h.wall, wz1 = h.z0 + 0.8f * h.wall;
  const Rgb k = RgbMix(pal::window, h.walls, 0.15f);
  if (h.ridgeY) {
    // The ends are ordered so that the outside lies to the right: up the x1 side, down the x0
    // side.
    GenWindows(m, {h.x1, h.y0}, {h.x1, h.y1}, wz0, wz1, h.windows, k);
    GenWindows(m, {h.x0, h.y1}, {h.x0, h.y0}, wz0, wz1, h.windows, k);
  } else {
    GenWindows(m, {h.x0, h.y0}, {h.x1, h.y0}, wz0, wz1, h.windows, k);
    GenWindows(m, {h.x1, h.y1}, {h.x0, h.y1}, wz0, wz1, h.windows, k);
  }
}

void GenChimney(GenMesh& m, Vec2 c, float half, float z0, float z1, Rgb k) {
  m.Box({c.x - half, c.y - half, z0}, {c.x + half, c.y + half, z1}, k, pal::black, CAP_TOP);
}

void GenStack(GenMesh& m, Vec2 c, float r, float z0, float z1, Rgb k, Rgb band) {
  const float zb = z1 - 0.12f * (z1 - z0);
  // The last ring sits on the axis just below the rim, so the top band closes the mouth as a
  // shallow black funnel.
  m.Lathe(c, {{r, z0, k}, {0.8f * r, zb, band}, {0.8f * r, z1, pal::black}, {0.0f, z1 - 0.01f, pal::black}}, 8,
          CAP_NONE);
}
