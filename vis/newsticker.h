// The news ticker: short news lines that scroll along the bottom of the game view, each with
// a priority, a life and whether it comes round again.
#pragma once
#include <cstdint>

struct NewsTicker {
  void Add(const char* text, int32_t prio, float life, bool repeat);
  void Clear();
  void Update(float dt);  // dt scaled by the game speed
};
