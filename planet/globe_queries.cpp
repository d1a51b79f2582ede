// The Globe beyond loading: seas and landmasses, the tile attributes the cover gives, raising
// tiles on foundations, the census of a continent and the geometric queries.
#include <cmath>
#include <cstring>

#include "engine/log.h"
#include "planet/buildings.h"
#include "planet/globe.h"
#include "planet/items.h"
#include "planet/minerals.h"
#include "planet/rocks.h"
#include "planet/trees.h"

// Each continent's tiles in ascending order, from the numbers the flood gave the tiles.
static void ContinentListsMake(Globe& g) {
  for (int t = 0; t < g.m_sz; t++) g.m_contsizes[g.m_nodes[t].continent]++;
  int32_t writer[MAXCONTINENTS] = {};
  for (int c = 0; c < g.m_numcontinents; c++) g.m_continents[c] = new int32_t[g.m_contsizes[c]];
  for (int t = 0; t < g.m_sz; t++) {
    int c = g.m_nodes[t].continent;
    g.m_continents[c][writer[c]++] = t;
  }
}

// A buoy on each sea's deepest tile and a marker on each landmass's summit, when the globe
// belongs to a world with items.
static void ContinentMarkersPlace(Globe& g) {
  for (int c = 0; c < g.m_numcontinents; c++) {
    int32_t lowest = -1, highest = -1, minh = 100, maxh = -100;
    for (int i = 0; i < g.m_contsizes[c]; i++) {
      int32_t t = g.m_continents[c][i];
      if (g.m_nodes[t].height < minh) { minh = g.m_nodes[t].height; lowest = t; }
      if (g.m_nodes[t].height > maxh) { maxh = g.m_nodes[t].height; highest = t; }
    }
    if (!ASSERT(lowest != -1 && highest != -1)) continue;
    if (!g.world || !g.world->items) continue;
    if (g.m_nodes[g.m_continents[c][0]].terrain == TERRAIN_WATER) {
      g.world->items->Add("buoy", lowest, 0);
    } else {
      g.world->items->Add("summitmarker", highest, 0);
    }
  }
}

// Numbers are handed out in the order of each continent's lowest tile, seas and landmasses
// mixed. A grid with more than MAXCONTINENTS of them does not fit the one-byte numbers and the
// fixed tables and is refused.
int32_t Globe::FindContinents() {
  FreeContinents();
  for (int t = 0; t < m_sz; t++) m_nodes[t].continent = CONTINENT_NONE;
  int32_t seas = 0, landmasses = 0, assigned = 0, next = 0;
  int32_t* queue = new int32_t[m_sz];
  while (assigned < m_sz) {
    while (next < m_sz && m_nodes[next].continent != CONTINENT_NONE) next++;
    if (!ASSERT(next < m_sz)) break;
    if (seas + landmasses == MAXCONTINENTS) {
      LOGE("This globe has more than %d seas and landmasses.", MAXCONTINENTS);
      delete[] queue;
      return -1;
    }
    uint8_t number = (uint8_t)(seas + landmasses);
    uint8_t terrain = m_nodes[next].terrain;
    if (terrain == TERRAIN_WATER) seas++; else landmasses++;
    int32_t head = 0, tail = 0;
    m_nodes[next].continent = number;
    queue[tail++] = next;
    assigned++;
    while (head < tail) {
      const TileNode& node = m_nodes[queue[head++]];
      for (int e = 0; e < 6; e++) {
        int32_t n = node.neighbours[e];
        if (n < 0 || m_nodes[n].terrain != terrain || m_nodes[n].continent != CONTINENT_NONE) {
          continue;
        }
        m_nodes[n].continent = number;
        queue[tail++] = n;
        assigned++;
      }
    }
  }
  delete[] queue;
  LOGI("This globe has %d seas and %d landmasses", seas, landmasses);
  m_numcontinents = seas + landmasses;
  ContinentListsMake(*this);
  ContinentMarkersPlace(*this);
  return landmasses;
}

void Globe::ComputeAttrib(bool woody, bool rocky, bool deposits) {
  static const uint64_t depositBits[NUMMINERALS] = {TA_COALDEPOSIT, TA_IRONDEPOSIT,
                                                    TA_COPPDEPOSIT, TA_GRAINFIELD};
  for (int t = 0; t < m_sz; t++) {
    TileNode& node = m_nodes[t];
    uint64_t bits = 0;
    bool allLand = node.cardinality == 6;
    int lo = node.height, hi = node.height;
    for (int e = 0; e < 6; e++) {
      int32_t n = node.neighbours[e];
      if (n < 0) { allLand = false; continue; }
      if (m_nodes[n].terrain == TERRAIN_WATER) { bits |= TA_COAST; allLand = false; }
      if (m_nodes[n].height < lo) lo = m_nodes[n].height;
      if (m_nodes[n].height > hi) hi = m_nodes[n].height;
    }
    if (node.terrain != TERRAIN_WATER && allLand && hi - lo <= 3 && hi >= 1) bits |= TA_BUILDABLE;
    if (woody && world->trees->CountOnTile(t, -1) >= 1) bits |= TA_WOODY;
    if (rocky && world->rocks->CountOnTile(t, -1) >= 1) bits |= TA_ROCKY;
    for (int k = 0; deposits && k < NUMMINERALS; k++) {
      if (world->minerals->HasDeposit(t, k)) bits |= depositBits[k];
    }
    node.attrib = bits;
  }
}

// Moves a raised tile (and the building on it) out by `steps` height steps along its normal.
void Globe::MoveTileOut(int32_t tile, int32_t steps, int32_t building) {
  TileNode& node = m_nodes[tile];
  int h = node.height + steps;
  node.height = (int8_t)(h > 127 ? 127 : h);
  Vec3 off = HEIGHT_STEP * (float)steps * m_trfs[tile].GetZAxis();
  m_trfs[tile].SetTranslation(m_trfs[tile].GetTranslation() + off);
  if (building >= 0) {
    Matrix44& b = world->buildings->m_trfs[building];
    b.SetTranslation(b.GetTranslation() + off);
  }
  node.pos += off;
  m_heights[tile] = m_trfs[tile].GetTranslation().Length();
  m_raisecount++;
  if (world && world->tileRaised) world->tileRaised(world->owner, tile);
}

// One more foundation step, up to three. Without a building to record the step the tile is
// left as it is: nothing would stop the next click from raising it again.
int32_t Globe::AddFoundation(int32_t tile) {
  if (!ASSERT(IsTile(tile), "tile %d of %d", tile, m_sz)) return -1;
  Buildings& bs = *world->buildings;
  if (bs.Find(tile, "foundationtriple") >= 0) return -1;
  int32_t b = bs.Find(tile, "foundationdouble");
  if (b >= 0) {
    bs.m_name[b].Assign("foundationtriple");
  } else if ((b = bs.Find(tile, "foundationsingle")) >= 0) {
    bs.m_name[b].Assign("foundationdouble");
  } else {
    b = bs.Add("foundationsingle", tile, 0);
  }
  if (b < 0) return -1;
  MoveTileOut(tile, 1, b);
  return b;
}

// Raises a tile on a "foundationunit" block stretched to the raise. Without room for the
// block the tile is still raised (depots need the height) and -1 is returned.
int32_t Globe::RaiseTile(int32_t tile, int32_t deltah) {
  if (!ASSERT(IsTile(tile), "tile %d of %d", tile, m_sz)) return -1;
  if (!ASSERT(deltah >= 1)) return -1;
  if (m_nodes[tile].height < 0) m_nodes[tile].height = 0;
  int32_t fn = world->buildings->Add("foundationunit", tile, 0);
  ASSERT(fn >= 0);
  if (fn >= 0) {
    Matrix44& b = world->buildings->m_trfs[fn];
    b.SetZAxis(b.GetZAxis() * (2.0f * HEIGHT_STEP * (float)deltah / m_hexw));
  }
  MoveTileOut(tile, deltah, fn);
  return fn;
}

int32_t Globe::CountContinent(int32_t cont, int32_t counts[8]) const {
  for (int i = 0; i < 8; i++) counts[i] = 0;
  if (!ASSERT(cont >= 0 && cont < m_numcontinents)) return 0;
  if (m_nodes[m_continents[cont][0]].terrain == TERRAIN_WATER) return 0;
  for (int i = 0; i < m_contsizes[cont]; i++) {
    int32_t t = m_continents[cont][i];
    counts[0] += world->trees->CountOnTile(t, TREE_PINE);
    counts[1] += world->trees->CountOnTile(t, TREE_MAPLE);
    counts[2] += world->trees->CountOnTile(t, TREE_APPLE);
    counts[3] += world->rocks->CountOnTile(t, -1);
    for (int k = 0; k < NUMMINERALS; k++) counts[4 + k] += world->minerals->HasDeposit(t, k);
  }
  return 1;
}

bool Globe::JoinEdges(int32_t a0, int32_t a1, int32_t b0, int32_t b1, int32_t* fr, int32_t* md,
                      int32_t* to) const {
  *fr = *md = *to = -1;
  if ((a0 == b0 && a1 == b1) || (a0 == b1 && a1 == b0)) return false;
  if (a0 == b0) { *md = a0; *fr = a1; *to = b1; }
  else if (a0 == b1) { *md = a0; *fr = a1; *to = b0; }
  else if (a1 == b0) { *md = a1; *fr = a0; *to = b1; }
  else if (a1 == b1) { *md = a1; *fr = a0; *to = b0; }
  return *md >= 0;
}

Vec3 Globe::GetEdgeMidpoint(int32_t tile, int32_t edge) const {
  if (!ASSERT(IsTile(tile))) return {0.0f, 0.0f, 0.0f};
  const TileNode& node = m_nodes[tile];
  if (!ASSERT(edge >= 0 && edge < node.cardinality)) return {0.0f, 0.0f, 0.0f};
  Vec3 p = node.pos, q = m_nodes[node.neighbours[edge]].pos;
  float lp = p.Length(), lq = q.Length();
  if (lp < lq) p *= lq / lp; else q *= lp / lq;
  return (p + q) * 0.5f;
}

int32_t Globe::GetOppositeNeighbour(int32_t fr, int32_t md) const {
  if (!ASSERT(IsTile(fr) && IsTile(md))) return -1;
  Vec3 from = m_trfs[fr].GetTranslation() * (1.0f / m_heights[fr]);
  int32_t best = -1;
  float bestDist = -1.0f;
  for (int e = 0; e < 6; e++) {
    int32_t n = m_nodes[md].neighbours[e];
    if (n < 0 || n == md) continue;
    Vec3 d = m_trfs[n].GetTranslation() * (1.0f / m_heights[n]) - from;
    float dist = Dot(d, d);
    if (dist > bestDist) { bestDist = dist; best = n; }
  }
  return best;
}

bool Globe::IsCounterClockwise(int32_t a, int32_t b) const {
  if (!ASSERT(IsTile(a) && IsTile(b))) return false;
  Vec3 pa = m_trfs[a].GetTranslation(), pb = m_trfs[b].GetTranslation();
  Vec3 m = Normalize(pa + pb), d = Normalize(pb - pa);
  return Cross(m, d).y > 0.0f;
}

void Globe::AlignTile(int32_t fr, int32_t md, int32_t to) {
  if (!ASSERT(IsTile(fr) && IsTile(md) && IsTile(to))) return;
  Vec3 dirFr = m_trfs[fr].GetTranslation() * (1.0f / m_heights[fr]);
  Vec3 dirTo = m_trfs[to].GetTranslation() * (1.0f / m_heights[to]);
  Vec3 xHint = Normalize(dirTo - dirFr);
  Vec3 pos = m_trfs[md].GetTranslation();
  m_trfs[md] = Matrix44::MakeFrameZX(xHint, m_trfs[md].GetZAxis());
  m_trfs[md].SetTranslation(pos);
}
