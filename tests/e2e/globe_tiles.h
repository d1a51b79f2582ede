// The tile table the play-through scripts aim by: for every tile of a globe, one line
//
//   tile T X Y Z NX NY NZ
//
// its centre on its top and its outward normal, in the globe's tile coordinates (radii). The
// projection that the game's '/' key logs puts these points on the screen.
#pragma once
#include <cstdio>

#include "planet/globe.h"

// Nothing when the globe has no tile frames yet.
inline void GlobeTilesPrint(FILE* out, const Globe& g) {
  for (int32_t t = 0; t < g.m_sz && g.m_trfs; t++) {
    const Vec3 p = g.m_trfs[t].GetTranslation(), n = Normalize(g.m_trfs[t].GetZAxis());
    fprintf(out, "tile %d %f %f %f %f %f %f\n", t, double(p.x), double(p.y), double(p.z),
            double(n.x), double(n.y), double(n.z));
  }
}
