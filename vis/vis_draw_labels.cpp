// What floats over a world: camera-facing text at a point (labels, the tutorial's letters),
// the status glyphs over stations, the text bubbles of loading and unloading, the debug
// labels of the picked tile, and the supply arcs between the selected station and its partners.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/graphics.h"
#include "engine/log.h"
#include "sim/stations.h"
#include "sim/textbubbles.h"
#include "sim/wld.h"
#include "vis/overlay.h"
#include "vis/vis.h"
#include "vis/vis_uniforms.h"

static const float c_black[4] = {0, 0, 0, 1};

// Status glyph texts in the vector font's icon codes: goods -> stop (storage full), nothing
// -> goods (no input), stop -> goods (stopped accepting).
static const char c_glyphsOutputFull[] = {18, 19, 7, 0};
static const char c_glyphsLackInput[] = {6, 19, 18, 0};
static const char c_glyphsInputFull[] = {7, 19, 18, 0};
constexpr uint32_t c_inputFullBits = SA_INPUTFULL | (SA_INPUTFULL << 1) | (SA_INPUTFULL << 2);
constexpr uint32_t c_noGlyphKinds = (1u << SK_SPACEPORT) | (1u << SK_MOONBASE);

constexpr int c_ribbonPoints = 80;
constexpr int c_maxArcPartners = 32;
constexpr int c_panelProducts = 16;  // products a station panel can list
constexpr uint32_t c_arcColour = 0x0050FFFF;  // bytes in memory: 255, 255, 80, 0

float Vis::LabelScale() const { return (m_camera.m_distance - 0.3f) / (12.0f - 0.3f) * 0.22f + 0.06f; }

// The frame at position whose Z axis is the camera's and whose Y axis is as near the
// camera's as it can be: text in it faces the viewer upright.
static Matrix44 CameraFacingFrame(const Camera& camera, Vec3 position) {
  Matrix44 f = Matrix44::MakeFrameZY(camera.m_transform.GetYAxis(), camera.m_transform.GetZAxis());
  f.SetTranslation(position);
  return f;
}

// The text's own frame moved by (dx, dy) of its units: a shadow's offset.
static Matrix44 Shifted(const Matrix44& m, float dx, float dy) {
  return m * Matrix44::MakeTranslation(Vec3{dx, dy, 0.0f});
}

void Vis::DrawWorldText(const World* world, const Matrix44& transform, Vec3 position,
                        const char* text, Vec3 colour, float widthFactor, float heightFactor) {
  if (!world || !text) return;
  const float hexw = world->m_globe.m_hexw;
  const float w = widthFactor * hexw, h = heightFactor * hexw;
  const Matrix44 m = transform * CameraFacingFrame(m_camera, position);
  TextOut(Shifted(m, 0.14f * w, -0.11f * h), c_black, text, 0, 0, w, h, "center", "center", true,
          false);
  const float rgba[4] = {colour.x, colour.y, colour.z, 1.0f};
  TextOut(m, rgba, text, 0, 0, w, h, "center", "center", false, true);
}

const char* Vis::GetStationGlyphs(const World* world, int32_t nr) {
  if (!world || !world->m_stations.IsStation(nr)) return nullptr;
  const uint32_t a = world->m_stations.m_attrib[nr];
  if (SA_TEST(a, SA_DELETED) || !SA_TEST(a, SA_SERVED) || (a & c_noGlyphKinds)) return nullptr;
  if (SA_TEST(a, SA_OUTPUTFULL)) return c_glyphsOutputFull;
  if (SA_TEST(a, SA_LACKINPUT)) return c_glyphsLackInput;
  if (a & c_inputFullBits) return c_glyphsInputFull;
  return nullptr;
}

void Vis::DrawStationIcons(const World* world, const Matrix44& transform) {
  if (!world) return;
  const Stations& stations = world->m_stations;
  const Globe& globe = world->m_globe;
  const float s = LabelScale();
  const Vec3 orange = {0.88f, 0.52f, 0.01f};
  for (int32_t nr = 0; nr < stations.m_cnt; nr++) {
    if (nr == m_selectedStation) continue;
    const char* glyphs = GetStationGlyphs(world, nr);
    const int32_t tile = stations.m_loc[nr];
    if (!glyphs || !world->IsTile(tile)) continue;
    const Vec3 p = globe.GetTilePos(tile) + globe.m_trfs[tile].GetZAxis() * (0.76f * globe.m_hexw);
    DrawWorldText(world, transform, p, glyphs, orange, 2.0f * s, 2.0f * s);
  }
}

// The transform passed in is not used: a bubble belongs to its own world, whose matrix is
// made here (the moon's bubbles would otherwise stand in the planet's space).
void Vis::DrawTextBubbles(const World* world, const Matrix44&) {
  if (!world) return;
  SetWorldTransform(world);
  const TextBubbles& bubbles = world->m_textbubbles;
  const float hexw = world->m_globe.m_hexw;
  const float g = 2.0f * LabelScale() * hexw;
  const Vec3 up = m_camera.m_transform.GetYAxis(), toViewer = m_camera.m_transform.GetZAxis();
  const float shadow[4] = {0.0f, 0.06f, 0.0f, 1.0f}, green[4] = {0.02f, 0.95f, 0.02f, 1.0f};
  for (int32_t i = 0; i < bubbles.m_cnt && i < MAXTEXTBUBBLES; i++) {
    const float life = bubbles.m_life[i], size = life * g;
    const Vec3 p = bubbles.m_pos[i] + up * (0.6f * hexw * bubbles.m_age[i]) + toViewer * (0.1f * hexw);
    const Matrix44 m = m_mvp * CameraFacingFrame(m_camera, p);
    const float e = 0.017f * life * hexw;
    glDepthMask(GL_FALSE);
    TextOut(Shifted(m, e, -1.5f * e), shadow, bubbles.m_text[i].text, 0, 0, size, size, "center",
            "center", true, false);
    glDepthMask(GL_TRUE);
    TextOut(m, green, bubbles.m_text[i].text, 0, 0, size, size, "center", "center", false, true);
  }
}

void Vis::DrawTileLabels(const World* world, const Matrix44&) {
  // Over the sky nothing is picked: no world to ask, no tile to label.
  if (!world || !m_overlay || !m_overlay->GetDebugFlag(OVERLAY_DEBUG_TILEINFO)) return;
  if (m_pickedTile < 0 || !world->IsTile(m_pickedTile)) return;
  if (m_cbuffers[VIS_CB_TEXT]) CBufferBind(m_cbuffers[VIS_CB_TEXT], VIS_BIND_TEXT);
  SetWorldTransform(world);
  const Globe& globe = world->m_globe;
  const float h = 0.19f * globe.m_hexw;
  char text[16];
  const TileNode& node = globe.m_nodes[m_pickedTile];
  const Vec3 c = globe.GetTilePos(m_pickedTile);
  const Vec3 n = Normalize(c);
  // (0, 1, 0) is no hint at the poles, where a pentagon sits.
  Matrix44 f = Matrix44::MakeFrameZY(fabsf(n.y) > 0.999f ? Vec3{0, 0, 1} : Vec3{0, 1, 0}, n);
  f.SetTranslation(c + n * 0.001f);
  snprintf(text, sizeof text, "tile%d", m_pickedTile);
  TextOut(m_mvp * f, c_black, text, 0, 0, 0.52f * h, h, "center", "center", true, true);
  for (int i = 0; i < node.cardinality && i < 6; i++) {
    const int32_t nb = node.neighbours[i];
    if (!world->IsTile(nb)) continue;
    Matrix44 nf = globe.m_trfs[nb];
    const Vec3 t = nf.GetTranslation();
    nf.SetTranslation(t + Normalize(t) * 0.001f);
    snprintf(text, sizeof text, "%d", i);
    TextOut(m_mvp * nf, c_black, text, 0, 0, 0.52f * h, h, "center", "center", true, true);
  }
}

void Vis::DrawRibbon(Vec3 p0, Vec3 t0, Vec3 p1, Vec3 t1, float width, uint32_t colour) {
  // Each vertex: three floats and the colour word, 16 bytes.
  static uint32_t vertices[c_ribbonPoints * 2 * 4];
  const Vec3 cross = Cross(p0, p1);
  if (!(cross.Length() > 0.0f)) return;
  const Vec3 side = Normalize(cross) * (width * 0.5f);
  for (int i = 0; i < c_ribbonPoints; i++) {
    const float u = float(i) / float(c_ribbonPoints - 1), u2 = u * u, u3 = u2 * u;
    const Vec3 p = p0 * (2 * u3 - 3 * u2 + 1) + t0 * (u3 - 2 * u2 + u) + p1 * (3 * u2 - 2 * u3) +
                   t1 * (u3 - u2);
    const Vec3 edge[2] = {p - side, p + side};
    for (int k = 0; k < 2; k++) {
      uint32_t* v = vertices + (2 * i + k) * 4;
      memcpy(v, &edge[k], 12);
      v[3] = colour;
    }
  }
  if (m_textLinks.ribbon) m_textLinks.ribbon(m_textLinks.owner, vertices, 2 * c_ribbonPoints);
  DrawCallCount(1);
}

static bool StationTrades(const Stations& s, int32_t nr, uint32_t bits, bool output) {
  return ((output ? s.m_output[nr] : s.m_source[nr]) & bits) != 0;
}

void Vis::DrawFlowArcs(const World* world, int32_t nr, int32_t product) {
  if (!world || !world->m_stations.IsStation(nr) || product < 0 || product >= NUMPRODUCTS) return;
  const Stations& stations = world->m_stations;
  const Globe& globe = world->m_globe;
  const uint32_t bit = 1u << product;
  const bool isSource = StationTrades(stations, nr, bit, false);
  const bool isOutput = StationTrades(stations, nr, bit, true);
  if (!ASSERT(isSource || isOutput)) return;
  if (!world->IsTile(stations.m_loc[nr])) return;

  int32_t partners[c_maxArcPartners];
  int32_t count = 0;
  for (int32_t j = 0; j < stations.m_cnt && count < c_maxArcPartners; j++) {
    if (j == nr || !stations.IsLive(j) || !world->IsTile(stations.m_loc[j])) continue;
    if ((isSource && StationTrades(stations, j, bit, true)) ||
        (isOutput && StationTrades(stations, j, bit, false)))
      partners[count++] = j;
  }

  // The ribbons are drawn untransformed in the world's space: the per-instance transform is
  // the identity, not whatever model was drawn last.
  if (m_cbuffers[VIS_CB_INST_VS]) {
    CBMeshPerInstVS inst;
    inst.transform.MakeIdentity();
    CBufferUpdate(m_cbuffers[VIS_CB_INST_VS], sizeof inst, &inst);
    CBufferBind(m_cbuffers[VIS_CB_INST_VS], VIS_BIND_INST_VS);
  }
  if (m_cbuffers[VIS_CB_FRAME_VS]) CBufferBind(m_cbuffers[VIS_CB_FRAME_VS], VIS_BIND_FRAME_VS);

  const float hexw = globe.m_hexw, w = 0.28f * hexw;
  Vec3 a = globe.GetTilePos(stations.m_loc[nr]);
  a = a + Normalize(a) * hexw;
  glDisable(GL_CULL_FACE);
  for (int32_t k = 0; k < count; k++) {
    Vec3 b = globe.GetTilePos(stations.m_loc[partners[k]]);
    b = b + Normalize(b) * hexw;
    const Vec3 mid = a + b;
    // Opposite stations have no midpoint direction (the grids are symmetric): no arc.
    if (!(mid.Length() > 1e-4f * hexw)) continue;
    const Vec3 d = b - a;
    const float len = d.Length();
    const Vec3 ud = d * (1.0f / len), ua = Normalize(a), ub = Normalize(b);
    const Vec3 m = Normalize(mid) * (0.6f * (a.Length() + b.Length()));
    DrawRibbon(a, (ua * 0.8f + ud * 0.2f) * (0.6f * len), m, d, w, c_arcColour);
    DrawRibbon(m, d, b, (ud * 0.2f - ub * 0.8f) * (0.6f * len), w, c_arcColour);
  }
  glEnable(GL_CULL_FACE);
}

void Vis::DrawPanelFlowArcs(const World* world, int32_t line) {
  if (!world || m_selectedStation < 0 || line < 0) return;
  int32_t products[c_panelProducts];
  const int32_t count = world->m_stations.GetProducts(m_selectedStation, products, c_panelProducts);
  if (line >= count) return;
  ProgramSelect(VIS_PR_EMISSIVE_MODEL);
  SetWorldTransform(world);
  DrawFlowArcs(world, m_selectedStation, products[line]);
}
