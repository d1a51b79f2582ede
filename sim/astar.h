// A* search over the directed track pieces of one World. The search never reads the live
// Rails or Globe: it runs on the path-planning thread while the simulation lays and removes
// track, so it works on a PlanTrack, a copy taken on the main thread when the request was
// made, and writes only into the caller's path buffer.
//
// The search starts at one piece and ends at the first piece whose middle tile is the goal
// tile (or, with goal tile -1, whose middle tile carries every bit of the goal mask). Each
// step costs 1. The path holds, in driving order, the start piece and every piece after it up
// to but not including that goal piece, so its length is the goal piece's g; the cost is the
// goal node's f (the path length for a goal tile, the length + 1 for an attribute goal, where
// the heuristic is always 1).
#pragma once
#include <cstdint>

#include "engine/matrix44.h"

constexpr int MAXPLANPIECES = 3000;  // the Rails table's capacity
constexpr int ASTAR_MAXNODES = 1000; // per list; a search that needs more fails
constexpr int MAXPATHLEN = 460;      // a train's path buffer

// One World's track as the search sees it: the slots below m_cnt with their tile triples and
// whether each is in use, the tile centres for the heuristic and the globe's tile width.
struct PlanTrack {
  int32_t m_cnt = 0;
  int32_t m_sz = 0;        // tiles of the globe; every tile the search uses is below it
  float m_hexw = 0.0f;     // the globe's mean corner-to-corner width of a hexagon
  Vec3* centres = nullptr; // m_sz tile centres; not owned
  int32_t fr[MAXPLANPIECES];
  int32_t md[MAXPLANPIECES];
  int32_t to[MAXPLANPIECES];
  uint8_t live[MAXPLANPIECES];     // 1 for a piece in use, 0 for a freed slot
  // The attribute word of each live piece's middle tile. Only an attribute goal reads it, so
  // the copy fills it only for such a request.
  uint64_t mdattrib[MAXPLANPIECES];
};

struct AStarNode {
  int32_t tile;    // the piece's middle tile
  int32_t piece;
  int32_t g;       // steps from the start piece
  int32_t h;       // heuristic estimate to the goal
  int32_t f;       // g + h
  const char* action;  // "noaction"; null marks the start node when tracing back
  int32_t parent;      // the piece this node was reached from; the start node holds its own
};

// The open and closed lists with the indexes that keep a search fast. Both lists are
// unordered (a removal moves the last node into the freed place), and among equal f the node
// nearest the front of the open list is taken, so the lists' order decides between paths of
// equal cost. The position indexes only speed up the membership tests; they never change
// which node is found. One context serves one search at a time; the planning service owns
// the game's one.
struct AStarContext {
  AStarNode open[ASTAR_MAXNODES];
  AStarNode closed[ASTAR_MAXNODES];
  int32_t numOpen = 0;
  int32_t numClosed = 0;
  int16_t openAt[MAXPLANPIECES];    // position of a piece in `open`; -1 absent
  int16_t closedAt[MAXPLANPIECES];  // position of a piece in `closed`; -1 absent
  // Pieces bucketed by middle tile, each chain in ascending slot order: successors of a piece
  // are found without scanning the whole table.
  static constexpr int c_buckets = 4096;
  int32_t bucketHead[c_buckets];
  int32_t bucketNext[MAXPLANPIECES];

  AStarContext();
};

// Searches from `start` to the goal. On entry *pathlen holds the capacity of `path`; on
// success it holds the number of pieces written and the cost (0 or more) is returned. -1 with
// one log line when no path was found or it did not fit, when the start piece is not in use in
// the copy, or when the start or goal tile lies outside the globe; *pathlen is then left as it
// was. Goal tile -1 with mask 0 never matches anything.
int32_t AStarSearch(AStarContext& ctx, const PlanTrack& track, int32_t start, int32_t goaltile,
                    uint64_t goalmask, int32_t* path, int32_t* pathlen);

// 1 with no goal tile; else ceil(|centre(a) - centre(goal)| / m_hexw).
int32_t AStarHeuristic(const PlanTrack& track, int32_t tile, int32_t goaltile);

// Writes the path that ends at `goal` by following parents through the closed list. False,
// with one log line, when it does not fit in the capacity *pathlen or the chain does not reach
// the start node.
bool AStarBacktrace(const AStarContext& ctx, const AStarNode& goal, int32_t* path,
                    int32_t* pathlen);

// The successors of a piece in the copy (pieces in use that continue it), in slot order, at
// most max; the count. Uses the context's tile buckets, built by AStarSearch or by
// AStarIndexBuild.
int32_t AStarSuccessors(const AStarContext& ctx, const PlanTrack& track, int32_t piece,
                        int32_t* out, int32_t max);
void AStarIndexBuild(AStarContext& ctx, const PlanTrack& track);
