// The globe surfaces (one static model per world) and the star field behind everything, with
// the Vis's own random generator that lays the stars out the same way at every start.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/geo.h"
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

static bool VisSamePosition(const GeoVertex& a, const GeoVertex& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

static bool VisSameVertex(const GeoVertex& a, const GeoVertex& b) {
  return VisSamePosition(a, b) && a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A line's two ends in a fixed order, so that a line and its reverse compare equal.
static bool VisVertexLess(const GeoVertex& a, const GeoVertex& b) {
  return memcmp(&a, &b, sizeof a) < 0;
}

// Which lines repeat an earlier opaque line exactly (drawn again over it, the copy changes no
// pixel).
static std::vector<uint8_t> VisRepeatedLines(const GeoVertex* lines, int32_t count) {
  const size_t n = static_cast<size_t>(count);
  std::vector<GeoVertex> ends(2 * n);  // each line's ends in the fixed order
  for (size_t l = 0; l < n; l++) {
    bool swap = VisVertexLess(lines[2 * l + 1], lines[2 * l]);
    ends[2 * l] = lines[2 * l + (swap ? 1 : 0)];
    ends[2 * l + 1] = lines[2 * l + (swap ? 0 : 1)];
  }
  std::vector<int32_t> order(n);
  for (size_t l = 0; l < n; l++) order[l] = int32_t(l);
  std::sort(order.begin(), order.end(), [&ends](int32_t a, int32_t b) {
    int c = memcmp(&ends[2 * size_t(a)], &ends[2 * size_t(b)], 2 * sizeof(GeoVertex));
    return c != 0 ? c < 0 : a < b;
  });
  std::vector<uint8_t> repeated(n, 0);
  for (size_t i = 1; i < n; i++) {
    const GeoVertex* a = &ends[2 * size_t(order[i - 1])];
    const GeoVertex* b = &ends[2 * size_t(order[i])];
    bool opaque = b[0].a == 255 && b[1].a == 255;
    if (opaque && VisSameVertex(a[0], b[0]) && VisSameVertex(a[1], b[1]))
      repeated[size_t(order[i])] = 1;
  }
  return repeated;
}

// The surface model drawn as it is but for what cannot show: triangles of no area and lines
// of no length (the walls between tiles of one height), and the second outline of a side two
// tiles of one height share. About half the primitives reach the rasteriser; the picture is
// the same but where another outline of the same depth met the dropped copy (a corner sample
// may keep the other's colour).
void Vis::GlobeDrawBuild(int32_t globe, int32_t model) {
  GlobeDrawDelete(globe);
  const ModelEntry* e = VisModelEntry(m_modelDB, model);
  if (!e) return;
  const GeoVertex* v = reinterpret_cast<const GeoVertex*>(e->vertexData);
  std::vector<GeoVertex> kept;
  kept.reserve(3 * size_t(e->triangleCount) + 2 * size_t(e->lineCount));
  for (int32_t t = 0; t < e->triangleCount; t++) {
    const GeoVertex* c = v + 3 * size_t(t);
    if (VisSamePosition(c[0], c[1]) || VisSamePosition(c[1], c[2]) || VisSamePosition(c[2], c[0]))
      continue;
    kept.insert(kept.end(), c, c + 3);
  }
  VisGlobeDraw& d = m_globeDraw[globe];
  d.triangles = int32_t(kept.size() / 3);
  const GeoVertex* lines = v + 3 * size_t(e->triangleCount);
  std::vector<uint8_t> repeated = VisRepeatedLines(lines, e->lineCount);
  for (int32_t l = 0; l < e->lineCount; l++) {
    const GeoVertex* c = lines + 2 * size_t(l);
    if (repeated[size_t(l)] || VisSamePosition(c[0], c[1])) continue;
    kept.insert(kept.end(), c, c + 2);
  }
  d.lines = int32_t((kept.size() - 3 * size_t(d.triangles)) / 2);
  if (kept.empty()) return;
  d.vbuffer = VBufferCreate(kept.size() * sizeof(GeoVertex), kept.data(), false);
  static const VLayoutAttrib attribs[2] = {VLAYOUT_FLOAT3, VLAYOUT_UBYTE4};
  d.layout = d.vbuffer ? VLayoutCreate(d.vbuffer, sizeof(GeoVertex), 2, attribs, 0, 0, 0) : 0;
  if (!d.layout) {
    GlobeDrawDelete(globe);
    return;
  }
  d.model = model;
  LOGI("Surface %d draws %d of %d triangles and %d of %d lines.", globe, d.triangles,
       e->triangleCount, d.lines, e->lineCount);
}

void Vis::GlobeDrawDelete(int32_t globe) {
  VisGlobeDraw& d = m_globeDraw[globe];
  VLayoutDelete(d.layout);
  VBufferDelete(d.vbuffer);
  d = VisGlobeDraw{};
}

void Vis::DrawGlobeModel(World* world, int32_t model, int32_t pass) {
  const ModelEntry* e = VisModelEntry(m_modelDB, model);
  if (!e) return;
  CBMeshPerInstVS inst = {};
  inst.transform.MakeIdentity();
  CBufferUpdate(m_cbuffers[VIS_CB_INST_VS], sizeof inst, &inst);
  CBufferBind(m_cbuffers[VIS_CB_INST_VS], VIS_BIND_INST_VS);
  // The surface's own drawing when it was made from this model, else the model as loaded.
  int32_t g = world ? world->m_index : -1;
  const VisGlobeDraw* d = (g == 0 || g == 1) && m_globeDraw[g].model == model ? &m_globeDraw[g]
                                                                             : nullptr;
  int32_t triangles = d ? d->triangles : e->triangleCount;
  int32_t lines = d ? d->lines : e->lineCount;
  VLayoutBind(d ? d->layout : e->layout);
  if (pass == 0 && triangles > 0) {
    glDrawArrays(GL_TRIANGLES, 0, 3 * triangles);
    DrawCallCount(1);
  } else if (pass == 1 && lines > 0) {
    glDrawArrays(GL_LINES, 3 * triangles, 2 * lines);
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
