// Where the tutorial builds on the tutorial world: the "sandb" planet (the planet4 grid built
// with variant 1, land 0, land hue 1, sea hue 2, not a moon, rocks from seed 1). The numbers
// are tiles and edge slots of that grid alone; another grid needs other numbers.
//
// They were derived once by the program tests/derive/tutor_layout.cpp, which walks candidate
// layouts in tile order and keeps the first whose whole script replays: the scripted piece
// and its seven extensions are laid; the player's two drags are taken; the second drag is no
// left turn; the left, forward and right extensions each add a piece of their kind; the depot
// stands on a straight piece through a land hexagon with room for its side track; both
// industries can be built after it; a scripted player lays the loop between them and both
// trains reach their stops; the drags lie on land hexagons in the middle of the first view
// and the depot lies out of it. The table below is that program's output, pasted; the game
// never searches.
#pragma once
#include <cstdint>

struct TutorPiece {
  int32_t fr, md, to;  // a track piece: the tile triple
};
struct TutorEdge {
  int32_t tile, edge;  // an edge of a tile by its neighbour slot
};

// Everything the script places. A and B are the edges the first drag joins, B and C the
// second's; the letters stand on those edges.
struct TutorLayout {
  TutorPiece dragAB;     // the player's first drag: a piece on B's tile
  TutorPiece dragBC;     // the second
  TutorPiece scripted;   // laid by the script and extended by TUTOR_SCRIPT_TURNS
  TutorEdge markA, markB, markC;
  TutorPiece depotPiece;  // straight; the depot stands on its middle tile
  int32_t smelterTile;
  int32_t warehouseTile;
};

// The turns of the scripted extensions: r right, f forward (l left, b back).
constexpr char TUTOR_SCRIPT_TURNS[] = "rrrffrr";

// --- derived: begin
constexpr TutorLayout TUTOR_LAYOUT = {
    {101, 41, 147}, {41, 147, 148}, {147, 148, 149},
    {101, 1}, {41, 2}, {147, 0},
    {27, 12, 2142}, 16, 43,
};
// --- derived: end
