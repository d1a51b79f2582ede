// Tile frames from a world's surface model, without a window: the Vis hands the same frames
// to the Globe after loading the model, and headless simulation and tests compute them here.
#pragma once
#include <cstdint>

#include "engine/matrix44.h"

struct Globe;

// Each tile's frame: Z the normalised tile centre, Y towards the first corner of the tile's
// first triangle from the second, translation the centre. `vertices` are the model's 16-byte
// vertex records (position first), at least 3 * triangles of them. Refuses (-1, nothing
// written) a globe of fewer than 12 tiles or a model with fewer tile-top triangles than the
// globe has tiles: such a model belongs to another world. Returns 1.
int TileFramesCompute(const Globe& globe, const void* vertices, int64_t triangles,
                      Matrix44* frames);

// The same from a .geo file by its full path; -1 with a log line when it cannot be read.
int TileFramesLoad(const Globe& globe, const char* path, Matrix44* frames);
