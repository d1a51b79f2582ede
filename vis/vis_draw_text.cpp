// The flat text over the game view and the menu (news ticker, scores, help, tutorial box,
// credits), in the viewport's normalised coordinates, and the seam through which every text
// and arc of the Vis reaches GL.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/text.h"
#include "sim/solarsys.h"
#include "sim/tutor.h"
#include "vis/newsticker.h"
#include "vis/vis.h"
#include "vis/vis_uniforms.h"

// -- The game's links: upload the text block, then draw ---------------------------------------

// True between VisScreenTextEncodedBegin and End: the framebuffer's sRGB encoding is off and
// the text's colours are encoded here, once a draw.
static bool textColoursEncoded = false;

// A linear colour channel (0..1) as sRGB stores it.
static float TextChannelEncode(float c) {
  // Clamping first keeps powf from ever getting a negative base and holds the result within 0..1.
  // Values up to 0.0031308 take the straight part of the curve, the rest the power part: 0.5
  // becomes 1.055 * 0.749 - 0.055, about 0.735.
  c = c < 0.0f ? 0.0f : c > 1.0f ? 1.0f : c;
  return c <= 0.0031308f ? 12.92f * c : 1.055f * powf(c, 1.0f / 2.4f) - 0.055f;
}

// Fills a local copy of the block, so the caller's colour, often a shared constant, stays linear
// when the copy is encoded. Alpha is left out of the encoding.
static void TextBlockUpload(Vis* vis, const Matrix44& transform, const float colour[4]) {
  CBTextPerInstVS cb;
  cb.transform = transform;
  memcpy(cb.colour, colour, sizeof cb.colour);
  if (textColoursEncoded)
    for (int k = 0; k < 3; k++) cb.colour[k] = TextChannelEncode(cb.colour[k]);
  CBufferUpdate(vis->m_cbuffers[VIS_CB_TEXT], sizeof cb, &cb);
}

// Must be paired with VisScreenTextEncodedEnd while m_sRGB stays the same: the flag is one for the
// whole file, so a missing End would leave later text and meshes encoded here too. Without m_sRGB
// both calls change nothing.
void VisScreenTextEncodedBegin(const Vis& vis) {
  if (!vis.m_sRGB) return;
  glDisable(GL_FRAMEBUFFER_SRGB);
  textColoursEncoded = true;
}

void VisScreenTextEncodedEnd(const Vis& vis) {
  if (!vis.m_sRGB) return;
  glEnable(GL_FRAMEBUFFER_SRGB);
  textColoursEncoded = false;
}

static float GameText(void* owner, const Matrix44& transform, const float colour[4],
                      const char* text, const float pos[2], const float size[2],
                      const char* hAlign, const char* vAlign, bool prepare, bool release) {
  // The upload has to come before TextDraw, as each draw takes its transform and colour from the
  // one shared block.
  TextBlockUpload((Vis*)owner, transform, colour);
  return TextDraw(text, pos, size, hAlign, vAlign, prepare, release);
}

// Draws triangles from buffers the caller owns. A zero handle, or one that GL doesn't know, ends
// the call before the shared block is touched.
static void GameMesh(void* owner, const Matrix44& transform, const float colour[4],
                     uint64_t vlay, uint64_t vbuf, int32_t vertexCount) {
  if (!ASSERT(vlay > 0) || !ASSERT(vbuf > 0)) return;
  if (!ASSERT(glIsBuffer(GLuint(vbuf))) || !ASSERT(glIsVertexArray(GLuint(vlay)))) return;
  TextBlockUpload((Vis*)owner, transform, colour);
  VLayoutBind(vlay);
  VBufferBind(vbuf);
  glDrawArrays(GL_TRIANGLES, 0, vertexCount);
}

// Builds a buffer and layout for this one strip and drops them again at the end. A vertex is 16
// bytes: three floats of position (12) and four colour bytes (4). The text block isn't written
// here, so the owner isn't needed.
static void GameRibbon(void*, const void* vertices, int32_t count) {
  const GraphicsId vbuf = VBufferCreate(size_t(count) * 16, vertices, false);
  static const VLayoutAttrib attribs[2] = {VLAYOUT_FLOAT3, VLAYOUT_UBYTE4};
  const GraphicsId vlay = vbuf ? VLayoutCreate(vbuf, 16, 2, attribs, 0, 0, 0) : 0;
  if (ASSERT(vbuf && glIsBuffer(GLuint(vbuf))) && ASSERT(vlay && glIsVertexArray(GLuint(vlay)))) {
    VLayoutBind(vlay);
    VBufferBind(vbuf);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
  }
  // Also reached when a check above failed, so a buffer whose layout couldn't be made is still
  // released.
  if (vlay) VLayoutDelete(vlay);
  if (vbuf) VBufferDelete(vbuf);
}

// The Vis travels as the untyped owner and is cast back in GameText and GameMesh, so it must
// outlive the links.
VisTextLinks VisTextGameLinks(Vis* vis) { return {vis, GameText, GameMesh, GameRibbon}; }

// Goes through m_textLinks instead of calling GameText itself, so the links decide where text ends
// up. Without a text link it returns -1, though the draw is still counted.
float Vis::TextOut(const Matrix44& transform, const float colour[4], const char* text, float x,
                   float y, float sx, float sy, const char* hAlign, const char* vAlign,
                   bool prepare, bool release) {
  const float pos[2] = {x, y}, size[2] = {sx, sy};
  DrawCallCount(1);
  if (!m_textLinks.text) return -1.0f;
  return m_textLinks.text(m_textLinks.owner, transform, colour, text, pos, size, hAlign, vAlign,
                          prepare, release);
}

// -- Screen text --------------------------------------------------------------------------------

static Matrix44 Identity() {
  Matrix44 m;
  m.MakeIdentity();
  return m;
}

static Matrix44 Translation(float x, float y) { return Matrix44::MakeTranslation(Vec3{x, y, 0}); }

static void TextBlockBind(const Vis& vis) {
  if (vis.m_cbuffers[VIS_CB_TEXT]) CBufferBind(vis.m_cbuffers[VIS_CB_TEXT], VIS_BIND_TEXT);
}

static const float c_black[4] = {0, 0, 0, 1};
static const float c_gold[4] = {0.8f, 0.7f, 0.1f, 1.0f};

void Vis::DrawNewsTicker(NewsTicker* ticker) {
  if (!ticker) return;
  int low, high, lowSlot, highSlot;
  ticker->FindRange(&low, &high, &lowSlot, &highSlot);
  // A negative high means there is nothing to show; returning here leaves the depth state as it
  // was.
  if (high < 0) return;
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  static const float shadow[4] = {0.01f, 0.01f, 0.03f, 1.0f}, text[4] = {0.7f, 0.8f, 0.9f, 1.0f};
  for (int place = low; place <= high; place++) {
    // Places and array indices differ, so each place is searched for among the entries in use. The
    // bound is tested first, which keeps the arrays from being read at MAXNUMNEWS.
    int i = 0;
    while (i < MAXNUMNEWS && ((ticker->m_flags[i] & NEWS_FREE) || ticker->m_slot[i] != place)) i++;
    if (!ASSERT(i != MAXNUMNEWS)) continue;
    const float x = ticker->m_x[i];
    const GraphicsId vlay = ticker->m_vlay[i], vbuf = ticker->m_vbuf[i];
    const int32_t count = ticker->m_vertexCount[i];
    if (m_textLinks.mesh) {
      // With the depth test off the later draw wins, so the shadow must go first.
      m_textLinks.mesh(m_textLinks.owner, Translation(x + 0.005f, 0.0f), shadow, vlay, vbuf, count);
      m_textLinks.mesh(m_textLinks.owner, Translation(x, 0.087f), text, vlay, vbuf, count);
    }
    DrawCallCount(2);
  }
  VBufferBind(0);
}

void Vis::DrawScores(const SolarSystem* ss) {
  if (!ss) return;
  const Economy& economy = ss->m_economy;
  if (economy.m_score_production == 0 || economy.m_score_service == 0) return;
  if (m_winWidth <= 0 || m_winHeight <= 0) return;
  // The scores sit at the window's top right, whatever viewport the last text left.
  glViewport(0, 0, int(float(m_winWidth) * m_pixelScale), int(float(m_winHeight) * m_pixelScale));
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  // Dividing by the aspect makes horizontal and vertical steps equal in pixels. At 1920 x 1080, a
  // is 1.778 and e 0.003375: e * 960 and 0.006 * 540 are both 3.24 pixels, the shadow's shift
  // right and down from the gold text.
  const float a = float(m_winWidth) / float(m_winHeight), e = 0.006f / a;
  char text[64];
  snprintf(text, sizeof text, "p: %d\ns: %d", economy.m_score_production,
           economy.m_score_service);
  // The two calls share one preparation of the string: the first prepares without releasing, the
  // second releases without preparing. Both need the same text and this order.
  TextOut(Translation(1.0f - e, 0.988f), c_black, text, 0, 0, 0.03f, 0.03f * a, "right", "top",
          true, false);
  TextOut(Translation(1.0f - 2.0f * e, 0.994f), c_gold, text, 0, 0, 0.03f, 0.03f * a, "right",
          "top", false, true);
}

// The help's key column: the arrow-key icons are codes 20 (left), 21 (down), 22 (up) and 23
// (right) of the vector font.
static const char c_helpKeys[] =
    "Mouse\n\x16\n\x14 \x17\n\x15\nX\ns/S\nd/D\nt/T\nF10\nF11\nF1\n";
// Matches c_helpKeys row for row, eleven lines each. Both columns are centred vertically, so a
// line added to just one would shift its rows against the other.
static const char c_helpActions[] =
    "Shift-Drag: Build Track\nExtend Track Straight\nExtend With Bend\n"
    "Remove Last Created Track\nClear Tile\nCycle Stations\nCycle Depots\nCycle Trains\n"
    "Game Settings\nToggle Full Screen\nToggle Help\n";

void Vis::DrawHelp() {
  TextBlockBind(*this);
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  const Matrix44 id = Identity();
  const float sx = 0.06f, sy = 0.132f;
  // The black copies, 0.01 right and down, go first so that the gold ones cover them.
  TextOut(id, c_black, c_helpKeys, -0.59f, -0.01f, sx, sy, "right", "center", true, true);
  TextOut(id, c_black, c_helpActions, -0.39f, -0.01f, sx, sy, "left", "center", true, true);
  TextOut(id, c_gold, c_helpKeys, -0.6f, 0.0f, sx, sy, "right", "center", true, true);
  TextOut(id, c_gold, c_helpActions, -0.4f, 0.0f, sx, sy, "left", "center", true, true);
}

int32_t Vis::TutorStep(const Tutor* tutor) const { return tutor ? tutor->m_step : -1; }

void Vis::DrawTutorText(const World*, const Tutor* tutor) {
  // A missing tutor counts as step -1, so this test also guards the use of tutor below.
  if (TutorStep(tutor) < 0) return;
  TextBlockBind(*this);
  const Matrix44 id = Identity();
  static const float backdrop[4] = {0, 0, 0, 0.7f}, prompt[4] = {0.9f, 0.45f, 0.09f, 0.7f};
  static const char block[] = {24, 0};  // the icon that fills the box
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  TextOut(id, backdrop, block, -1.0f, -1.0f, 1.96f, 3.96f, "leftbottom", "center", true, true);
  // Only the backdrop is blended, its alpha of 0.7 leaving 0.3 of the picture behind it; the
  // prompt is drawn unblended.
  glDisable(GL_BLEND);
  const char* text = tutor->GetPrompt();
  if (text) TextOut(id, prompt, text, 0, 0, 0.057084f, 0.402f, "center", "center", true, true);
}

// Rows 1 to 16 of the credits page; rows 1 to 5 are drawn larger.
static const char* const c_creditLines[16] = {
    "QUELLMOOR",
    "A railway and cargo game",
    "on a planet of hexagons",
    "Made by the Quellmoor team",
    "Thank you for playing",
    "",
    "Built with free software:",
    "SDL2 - window, input and game controllers",
    "OpenGL through GLEW - drawing",
    "OpenAL Soft - sound",
    "Dear ImGui - windows and panels",
    "DejaVu fonts - the text of the windows",
    "GoogleTest and Google Benchmark - testing",
    "Debian - every package the game stands on",
    "Planets, models and sounds made by our own tools",
    "Vector font drawn for this game",
};

void Vis::DrawCredits() {
  const Matrix44 id = Identity();
  static const float yellow[4] = {1.0f, 1.0f, 0.3f, 1.0f};
  for (int r = 1; r < 18; r++) {
    // The height of 2 is cut into 18 rows of 1/9, and y is the middle of row r: 0.833 for row 1,
    // -0.944 for row 17. Row 0 stays empty as a top margin.
    const float y = 1.0f - (float(r) + 0.5f) / 9.0f;
    const float k = r <= 5 ? 1.3f : 0.75f;
    const bool ok = r == 17;
    // Row 17 lies past the 16 credit lines, so it must be picked out before the array is indexed.
    const char* text = ok ? "[OK]" : c_creditLines[r - 1];
    // An empty line keeps its row as a gap but costs no draw.
    if (!text[0]) continue;
    TextBlockBind(*this);
    TextOut(id, yellow, text, ok ? 0.0f : -0.9f, y, 0.045f * k, k / 18.0f, ok ? "center" : "left",
            "center", true, true);
  }
}
