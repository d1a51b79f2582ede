// The globe surfaces (one static model per world) and the star field behind everything, with
// the Vis's own random generator that lays the stars out the same way at every start.
#include <cmath>
#include <vector>

#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/rng.h"
#include "sim/wld.h"
#include "vis/vis.h"
#include "vis/vis_uniforms.h"

static Rng visRng;

// Box-Muller with the second value of each pair kept for the next call.
float RandomGaussian(float mean, float deviation) {
  return RandomGaussian(visRng, mean, deviation);
}

// A model the drawing may use: loaded into a slot that holds vertices.
static const ModelEntry* VisModelEntry(const ModelDB& db, int32_t model) {
  if (model < 0 || model >= c_modelDBCapacity) return nullptr;
  const ModelEntry& e = db.m_models[model];
  if (!e.layout || !e.vertexBuffer || e.vertCount <= 0) return nullptr;
  return &e;
}

void Vis::DrawGlobeModel(World*, int32_t model, int32_t pass) {
  const ModelEntry* e = VisModelEntry(m_modelDB, model);
  if (!e) return;
  CBMeshPerInstVS inst = {};
  inst.transform.MakeIdentity();
  CBufferUpdate(m_cbuffers[VIS_CB_INST_VS], sizeof inst, &inst);
  CBufferBind(m_cbuffers[VIS_CB_INST_VS], VIS_BIND_INST_VS);
  VLayoutBind(e->layout);
  if (pass == 0 && e->triangleCount > 0) {
    glDrawArrays(GL_TRIANGLES, 0, 3 * e->triangleCount);
    DrawCallCount(1);
  } else if (pass == 1 && e->lineCount > 0) {
    glDrawArrays(GL_LINES, 3 * e->triangleCount, 2 * e->lineCount);
    DrawCallCount(1);
  }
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

// The sky is cut into cells, c_starCellSide x c_starCellSide on each face of a cube about
// the camera, and the stars are stored cell after cell: a frame draws only the cells that
// reach into the view, a few hundredths of the sky.
constexpr int c_starCellSide = 8;
static_assert(VIS_STAR_CELLS == 6 * c_starCellSide * c_starCellSide);
constexpr float c_starFovY = 0.25132743f;  // radians, as the world's camera

// The point of the cube [-1, 1]^3 on face `face` (axis face / 2, the negative side for odd
// faces) at face coordinates u, v.
static Vec3 VisCubePoint(int32_t face, float u, float v) {
  float s = (face & 1) ? -1.0f : 1.0f;
  if (face >> 1 == 0) return {s, u, v};
  if (face >> 1 == 1) return {u, s, v};
  return {u, v, s};
}

int32_t VisStarCell(Vec3 d) {
  float ax = fabsf(d.x), ay = fabsf(d.y), az = fabsf(d.z);
  int32_t axis = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
  float major = axis == 0 ? d.x : axis == 1 ? d.y : d.z;
  float m = fabsf(major);
  if (!(m > 0.0f)) return 0;
  float u = (axis == 0 ? d.y : d.x) / m, v = (axis == 2 ? d.y : d.z) / m;
  auto index = [](float c) {
    int32_t i = int32_t((c + 1.0f) * 0.5f * float(c_starCellSide));
    return i < 0 ? 0 : i >= c_starCellSide ? c_starCellSide - 1 : i;
  };
  int32_t face = axis * 2 + (major < 0.0f ? 1 : 0);
  return (face * c_starCellSide + index(v)) * c_starCellSide + index(u);
}

float VisStarCellCone(int32_t cell, Vec3* centre) {
  int32_t face = cell / (c_starCellSide * c_starCellSide);
  int32_t iv = cell / c_starCellSide % c_starCellSide, iu = cell % c_starCellSide;
  float step = 2.0f / float(c_starCellSide);
  float u0 = -1.0f + float(iu) * step, v0 = -1.0f + float(iv) * step;
  *centre = Normalize(VisCubePoint(face, u0 + 0.5f * step, v0 + 0.5f * step));
  float cosMin = 1.0f;
  for (int k = 0; k < 4; k++) {
    Vec3 corner = Normalize(VisCubePoint(face, u0 + float(k & 1) * step, v0 + float(k >> 1) * step));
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
    stars[i] = StarVertex{d.x * radius, d.y * radius, d.z * radius, 1.0f, rgb[0], rgb[1], rgb[2], a};
    cells[i] = VisStarCell(d);
    m_starCellFirst[cells[i] + 1]++;
  }
  for (int c = 0; c < VIS_STAR_CELLS; c++) m_starCellFirst[c + 1] += m_starCellFirst[c];
  std::vector<StarVertex> sorted(VIS_STAR_COUNT);
  std::vector<int32_t> next(m_starCellFirst, m_starCellFirst + VIS_STAR_CELLS);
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

// The runs of stars in the cells that reach into a view looking along `forward` whose
// corners lie `halfAngle` (radians) off its axis; adjacent cells make one run.
static int32_t VisStarRuns(const int32_t* cellFirst, Vec3 forward, float halfAngle,
                           GLint* firsts, GLsizei* counts) {
  int32_t runs = 0;
  for (int32_t c = 0; c < VIS_STAR_CELLS; c++) {
    int32_t first = cellFirst[c], count = cellFirst[c + 1] - first;
    if (count <= 0) continue;
    Vec3 centre;
    float radius = VisStarCellCone(c, &centre);
    float off = acosf(fmaxf(-1.0f, fminf(1.0f, Dot(forward, centre))));
    if (off > halfAngle + radius) continue;
    if (runs > 0 && firsts[runs - 1] + counts[runs - 1] == first) {
      counts[runs - 1] += count;
    } else {
      firsts[runs] = first;
      counts[runs++] = count;
    }
  }
  return runs;
}

// The stars turn with the camera but never move with it: the view keeps only the rotation.
void Vis::DrawStars() {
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
  // The view's corners, with a margin for the stars' squares.
  float tanY = tanf(0.5f * c_starFovY), tanX = tanY * aspect;
  float halfAngle = atanf(sqrtf(tanX * tanX + tanY * tanY)) + 0.02f;
  GLint firsts[VIS_STAR_CELLS];
  GLsizei counts[VIS_STAR_CELLS];
  int32_t runs = VisStarRuns(m_starCellFirst, m.GetZAxis() * -1.0f, halfAngle, firsts, counts);
  if (runs <= 0) return;
  VLayoutBind(m_starsVLayout);
  glMultiDrawArrays(GL_POINTS, firsts, counts, runs);
  DrawCallCount(1);
}
