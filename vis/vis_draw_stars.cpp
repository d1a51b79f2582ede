// The star field behind everything, stored by the cells of a cube about the camera, with the
// Vis's own random generator that lays the stars out the same way at every start; and the
// cube cells the globes' surfaces are stored by too.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/rng.h"
#include "sim/wld.h"
#include "vis/vis.h"

static Rng visRng;

// Box-Muller with the second value of each pair kept for the next call.
float RandomGaussian(float mean, float deviation) {
  return RandomGaussian(visRng, mean, deviation);
}

struct StarVertex {
  float x, y, z, w;
  float r, g, b, a;
};
static_assert(sizeof(StarVertex) == 32);

// Uniform in [-1, 1) from the low 32 bits of one output.
static float VisUniform() { return float(uint32_t(visRng.Next())) * 4.656612873e-10f - 1.0f; }

static void VisHSV(float h, float s, float out[3]) {
  if (s == 0.0f) {
    out[0] = out[1] = out[2] = 1.0f;
    return;
  }
  int i = int(floorf(6.0f * h));
  float f = 6.0f * h - float(i);
  float p = 1.0f - s, q = 1.0f - f * s, t = 1.0f - (1.0f - f) * s;
  const float table[6][3] = {{1, t, p}, {q, 1, p}, {p, 1, t}, {p, q, 1}, {t, p, 1}, {1, p, q}};
  const float* c = table[((i % 6) + 6) % 6];
  out[0] = c[0], out[1] = c[1], out[2] = c[2];
}

// The sky is cut into cells, c_cubeCellSide x c_cubeCellSide on each face of a cube about
// the camera, and the stars are stored cell after cell: a frame draws only the cells that
// reach into the view, a few hundredths of the sky.
constexpr int c_cubeCellSide = 8;
static_assert(VIS_CUBE_CELLS == 6 * c_cubeCellSide * c_cubeCellSide);
constexpr float c_starFovY = 0.25132743f;  // radians, as the world's camera

// The point of the cube [-1, 1]^3 on face `face` (axis face / 2, the negative side for odd
// faces) at face coordinates u, v.
static Vec3 VisCubePoint(int32_t face, float u, float v) {
  float s = (face & 1) ? -1.0f : 1.0f;
  if (face >> 1 == 0) return {s, u, v};
  if (face >> 1 == 1) return {u, s, v};
  return {u, v, s};
}

int32_t VisCubeCell(Vec3 d) { return VisCubeCellOf(d, c_cubeCellSide); }

int32_t VisCubeCellOf(Vec3 d, int32_t side) {
  float ax = fabsf(d.x), ay = fabsf(d.y), az = fabsf(d.z);
  int32_t axis = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
  float major = axis == 0 ? d.x : axis == 1 ? d.y : d.z;
  float m = fabsf(major);
  if (!(m > 0.0f)) return 0;
  float u = (axis == 0 ? d.y : d.x) / m, v = (axis == 2 ? d.y : d.z) / m;
  auto index = [side](float c) {
    int32_t i = int32_t((c + 1.0f) * 0.5f * float(side));
    return i < 0 ? 0 : i >= side ? side - 1 : i;
  };
  int32_t face = axis * 2 + (major < 0.0f ? 1 : 0);
  return (face * side + index(v)) * side + index(u);
}

float VisCubeCellCone(int32_t cell, Vec3* centre) {
  int32_t face = cell / (c_cubeCellSide * c_cubeCellSide);
  int32_t iv = cell / c_cubeCellSide % c_cubeCellSide, iu = cell % c_cubeCellSide;
  float step = 2.0f / float(c_cubeCellSide);
  float u0 = -1.0f + float(iu) * step, v0 = -1.0f + float(iv) * step;
  *centre = Normalize(VisCubePoint(face, u0 + 0.5f * step, v0 + 0.5f * step));
  float cosMin = 1.0f;
  for (int k = 0; k < 4; k++) {
    float u = u0 + float(k & 1) * step, v = v0 + float(k >> 1) * step;
    Vec3 corner = Normalize(VisCubePoint(face, u, v));
    cosMin = fminf(cosMin, Dot(*centre, corner));
  }
  return acosf(fmaxf(-1.0f, fminf(1.0f, cosMin)));
}

void Vis::CreateStars(float radius) {
  visRng.Seed(0x10203040, 0x50607080);
  std::vector<StarVertex> stars(VIS_STAR_COUNT);
  std::vector<int32_t> cells(VIS_STAR_COUNT);
  for (int32_t& first : m_starCellFirst) first = 0;
  for (size_t i = 0; i < stars.size(); i++) {
    float x, y, z;
    do {
      x = VisUniform();
      y = VisUniform();
      z = VisUniform();
    } while (x * x + y * y + z * z >= 1.0f || x * x + y * y + z * z == 0.0f);
    Vec3 d = Normalize(Vec3{x, y, z});
    float h = (VisUniform() + 1.0f) * 0.5f;
    float s = 0.2f * VisUniform() + 0.25f;
    float rgb[3];
    VisHSV(h, s, rgb);
    float a = fmaxf(0.2f, RandomGaussian(0.2f, 0.23f));
    stars[i] = {d.x * radius, d.y * radius, d.z * radius, 1.0f, rgb[0], rgb[1], rgb[2], a};
    cells[i] = VisCubeCell(d);
    m_starCellFirst[cells[i] + 1]++;
  }
  for (int c = 0; c < VIS_CUBE_CELLS; c++) m_starCellFirst[c + 1] += m_starCellFirst[c];
  std::vector<StarVertex> sorted(VIS_STAR_COUNT);
  std::vector<int32_t> next(m_starCellFirst, m_starCellFirst + VIS_CUBE_CELLS);
  for (size_t i = 0; i < stars.size(); i++) sorted[size_t(next[size_t(cells[i])]++)] = stars[i];
  m_starsVBuffer = VBufferCreate(sorted.size() * sizeof(StarVertex), sorted.data(), false);
  static const VLayoutAttrib attribs[2] = {VLAYOUT_FLOAT4, VLAYOUT_FLOAT4};
  m_starsVLayout =
      m_starsVBuffer ? VLayoutCreate(m_starsVBuffer, sizeof(StarVertex), 2, attribs, 0, 0, 0) : 0;
  ASSERT(m_starsVBuffer > 0);
  ASSERT(m_starsVLayout > 0);
  VBufferLabel(m_starsVBuffer, "stars");
  VLayoutLabel(m_starsVLayout, "stars");
  GraphicsId program = m_programs[VIS_PR_STARS];
  m_starsMatV = program ? ProgramUniformLocation(program, "c_matV") : -1;
  m_starsMatP = program ? ProgramUniformLocation(program, "c_matP") : -1;
  m_starsPointSize = program ? ProgramUniformLocation(program, "c_pointSize") : -1;
  m_starsHidden = program ? ProgramUniformLocation(program, "c_hidden") : -1;
  if (program) {
    ASSERT(m_starsMatV >= 0);
    ASSERT(m_starsMatP >= 0);
  }
}

void Vis::DeleteStars() {
  VLayoutDelete(m_starsVLayout);
  VBufferDelete(m_starsVBuffer);
  m_starsVLayout = m_starsVBuffer = 0;
}

void VisRunAdd(int32_t first, int32_t count, int32_t* firsts, int32_t* counts, int32_t* runs) {
  if (*runs > 0 && firsts[*runs - 1] + counts[*runs - 1] == first) {
    counts[*runs - 1] += count;
  } else {
    firsts[*runs] = first;
    counts[(*runs)++] = count;
  }
}

// The runs of stars in the cells that reach into a view looking along `forward` whose
// corners lie `halfAngle` (radians) off its axis; adjacent cells make one run.
static int32_t VisStarRuns(const int32_t* cellFirst, Vec3 forward, float halfAngle,
                           GLint* firsts, GLsizei* counts) {
  int32_t runs = 0;
  for (int32_t c = 0; c < VIS_CUBE_CELLS; c++) {
    int32_t first = cellFirst[c], count = cellFirst[c + 1] - first;
    if (count <= 0) continue;
    Vec3 centre;
    float radius = VisCubeCellCone(c, &centre);
    float off = acosf(fmaxf(-1.0f, fminf(1.0f, Dot(forward, centre))));
    if (off > halfAngle + radius) continue;
    VisRunAdd(first, count, firsts, counts, &runs);
  }
  return runs;
}

// The cone of directions from the camera in which a world's surface covers every pixel: about
// the direction to its centre, as wide as the sphere its surface encloses looks, less a
// margin of c_starHiddenMarginPx pixels for a star's square and the clipping at the limb.
// Written as (unit direction, cosine of the half angle); a cosine above 1 hides nothing.
constexpr float c_starHiddenMarginPx = 8.0f;

static void VisStarsHiddenCone(const Vis& vis, const World* world, float out[4]) {
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 2.0f;
  int32_t g = world ? world->m_index : -1;
  if (g != 0 && g != 1) return;
  // Only a surface drawn through its own cell table is sure to be drawn whole.
  const VisGlobeDraw& d = vis.m_globeDraw[g];
  if (d.model != vis.m_globeModels[g] || !d.ibuffer) return;
  Vec3 eyeLocal;
  float occluder = 0.0f;
  VisWorldEye(vis, *world, &eyeLocal, &occluder);
  Vec3 eye = vis.m_camera.m_transform.GetTranslation();
  Vec3 toCentre = world->m_trf.GetTranslation() - eye;
  float distance = toCentre.Length();
  float radius = occluder * world->m_trf.GetXAxis().Length();
  if (radius <= 0.0f || distance <= radius) return;
  // A pixel spans at most this angle, at the middle of the view.
  float pixel =
      2.0f * tanf(0.5f * c_starFovY) / fmaxf(1.0f, float(vis.m_winHeight) * vis.m_pixelScale);
  float half = asinf(radius / distance) - c_starHiddenMarginPx * pixel;
  if (half <= 0.0f) return;
  Vec3 dir = toCentre * (1.0f / distance);
  out[0] = dir.x, out[1] = dir.y, out[2] = dir.z;
  out[3] = cosf(half);
}

// The stars turn with the camera but never move with it: the view keeps only the rotation.
void Vis::DrawStars(const World* const* drawn) {
  if (!m_starsVLayout || m_starsMatV < 0 || m_starsMatP < 0) return;
  float aspect = float(m_winWidth) / float(m_winHeight);
  Matrix44 p = Matrix44::MakePerspective(c_starFovY, aspect, 10.0f, 110.0f);
  Matrix44 m;
  GetCameraMatrix(m);
  m.SetTranslation(Vec3{0, 0, 0});
  Matrix44 v = m.Inverse();
  glUniformMatrix4fv(m_starsMatV, 1, GL_FALSE, v.m);
  glUniformMatrix4fv(m_starsMatP, 1, GL_FALSE, p.m);
  // A star is a small square of about two pixels whatever the window's size.
  if (m_starsPointSize >= 0) {
    float wpx = fmaxf(1.0f, float(m_winWidth) * m_pixelScale);
    float hpx = fmaxf(1.0f, float(m_winHeight) * m_pixelScale);
    glUniform2f(m_starsPointSize, 2.2f / wpx, 2.2f / hpx);
  }
  if (m_starsHidden >= 0) {
    float cones[2][4];
    for (int k = 0; k < 2; k++) VisStarsHiddenCone(*this, drawn ? drawn[k] : nullptr, cones[k]);
    glUniform4fv(m_starsHidden, 2, cones[0]);
  }
  // The view's corners, with a margin for the stars' squares.
  float tanY = tanf(0.5f * c_starFovY), tanX = tanY * aspect;
  float halfAngle = atanf(sqrtf(tanX * tanX + tanY * tanY)) + 0.02f;
  GLint firsts[VIS_CUBE_CELLS];
  GLsizei counts[VIS_CUBE_CELLS];
  int32_t runs = VisStarRuns(m_starCellFirst, m.GetZAxis() * -1.0f, halfAngle, firsts, counts);
  if (runs <= 0) return;
  VLayoutBind(m_starsVLayout);
  glMultiDrawArrays(GL_POINTS, firsts, counts, runs);
  DrawCallCount(1);
}
