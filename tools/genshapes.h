// Building blocks that several building generators share: houses with windows, sheds,
// chimneys and smoke stacks, in model units where one tile is 2 units across (its inner
// circle has a radius of about 0.87), z up, x along the track.
#pragma once
#include "tools/genmesh.h"

// A house of walls from z0 to z0 + wall over x0..x1 by y0..y1, a gable roof of height `roof`
// with its ridge along x (or along y when `ridgeY`), and dark windows on its long sides.
struct GenHouse {
  float x0, y0, x1, y1, z0, wall, roof;
  Rgb walls, roofs;
  bool ridgeY = false;
  int windows = 2;  // per long side
};
void GenHouseAdd(GenMesh& m, const GenHouse& h);

// A row of n dark windows on the wall from a to b (a horizontal run, the wall's outside to
// the right of a -> b seen from above), at heights z0..z1, held just off the wall.
void GenWindows(GenMesh& m, Vec2 a, Vec2 b, float z0, float z1, int n, Rgb k);

// A square chimney or a round stack with a dark mouth.
void GenChimney(GenMesh& m, Vec2 c, float half, float z0, float z1, Rgb k);
void GenStack(GenMesh& m, Vec2 c, float r, float z0, float z1, Rgb k, Rgb band);
