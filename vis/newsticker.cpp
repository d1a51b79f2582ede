/*
 * Holds the messages in parallel arrays indexed by slot and carries each from waiting to shown,
 * then back or out. Add claims a slot; Update ages and scrolls, then retires one message or
 * launches one, never both. Launch appends at the highest place and Retire moves the rest down, so
 * the leftmost message has place 0. Launch obtains meshes and Remove gives them up, both through
 * the links.
 */
#include "vis/newsticker.h"

#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/vectorfont.h"

#include <climits>
#include <cstring>

static const float c_newsPos[2] = {0.0f, -0.72f}, c_newsSize[2] = {0.04f, 1.55f};

static bool GameMeshMake(void*, const char* text, TextMesh* mesh) {
  return TextPrepare(text, c_newsPos, c_newsSize, mesh, "left", "bottom");
}

static bool MeasureOnly(void*, const char* text, TextMesh* mesh) {
  // Each call overwrites this buffer: the vertices are thrown away and only the width and height
  // are kept, which is what scrolling needs.
  static float scratch[c_textMaxTriangles * 6];
  *mesh = TextMesh{};
  VectorFontLayout(text, scratch, int(sizeof scratch), c_newsPos[0], c_newsPos[1], c_newsSize[0],
                   c_newsSize[1], &mesh->width, &mesh->height);
  return true;
}

static void DeleteNothing(void*, TextMesh* mesh) { *mesh = TextMesh{}; }

static void GameMeshDelete(void*, TextMesh* mesh) {
  ASSERT(mesh->vlay == 0 || glIsVertexArray(GLuint(mesh->vlay)));
  ASSERT(mesh->vbuf == 0 || glIsBuffer(GLuint(mesh->vbuf)));
  TextMeshDelete(mesh);
}

NewsTickerLinks NewsTickerGameLinks() { return {nullptr, GameMeshMake, GameMeshDelete}; }
NewsTickerLinks NewsTickerMeasureLinks() { return {nullptr, MeasureOnly, DeleteNothing}; }

NewsTicker::NewsTicker(const NewsTickerLinks& links) : m_links(links) {
  for (int i = 0; i < MAXNUMNEWS; i++) {
    m_text[i][0] = 0;
    m_flags[i] = NEWS_FREE;
    m_prio[i] = 0;
    m_life[i] = 0;
    m_slot[i] = -1;
    m_x[i] = 0;
    m_vbuf[i] = m_vlay[i] = 0;
    m_vertexCount[i] = 0;
    m_width[i] = 0;
  }
}

int NewsTicker::Add(const char* text, int prio, float life, bool repeat) {
  int nr = 0;
  while (nr < MAXNUMNEWS && !(m_flags[nr] & NEWS_FREE)) nr++;
  if (nr == MAXNUMNEWS) {
    LOGE("No room for news.");
    return -1;
  }
  m_flags[nr] = repeat ? NEWS_REPEAT : 0;
  strncpy(m_text[nr], text ? text : "", c_newsTextBytes - 1);
  // strncpy writes no terminator when the text fills all 159 bytes, so the last byte is set here.
  m_text[nr][c_newsTextBytes - 1] = 0;
  m_prio[nr] = prio;
  m_life[nr] = life;
  m_x[nr] = 0;
  m_slot[nr] = -1;
  return nr;
}

int NewsTicker::FindRange(int* lowPlace, int* highPlace, int* lowSlot, int* highSlot) const {
  int held = 0;
  *lowPlace = INT32_MAX;
  *highPlace = -1;
  *lowSlot = *highSlot = -1;
  for (int i = 0; i < MAXNUMNEWS; i++) {
    if (m_flags[i] & NEWS_FREE) continue;
    held++;
    if (m_slot[i] < 0) continue;
    // m_slot holds the place, while i is the slot: a message in slot 7 at place 0 gives lowPlace 0
    // and lowSlot 7.
    if (m_slot[i] < *lowPlace) *lowPlace = m_slot[i], *lowSlot = i;
    if (m_slot[i] > *highPlace) *highPlace = m_slot[i], *highSlot = i;
  }
  return held;
}

void NewsTicker::Update(float dt) {
  for (int i = 0; i < MAXNUMNEWS; i++) {
    if (m_flags[i] & NEWS_FREE) continue;
    m_life[i] -= dt;
    // Only waiting messages expire here; one whose life runs out while shown scrolls on until it
    // is retired.
    if (m_slot[i] < 0) {
      if (m_life[i] <= 0) Remove(i);
    } else {
      m_x[i] -= c_newsSpeed * dt;
    }
  }
  int lowPlace, highPlace, lowSlot, highSlot;
  FindRange(&lowPlace, &highPlace, &lowSlot, &highSlot);
  if (highPlace >= 0) {
    if (m_x[lowSlot] + m_width[lowSlot] < c_newsLeaveX) {
      Retire(lowSlot);
      return;
    }
    // A message 0.5 wide enters with its right end at 1.5 and must move 0.54 to pass 0.96, about
    // 2.3 seconds at 0.23 per second.
    if (m_x[highSlot] + m_width[highSlot] >= c_newsNextX) return;
  }
  Launch();
}

int NewsTicker::Launch() {
  int best = -1;
  for (int i = 0; i < MAXNUMNEWS; i++) {
    if ((m_flags[i] & NEWS_FREE) || m_slot[i] >= 0) continue;
    // The strict comparison on priority lets the lower slot win a tie.
    if (best < 0 || m_prio[i] < m_prio[best]) best = i;
  }
  if (best < 0) return -1;
  if (m_vlay[best] == 0) {  // a repeating message keeps its mesh from its first showing
    TextMesh mesh;
    m_links.meshMake(m_links.owner, m_text[best], &mesh);
    m_vbuf[best] = mesh.vbuf;
    m_vlay[best] = mesh.vlay;
    m_vertexCount[best] = mesh.vertexCount;
    m_width[best] = mesh.width > 0 ? mesh.width : 0;
  }
  int lowPlace, highPlace, lowSlot, highSlot;
  FindRange(&lowPlace, &highPlace, &lowSlot, &highSlot);
  // highPlace is -1 on an empty ticker, so the first message gets place 0.
  m_slot[best] = highPlace + 1;
  m_x[best] = c_newsEnterX;
  return best;
}

bool NewsTicker::Retire(int nr) {
  if (!ASSERT(nr >= 0 && nr < MAXNUMNEWS) || !ASSERT(m_slot[nr] == 0)) return false;
  m_slot[nr] = -1;
  // Closes the gap: places 0, 1, 2 become -1, 0, 1, so the next message to leave is again at place
  // 0.
  for (int i = 0; i < MAXNUMNEWS; i++)
    if (!(m_flags[i] & NEWS_FREE) && m_slot[i] > 0) m_slot[i]--;
  if ((m_flags[nr] & NEWS_REPEAT) && m_life[nr] > 0) return false;
  Remove(nr);
  return true;
}

void NewsTicker::Remove(int nr) {
  if (!ASSERT(nr >= 0 && nr < MAXNUMNEWS)) return;
  // Clear comes here for free slots too; their handles are zero, so nothing is deleted twice.
  if (m_vlay[nr] || m_vbuf[nr]) {
    TextMesh mesh;
    mesh.vbuf = m_vbuf[nr];
    mesh.vlay = m_vlay[nr];
    m_links.meshDelete(m_links.owner, &mesh);
  }
  m_text[nr][0] = 0;
  m_flags[nr] = NEWS_FREE;
  m_vbuf[nr] = m_vlay[nr] = 0;
  m_vertexCount[nr] = 0;
  m_width[nr] = 0;
  m_prio[nr] = 0;
  m_life[nr] = 0;
  m_slot[nr] = -1;
  m_x[nr] = 0;
}

void NewsTicker::Clear() {
  for (int i = 0; i < MAXNUMNEWS; i++) Remove(i);
}
