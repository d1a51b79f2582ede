/*
 * Keeps the live bubbles packed at the front of parallel arrays: Add appends one, Update ages them
 * and calls Remove when a life runs out. An index from Add holds only until the next removal.
 */
#include "sim/textbubbles.h"

#include "engine/log.h"

TextBubbles::TextBubbles(World* owner) : world(owner), m_cnt(0) {
  for (int i = 0; i < MAXTEXTBUBBLES; i++) {
    m_text[i].Clear();
    m_pos[i] = {0.0f, 0.0f, 0.0f};
    m_life[i] = 0.0f;
    m_age[i] = 0.0f;
  }
}

TextBubbles::~TextBubbles() { m_cnt = 0; }

int32_t TextBubbles::Add(const FixedString& text, Vec3 pos, float life) {
  if (m_cnt >= MAXTEXTBUBBLES) return -1;
  int32_t nr = m_cnt++;
  m_text[nr] = text;
  m_pos[nr] = pos;
  m_life[nr] = life;
  m_age[nr] = 0.0f;
  return nr;
}

void TextBubbles::Remove(int32_t nr) {
  if (!ASSERT(nr < m_cnt && nr >= 0)) return;
  int32_t last = m_cnt - 1;
  if (nr != last) {
    m_text[nr] = m_text[last];
    m_age[nr] = m_age[last];
    m_pos[nr] = m_pos[last];
    m_life[nr] = m_life[last];
  }
  m_cnt--;
}

void TextBubbles::Update(float dt) {
  // Downwards, so the bubble moved into a gap has already been updated.
  for (int32_t i = m_cnt - 1; i >= 0; i--) {
    m_age[i] += dt;
    // A bubble added with a life of 1 second is held for 3 seconds and gone about a third of a
    // second later.
    if (m_age[i] > BUBBLE_HOLD) m_life[i] -= 3.0f * dt;
    if (m_life[i] <= 0.0f) Remove(i);
  }
}
