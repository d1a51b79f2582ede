// The spaceport: a level line of sea near the equator, raised one step, on which the launch
// line runs through a tunnel into the launch tower and out through the other tunnel.
#include <cmath>

#include "engine/log.h"
#include "sim/wld.h"

constexpr float c_spaceportLatitude = 1.3f;  // |y| of the tile centre below this x tile width
constexpr int32_t c_spaceportFirstTile = 12; // the pentagons never carry it

// The pair of t's slot-3 and slot-0 neighbours ordered so that the step from the first to the
// second runs counter-clockwise about +y; false when t cannot carry the spaceport.
static bool SpaceportFits(const Globe& g, int32_t t, int32_t* fr, int32_t* to) {
  const TileNode& n = g.m_nodes[t];
  if (n.height >= 1 || fabsf(n.pos.y) >= c_spaceportLatitude * g.m_hexw) return false;
  int32_t a = n.neighbours[3], b = n.neighbours[0];
  if (!g.IsTile(a) || !g.IsTile(b)) return false;
  if (!g.IsCounterClockwise(a, b)) {
    int32_t s = a;
    a = b;
    b = s;
  }
  for (int32_t side : {a, b}) {
    const int32_t beyond = g.GetOppositeNeighbour(t, side);
    if (g.m_nodes[side].cardinality != 6 || g.m_nodes[side].height > 0 || !g.IsTile(beyond) ||
        g.m_nodes[beyond].height > 0) {
      return false;
    }
  }
  *fr = a;
  *to = b;
  return true;
}

int32_t World::PlaceSpaceport() {
  if (m_globe.m_sz <= 13) return -1;
  int32_t t = c_spaceportFirstTile, fr = -1, to = -1, piece = -1;
  for (; t < m_globe.m_sz && piece < 0; t++) {
    if (SpaceportFits(m_globe, t, &fr, &to)) piece = m_rails.AddPiece(fr, t, to);
  }
  if (piece < 0) return -1;
  t--;
  BuildLaunchTower(piece);
  const Vec3 pos = m_globe.GetTilePos(t);
  LOGI("Placing spaceport at tile %d with pos %f,%f,%f", t, pos.x, pos.y, pos.z);
  m_rails.ComputeEndFrames(piece);
  const int32_t station = m_stations.AddSpaceport(fr, t, to);
  ASSERT(station >= 0);
  return t;
}

// Clears fr or to for the tunnel: whatever stands there goes, the trees and rocks with it.
static void LaunchTowerClearTile(World& w, int32_t tile) {
  if (w.TileAttrib(tile) & (TA_STATION | TA_DEPOT | TA_CITY | TA_RAILS)) w.ClearTile(tile, true);
  w.m_trees.ClearTile(tile);
  w.m_rocks.ClearTile(tile);
}

// Gives the foundation under a tunnel or the tower its model name. A raise on a full building
// table made no foundation: then there is nothing to rename.
static void LaunchTowerName(Buildings& b, int32_t nr, const char* name) {
  if (!ASSERT(nr >= 0 && nr < b.m_cnt, "building %d of %d for %s", nr, b.m_cnt, name)) return;
  b.m_name[nr].Assign(name);
}

bool World::BuildLaunchTower(int32_t piece) {
  if (!ASSERT(m_rails.IsPiece(piece), "piece %d", piece)) return false;
  const int32_t fr = m_rails.m_frtile[piece], md = m_rails.m_mdtile[piece],
                to = m_rails.m_totile[piece];
  auto level = [&](int32_t t) { return m_globe.m_nodes[t].height < 0 ? 0 : m_globe.m_nodes[t].height; };
  if (level(fr) != level(md) || level(md) != level(to)) return false;
  const int32_t fr2 = m_globe.GetOppositeNeighbour(md, fr);
  const int32_t to2 = m_globe.GetOppositeNeighbour(md, to);
  if (!ASSERT(IsTile(fr2) && IsTile(to2), "no tiles beyond %d and %d", fr, to)) return false;
  m_globe.AlignTile(to2, to, md);
  m_globe.AlignTile(fr2, fr, md);
  m_globe.AlignTile(fr, md, to);
  LaunchTowerClearTile(*this, fr);
  LaunchTowerClearTile(*this, to);

  const int32_t b0 = m_globe.RaiseTile(fr, 1);
  const int32_t b1 = m_globe.RaiseTile(md, 1);
  const int32_t b2 = m_globe.RaiseTile(to, 1);
  LaunchTowerName(m_buildings, b0, "tunnel");
  LaunchTowerName(m_buildings, b1, "launchtower");
  LaunchTowerName(m_buildings, b2, "tunnel");
  m_globe.m_nodes[fr].attrib |= TA_TUNNELIN;
  m_globe.m_nodes[md].attrib |= TA_LAUNCHTOWER;
  m_globe.m_nodes[to].attrib |= TA_TUNNELEX;

  m_rails.AddPiece(fr2, fr, md);
  const int32_t out = m_rails.AddPiece(md, to, to2);
  if (out >= 0) m_rails.m_attrib[out] |= RA_SIGNAL;
  m_rails.m_attrib[piece] = (m_rails.m_attrib[piece] & ~(RA_FENCED | RA_BRIDGE)) | RA_TOWER;
  // The twin over the tower: the rails accept a second piece on the same triple only beside
  // a tower piece.
  const int32_t newr = m_rails.AddPiece(fr, md, to);
  if (ASSERT(newr >= 0)) {
    m_rails.m_attrib[newr] =
        (m_rails.m_attrib[newr] & ~(RA_FENCED | RA_BRIDGE)) | RA_ONEWAY | RA_TOWERTWIN;
  }
  const int32_t fr3 = m_globe.GetOppositeNeighbour(fr, fr2);
  const int32_t to3 = m_globe.GetOppositeNeighbour(to, to2);
  if (IsTile(fr3)) m_rails.AddPiece(fr3, fr2, fr);
  if (IsTile(to3)) m_rails.AddPiece(to, to2, to3);
  return true;
}
