// The news ticker: the line of news that scrolls from right to left along the bottom of the
// game view. Up to MAXNUMNEWS messages wait or are shown; the best waiting one (lowest
// priority number, then lowest slot) enters at the right once the one before it has moved
// far enough left, and a message that repeats waits for its next turn while it has life left.
// Each message is laid out once into its own text mesh, which it keeps while it repeats.
// Positions are in the ticker strip's normalised x (-1 left edge, 1 right edge).
// Main thread only. The owner clears the ticker while the GL context still lives: the meshes
// are GL objects, and the ticker has no destructor of its own to delete them.
#pragma once
#include "engine/text.h"

#include <cstdint>

constexpr int MAXNUMNEWS = 30;
constexpr int c_newsTextBytes = 160;  // at most 159 characters are kept
constexpr uint32_t NEWS_FREE = 1u << 0;
constexpr uint32_t NEWS_REPEAT = 1u << 2;

constexpr float c_newsEnterX = 1.0f;
constexpr float c_newsSpeed = 0.23f;      // units per second of the ticker's time
constexpr float c_newsLeaveX = -1.0f;     // a message leaves once its right end is left of this
constexpr float c_newsNextX = 0.96f;      // the next enters once the last one's end is left of this

// How the ticker makes and deletes its meshes: the game lays the text out with TextPrepare;
// tests count instead.
struct NewsTickerLinks {
  void* owner;
  bool (*meshMake)(void* owner, const char* text, TextMesh* mesh);
  void (*meshDelete)(void* owner, TextMesh* mesh);
};
// The game's links: a mesh at (0, -0.72) with a cell of (0.04, 1.55), left and bottom aligned.
NewsTickerLinks NewsTickerGameLinks();
// Without a GL context: the texts are measured, no mesh is made.
NewsTickerLinks NewsTickerMeasureLinks();

struct NewsTicker {
  char m_text[MAXNUMNEWS][c_newsTextBytes];
  uint32_t m_flags[MAXNUMNEWS];
  int32_t m_prio[MAXNUMNEWS];    // lowest is shown first
  float m_life[MAXNUMNEWS];      // seconds left; counts down also while waiting
  int32_t m_slot[MAXNUMNEWS];    // place on the ticker from the left; -1 waiting
  float m_x[MAXNUMNEWS];         // left end; 1.0 when it enters
  GraphicsId m_vbuf[MAXNUMNEWS];
  GraphicsId m_vlay[MAXNUMNEWS];
  int32_t m_vertexCount[MAXNUMNEWS];
  float m_width[MAXNUMNEWS];
  NewsTickerLinks m_links;

  explicit NewsTicker(const NewsTickerLinks& links = NewsTickerGameLinks());
  NewsTicker(const NewsTicker&) = delete;
  NewsTicker& operator=(const NewsTicker&) = delete;

  // Queues a message (waiting); the slot, or -1 with "ERR No room for news." when all are held.
  int Add(const char* text, int prio, float life, bool repeat);
  // Ages and scrolls by dt seconds (the caller scales it with the game's speed), retires the
  // message that has left and lets the next one in.
  void Update(float dt);
  void Clear();  // every slot freed, every mesh deleted
  // The number of messages held; the lowest and highest places shown and their slots (lowest
  // place INT32_MAX and highest -1 when none is shown).
  int FindRange(int* lowPlace, int* highPlace, int* lowSlot, int* highSlot) const;
  int Launch();          // the best waiting message enters at the right; its slot or -1
  bool Retire(int nr);   // the leftmost message leaves; true when it was freed
  void Remove(int nr);   // frees the slot and deletes its mesh
};
