// Text bubbles: short texts floating over a World (amounts loaded and unloaded at stations
// and rockets). A bubble stays BUBBLE_HOLD seconds, then fades as its life runs out three
// times faster than the clock. Only in memory: a loaded World starts without any.
#pragma once
#include <cstdint>

#include "engine/fixedstring.h"
#include "engine/matrix44.h"

struct World;

constexpr int MAXTEXTBUBBLES = 32;
constexpr float BUBBLE_HOLD = 3.0f;  // seconds before the life starts to drop

struct TextBubbles {
  World* world;
  int32_t m_cnt;  // bubbles 0..m_cnt-1 are live; removal moves the last into the gap
  FixedString m_text[MAXTEXTBUBBLES];
  Vec3 m_pos[MAXTEXTBUBBLES];
  float m_life[MAXTEXTBUBBLES];  // seconds of fading left
  float m_age[MAXTEXTBUBBLES];   // seconds

  explicit TextBubbles(World* owner);
  ~TextBubbles();
  TextBubbles(const TextBubbles&) = delete;
  TextBubbles& operator=(const TextBubbles&) = delete;

  int32_t Add(const FixedString& text, Vec3 pos, float life);  // index, or -1 when full
  void Update(float dt);  // once per frame, dt = the frame's simulated seconds
  void Remove(int32_t nr);
};
