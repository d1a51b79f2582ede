/*
 * Finds a path over directed track pieces with A*. AStarSearch checks its arguments, builds the
 * tile buckets and runs Search between two clearings of the lists. Search repeatedly takes the
 * best open node, tests it against the goal, closes it and lets Expand open its successors, which
 * AStarSuccessors finds through the buckets. Once a goal node comes up, AStarBacktrace follows the
 * parents through the closed list back to the start. All working state lives in the context, while
 * the track copy is only read.
 */
#include "sim/astar.h"

#include <cinttypes>
#include <cmath>
#include <cstring>

#include "engine/log.h"

// The text itself is not looked at: a non-null action tells AStarBacktrace that the node has a
// parent to follow.
static const char* const c_noaction = "noaction";
static constexpr int c_maxSuccessors = 4;

AStarContext::AStarContext() {
  // Bytes of 0xFF make every int16_t and int32_t entry -1, the mark for absent.
  memset(openAt, 0xFF, sizeof openAt);
  memset(closedAt, 0xFF, sizeof closedAt);
  memset(bucketHead, 0xFF, sizeof bucketHead);
}

static bool TileInGlobe(const PlanTrack& track, int32_t tile) {
  return tile >= 0 && tile < track.m_sz;
}

void AStarIndexBuild(AStarContext& ctx, const PlanTrack& track) {
  memset(ctx.bucketHead, 0xFF, sizeof ctx.bucketHead);
  // From the top down, so that each chain runs in ascending slot order. Pieces whose middle
  // tile lies off the globe are left out: the search never steps onto them.
  for (int32_t s = track.m_cnt - 1; s >= 0; s--) {
    if (!track.live[s] || !TileInGlobe(track, track.md[s])) continue;
    // The mask works because c_buckets is a power of two. Tiles 904 and 5000 both land in bucket
    // 904, so a reader of the chain must compare the middle tile again.
    int32_t b = track.md[s] & (AStarContext::c_buckets - 1);
    ctx.bucketNext[s] = ctx.bucketHead[b];
    ctx.bucketHead[b] = s;
  }
}

// A successor overlaps the piece by two tiles: the piece 1-2-3 is continued by 2-3-4, whose middle
// is this piece's end and whose start is this piece's middle.
int32_t AStarSuccessors(const AStarContext& ctx, const PlanTrack& track, int32_t piece,
                        int32_t* out, int32_t max) {
  int32_t md = track.md[piece], to = track.to[piece];
  // Without this, a negative end tile would be masked into a valid bucket: -1 becomes 4095.
  if (to < 0) return 0;
  int32_t n = 0;
  for (int32_t s = ctx.bucketHead[to & (AStarContext::c_buckets - 1)]; s >= 0 && n < max;
       s = ctx.bucketNext[s]) {
    if (track.md[s] == to && track.fr[s] == md) out[n++] = s;
  }
  return n;
}

int32_t AStarHeuristic(const PlanTrack& track, int32_t tile, int32_t goaltile) {
  // A constant estimate leaves the order to g alone, so an attribute goal is searched in order of
  // steps from the start.
  if (goaltile < 0) return 1;
  // Avoids dividing by a zero width; an estimate of 0 again ranks nodes by g alone.
  if (track.m_hexw <= 0.0f) return 0;
  float d = (track.centres[tile] - track.centres[goaltile]).Length();
  // A goal 2.3 tile widths away is estimated at 3 steps.
  return (int32_t)ceilf(d / track.m_hexw);
}

// Both lists are unordered; each keeps an index from piece to position in step with it.
static void ListAppend(AStarNode* list, int32_t& count, int16_t* at, const AStarNode& node) {
  at[node.piece] = (int16_t)count;
  list[count++] = node;
}

// The last node moves into the freed place.
static void ListRemoveAt(AStarNode* list, int32_t& count, int16_t* at, int32_t i) {
  at[list[i].piece] = -1;
  int32_t last = --count;
  // When the removed node was itself the last, nothing may move: writing the index again would
  // mark the removed piece as present.
  if (i != last) {
    list[i] = list[last];
    at[list[i].piece] = (int16_t)i;
  }
}

static void OpenAppend(AStarContext& ctx, const AStarNode& node) {
  ListAppend(ctx.open, ctx.numOpen, ctx.openAt, node);
}
static void OpenRemoveAt(AStarContext& ctx, int32_t i) {
  ListRemoveAt(ctx.open, ctx.numOpen, ctx.openAt, i);
}
static void ClosedAppend(AStarContext& ctx, const AStarNode& node) {
  ListAppend(ctx.closed, ctx.numClosed, ctx.closedAt, node);
}
static void ClosedRemoveAt(AStarContext& ctx, int32_t i) {
  ListRemoveAt(ctx.closed, ctx.numClosed, ctx.closedAt, i);
}

// Leaves the position indexes all -1 for the next search, touching only what this one used.
static void ListsClear(AStarContext& ctx) {
  for (int32_t i = 0; i < ctx.numOpen; i++) ctx.openAt[ctx.open[i].piece] = -1;
  for (int32_t i = 0; i < ctx.numClosed; i++) ctx.closedAt[ctx.closed[i].piece] = -1;
  ctx.numOpen = 0;
  ctx.numClosed = 0;
}

// The open node with the smallest f; among equal f the one nearest the front.
static int32_t OpenBest(const AStarContext& ctx) {
  // Needs at least one open node, which the loop in Search ensures.
  int32_t best = 0;
  for (int32_t i = 1; i < ctx.numOpen; i++) {
    if (ctx.open[i].f < ctx.open[best].f) best = i;
  }
  return best;
}

static bool GoalReached(const PlanTrack& track, const AStarNode& node, int32_t goaltile,
                        uint64_t goalmask) {
  if (node.tile == goaltile) return true;
  // The test for a zero mask is needed because every attribute word would match it.
  return goaltile == -1 && goalmask != 0 &&
         (track.mdattrib[node.piece] & goalmask) == goalmask;
}

// Parents turn up from the goal backwards, so the path is filled from the end of the buffer and
// then moved to its front. With capacity 460 and three steps, entries 459, 458 and 457 are written
// and end up at 0 to 2. If the start is already the goal, the length is 0.
bool AStarBacktrace(const AStarContext& ctx, const AStarNode& goal, int32_t* path,
                    int32_t* pathlen) {
  int32_t capacity = *pathlen;
  int32_t k = capacity - 1;
  int32_t count = 0;
  const AStarNode* node = &goal;
  while (node->action) {
    if (k < 0) {
      LOGE("Path exceeded max lenght of %d", capacity);
      return false;
    }
    int32_t parent = node->parent;
    path[k--] = parent;
    count++;
    int32_t at = parent >= 0 && parent < MAXPLANPIECES ? ctx.closedAt[parent] : -1;
    if (at < 0) {
      // The parent was reopened and is no longer closed: the chain is broken.
      LOGE("Path trace broke off at piece %d after %d pieces", parent, count);
      return false;
    }
    node = &ctx.closed[at];
  }
  memmove(path, path + capacity - count, (size_t)count * sizeof path[0]);
  *pathlen = count;
  return true;
}

// Step 5 of a search: every successor of cur at cost g + 1. False when the open list filled.
static bool Expand(AStarContext& ctx, const PlanTrack& track, const AStarNode& cur,
                   int32_t goaltile) {
  int32_t succ[c_maxSuccessors];
  int32_t n = AStarSuccessors(ctx, track, cur.piece, succ, c_maxSuccessors);
  int32_t g = cur.g + 1;
  for (int32_t i = 0; i < n; i++) {
    int32_t s = succ[i];
    int32_t at = ctx.openAt[s];
    // A cheaper way to an open piece removes the old node, and the new one is appended further
    // down. At equal or higher cost the old node stays and `at` keeps its position, so nothing is
    // added.
    if (at >= 0 && g < ctx.open[at].g) {
      OpenRemoveAt(ctx, at);
      at = -1;
    }
    int32_t closedAt = ctx.closedAt[s];
    if (closedAt >= 0) {
      // A closed piece is opened again only when the new way is strictly cheaper; otherwise equal
      // routes could reopen each other's pieces.
      if (g >= ctx.closed[closedAt].g) continue;
      ClosedRemoveAt(ctx, closedAt);
    }
    if (at < 0) {
      int32_t tile = track.md[s];
      int32_t h = AStarHeuristic(track, tile, goaltile);
      OpenAppend(ctx, AStarNode{tile, s, g, h, g + h, c_noaction, cur.piece});
    }
    // Tested after every append: the search gives up as the 1000th node goes in, so no append can
    // run past the array.
    if (ctx.numOpen >= ASTAR_MAXNODES) {
      LOGI("Opened set overflow");
      return false;
    }
  }
  return true;
}

static int32_t Search(AStarContext& ctx, const PlanTrack& track, int32_t start,
                      int32_t goaltile, uint64_t goalmask, int32_t* path, int32_t* pathlen) {
  int32_t tile = track.md[start];
  int32_t h = AStarHeuristic(track, tile, goaltile);
  OpenAppend(ctx, AStarNode{tile, start, 0, h, h, nullptr, start});
  while (ctx.numOpen > 0) {
    int32_t best = OpenBest(ctx);
    // Must be a copy, since OpenRemoveAt puts the last open node into this place.
    AStarNode cur = ctx.open[best];
    OpenRemoveAt(ctx, best);
    // The goal is tested when a node is taken out, not when it is added, so a cheaper way to it
    // can still replace the node while it is open.
    if (GoalReached(track, cur, goaltile, goalmask)) {
      return AStarBacktrace(ctx, cur, path, pathlen) ? cur.f : -1;
    }
    // Closed before Expand, because the successors name this piece as their parent and
    // AStarBacktrace looks parents up in the closed list.
    ClosedAppend(ctx, cur);
    if (ctx.numClosed >= ASTAR_MAXNODES) {
      LOGI("Closed set overflow. numOpen: %d, numClosed:%d", ctx.numOpen, ctx.numClosed);
      return -1;
    }
    if (!Expand(ctx, track, cur, goaltile)) return -1;
  }
  LOGI("Did not find a path (tile %d att%" PRIx64 ") numclosed=%d.", goaltile, goalmask,
       ctx.numClosed);
  return -1;
}

int32_t AStarSearch(AStarContext& ctx, const PlanTrack& track, int32_t start, int32_t goaltile,
                    uint64_t goalmask, int32_t* path, int32_t* pathlen) {
  if (start < 0 || start >= track.m_cnt || start >= MAXPLANPIECES || !track.live[start]) {
    LOGE("Path search from piece %d: no such piece of %d", start, track.m_cnt);
    return -1;
  }
  // The heuristic uses both tiles as indexes into the centres, so they are checked before the
  // search begins.
  if (!TileInGlobe(track, track.md[start]) || (goaltile != -1 && !TileInGlobe(track, goaltile))) {
    LOGE("Path search from tile %d to tile %d: a tile outside the globe of %d", track.md[start],
         goaltile, track.m_sz);
    return -1;
  }
  AStarIndexBuild(ctx, track);
  // Search expects empty lists; the second clearing, after it, removes the nodes it left behind,
  // whether or not it found a path.
  ListsClear(ctx);
  int32_t cost = Search(ctx, track, start, goaltile, goalmask, path, pathlen);
  ListsClear(ctx);
  return cost;
}
