/*
 * Numbers connected patches by flood fill: the outer loop seeks the lowest member tile without a
 * number, the inner one spreads from it across neighbour slots, and the map itself serves as the
 * visited mark.
 */
#include "planet/patches.h"

#include "engine/log.h"
#include "planet/globe.h"

bool PatchNoMember(const void*, int32_t) { return false; }

int32_t PatchSearch(const Globe& globe, bool (*member)(const void* ctx, int32_t tile),
                    const void* ctx, uint8_t* map, int32_t* sizes, int32_t max, int32_t limit) {
  int32_t sz = globe.m_sz;
  for (int t = 0; t < sz; t++) map[t] = PATCH_NONE;
  // A tile is queued only in the step that numbers it, so sz entries hold any patch.
  int32_t* queue = new int32_t[sz > 0 ? sz : 1];
  int32_t patches = 0, assigned = 0, i = 0;  // i: where the next start is sought
  for (;;) {
    if (limit >= 0 && assigned >= limit) break;
    while (i < sz && !(member(ctx, i) && map[i] == PATCH_NONE)) i++;
    if (i >= sz) {
      if (limit >= 0) ASSERT(i < sz);
      break;
    }
    if (patches == MAXPATCHES) {
      LOGW("Patch search stopped at %d patches: the map holds no more numbers.", MAXPATCHES);
      break;
    }
    uint8_t p = (uint8_t)patches;
    int32_t head = 0, tail = 0;
    map[i] = p;
    queue[tail++] = i;
    while (head < tail) {
      const TileNode& node = globe.m_nodes[queue[head++]];
      for (int e = 0; e < 6; e++) {
        int32_t n = node.neighbours[e];
        if (n < 0 || map[n] != PATCH_NONE || !member(ctx, n)) continue;
        map[n] = p;
        queue[tail++] = n;
      }
    }
    // Every tile queued belongs to this patch, so tail is its size; patches past max still count.
    if (patches < max) sizes[patches] = tail;
    assigned += tail;
    patches++;
  }
  delete[] queue;
  return patches;
}
