// The track network: adding, extending and removing pieces, their follow links, one-way and
// conflict bits, the tile flags of track ("rails", "junction", "disjoint") and the occupancy
// query.
#include "sim/rails.h"

#include <cstring>
#include <initializer_list>

#include "engine/log.h"
#include "planet/cities.h"
#include "planet/globe.h"
#include "planet/rocks.h"
#include "planet/trees.h"
#include "sim/sim.h"

// Tiles track cannot be extended across or back out of.
static constexpr uint64_t c_railEndTiles = TA_STATION | TA_DEPOT | TA_TUNNELIN | TA_TUNNELEX;

static void RailsTileRaised(void* owner, int tile) {
  ((Rails*)owner)->UpdateFramesAroundTile(tile);
}

Rails::Rails(WorldParts* parts) : world(parts) {
  m_cnt = 0;
  m_lastcreated = -1;
  m_lastremoved = -1;
  m_blockcnt = 0;
  m_blocksdirty = 1;
  m_changes = 0;
  SlotsFree(0);
  memset(m_entryframes, 0, sizeof m_entryframes);
  memset(m_exitframes, 0, sizeof m_exitframes);
  memset(&m_flood, 0, sizeof m_flood);
  if (world) {
    world->tileRaised = RailsTileRaised;
    world->owner = this;
  }
  ComputeBlocks();
}

Rails::~Rails() {
  LOGI("Cleaned up %d rails.", m_cnt);
  m_cnt = 0;
  if (world && world->owner == this) {
    world->tileRaised = nullptr;
    world->owner = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Small helpers

void Rails::SlotsFree(int32_t from) {
  for (int32_t i = from; i < MAXRAILS; i++) {
    m_attrib[i] = RA_DELETED;
    m_frtile[i] = m_mdtile[i] = m_totile[i] = -1;
    m_follow[i][0] = m_follow[i][1] = m_follow[i][2] = -1;
  }
}

uint64_t Rails::TileAttrib(int32_t tile) const {
  const Globe* g = world ? world->globe : nullptr;
  if (!g || !g->IsTile(tile)) return 0;
  return g->m_nodes[tile].attrib;
}

void Rails::TileAttribSet(int32_t tile, uint64_t bits, bool on) {
  Globe* g = world ? world->globe : nullptr;
  if (!g || !g->IsTile(tile)) return;
  if (on) {
    g->m_nodes[tile].attrib |= bits;
  } else {
    g->m_nodes[tile].attrib &= ~bits;
  }
}

// The kind bit of a piece entering md over edge e0 and leaving over edge e1; 0 for none.
uint32_t Rails::KindOf(int32_t md, int32_t e0, int32_t e1) const {
  int c = world->globe->m_nodes[md].cardinality;
  if (c <= 0) return 0;
  if (e1 == (e0 + 3) % c) return RA_STRAIGHT;
  if (e1 == (e0 + 2) % c) return RA_RIGHTTURN;
  if (e1 == (e0 + 4) % c) return RA_LEFTTURN;
  return 0;
}

// The m_follow slot a predecessor keeps this piece in: 0 left, 1 straight, 2 right; -1 for a
// piece without a kind.
int32_t Rails::FollowSlotOf(int32_t nr) const {
  uint32_t a = m_attrib[nr];
  if (RA_TEST(a, RA_LEFTTURN)) return 0;
  if (RA_TEST(a, RA_STRAIGHT)) return 1;
  if (RA_TEST(a, RA_RIGHTTURN)) return 2;
  return -1;
}

// Three distinct tiles of the grid with fr and to neighbours of md. Anything else is not a
// piece: its end frames cannot be computed, so it must never reach the table.
bool Rails::PieceIsPossible(int32_t fr, int32_t md, int32_t to) const {
  const Globe* g = world ? world->globe : nullptr;
  if (!g || !g->IsTile(fr) || !g->IsTile(md) || !g->IsTile(to)) return false;
  if (fr == md || fr == to || md == to) return false;
  return g->FindEdge(md, fr) >= 0 && g->FindEdge(md, to) >= 0;
}

void Rails::SendEvent(const char* text) {
  if (m_links.sendEvent) m_links.sendEvent(m_links.eventOwner, text);
}

int32_t Rails::TrainPlacesGet(RailTrainPlace* out) const {
  if (!m_links.trainPlaces) return 0;
  int n = m_links.trainPlaces(m_links.trainsOwner, out, c_railTrainLimit);
  return n < 0 ? 0 : (n > c_railTrainLimit ? c_railTrainLimit : n);
}

// ---------------------------------------------------------------------------------------------
// Queries

int32_t Rails::Find(int32_t fr, int32_t md, int32_t to) const {
  for (int32_t i = 0; i < m_cnt; i++) {
    if (RA_TEST(m_attrib[i], RA_DELETED)) continue;
    if ((fr == -1 || m_frtile[i] == fr) && (md == -1 || m_mdtile[i] == md) &&
        (to == -1 || m_totile[i] == to)) {
      return i;
    }
  }
  return -1;
}

// The pieces, in slot order and at most max, whose tile in `side` is sideTile and whose
// middle tile is mdTile.
static int32_t PiecesLinked(const Rails& r, const int32_t* side, int32_t sideTile, int32_t mdTile,
                            int32_t* out, int32_t max) {
  int32_t n = 0;
  for (int32_t i = 0; i < r.m_cnt && n < max; i++) {
    if (!RA_TEST(r.m_attrib[i], RA_DELETED) && side[i] == sideTile && r.m_mdtile[i] == mdTile) {
      out[n++] = i;
    }
  }
  return n;
}

int32_t Rails::GetSuccessors(int32_t nr, int32_t* out, int32_t max) const {
  if (nr < 0 || nr >= MAXRAILS || !out) return 0;
  return PiecesLinked(*this, m_frtile, m_mdtile[nr], m_totile[nr], out, max);
}

int32_t Rails::GetPredecessors(int32_t nr, int32_t* out, int32_t max) const {
  if (nr < 0 || nr >= MAXRAILS || !out) return 0;
  return PiecesLinked(*this, m_totile, m_mdtile[nr], m_frtile[nr], out, max);
}

int32_t Rails::GetOpposingPieces(int32_t nr, int32_t* out, int32_t max) const {
  if (nr < 0 || nr >= MAXRAILS || !out || !RA_TEST(m_attrib[nr], RA_ONEWAY)) return 0;
  int32_t fr = m_frtile[nr], md = m_mdtile[nr], to = m_totile[nr], n = 0;
  for (int32_t o = 0; o < m_cnt && n < max; o++) {
    uint32_t a = m_attrib[o];
    if (RA_TEST(a, RA_DELETED) || !RA_TEST(a, RA_ONEWAY)) continue;
    if ((m_mdtile[o] == to && m_totile[o] == md) || (m_mdtile[o] == fr && m_frtile[o] == md)) {
      out[n++] = o;
    }
  }
  return n;
}

void Rails::UpdateConflictFlag(int32_t nr) {
  if (!ASSERT(nr >= 0 && nr < m_cnt, "Rails %d is not in range [0,%d)", nr, m_cnt)) return;
  int32_t opposing[c_railOpposingLimit];
  if (GetOpposingPieces(nr, opposing, c_railOpposingLimit) > 0) {
    m_attrib[nr] |= RA_CONFLICT;
  } else {
    m_attrib[nr] &= ~RA_CONFLICT;
  }
}

int32_t Rails::GetPiecesOnTile(int32_t tile, int32_t* out, int32_t max, bool straightOnly,
                               bool onePerPair) const {
  if (!out) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < m_cnt && n < max; i++) {
    uint32_t a = m_attrib[i];
    if (RA_TEST(a, RA_DELETED) || RA_TEST(a, RA_TOWER) || m_mdtile[i] != tile) continue;
    if (straightOnly && !RA_TEST(a, RA_STRAIGHT)) continue;
    // One of each two-way pair: the half running from the higher tile number.
    if (onePerPair && (RA_TEST(a, RA_ONEWAY) || m_frtile[i] <= m_totile[i])) continue;
    out[n++] = i;
  }
  return n;
}

// Some one-way piece lies on tile a with its fr or to tile (as `side` says) b.
static bool OneWayOnTile(const Rails& r, int32_t a, const int32_t* side, int32_t b) {
  for (int32_t i = 0; i < r.m_cnt; i++) {
    uint32_t at = r.m_attrib[i];
    if (!RA_TEST(at, RA_DELETED) && RA_TEST(at, RA_ONEWAY) && r.m_mdtile[i] == a && side[i] == b) {
      return true;
    }
  }
  return false;
}

bool Rails::HasOneWayFrom(int32_t a, int32_t b) const {
  return OneWayOnTile(*this, a, m_frtile, b);
}

bool Rails::HasOneWayTo(int32_t a, int32_t b) const { return OneWayOnTile(*this, a, m_totile, b); }

int32_t Rails::CountByAttrib(uint32_t mask, uint32_t value) const {
  int32_t n = 0;
  for (int32_t i = 0; i < m_cnt; i++) n += (m_attrib[i] & mask) == value;
  return n;
}

// The slot nr XOR 1 counts whatever piece it holds: twin pieces laid together by the
// stations sit in neighbouring slots, and a train on one blocks the removal of the other.
int32_t Rails::CountTrainsOn(int32_t nr) const {
  if (!ASSERT(nr >= 0 && nr < m_cnt, "nr0 < m_cnt: piece %d of %d", nr, m_cnt)) return 0;
  RailTrainPlace places[c_railTrainLimit];
  int32_t n = TrainPlacesGet(places), count = 0;
  int32_t twin = nr ^ 1;
  for (int32_t i = 0; i < n; i++) {
    const RailTrainPlace& p = places[i];
    if (p.aboard) continue;
    bool onSrc = (p.src == nr || p.src == twin) && p.progress < 1.0f;
    bool onDst = p.dst == nr || p.dst == twin;
    count += onSrc || onDst;
  }
  return count;
}

bool Rails::IsKeptForRocket(int32_t nr) const {
  if (nr < 0 || nr >= m_cnt) return false;
  RailTrainPlace places[c_railTrainLimit];
  const int32_t n = TrainPlacesGet(places), md = m_mdtile[nr];
  for (int32_t i = 0; i < n; i++) {
    const RailTrainPlace& p = places[i];
    if (!p.aboard) continue;
    for (int32_t piece : {p.src, p.dst}) {
      if (piece >= 0 && piece < m_cnt && m_mdtile[piece] == md) return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Adding

int32_t Rails::AddPiece(int32_t fr, int32_t md, int32_t to) {
  const Globe* g = world ? world->globe : nullptr;
  int32_t sz = g ? g->m_sz : 0;
  if (!ASSERT(fr >= 0 && fr < sz && md >= 0 && md < sz && to >= 0 && to < sz,
              "piece (%d, %d, %d) outside the grid of %d tiles", fr, md, to, sz)) {
    return -1;
  }
  if (!ASSERT(fr != md) || !ASSERT(fr != to) || !ASSERT(md != to)) return -1;
  int32_t e0 = g->FindEdge(md, fr), e1 = g->FindEdge(md, to);
  if (!ASSERT(e0 >= 0) || !ASSERT(e1 >= 0)) return -1;

  int32_t slot = SlotReusable();
  if (slot < 0 && m_cnt >= MAXRAILS) {
    LOGI("Exceeded MAXRAILS (%d)", MAXRAILS);
    return -1;
  }
  int32_t dup = Find(fr, md, to);
  if (dup >= 0 && !RA_TEST(m_attrib[dup], RA_TOWER)) return -1;
  if (HasOneWayTo(to, md) || HasOneWayFrom(fr, md)) return -1;

  TileAttribSet(md, TA_RAILS, true);
  if (slot < 0) slot = m_cnt++;
  m_frtile[slot] = fr;
  m_mdtile[slot] = md;
  m_totile[slot] = to;
  m_attrib[slot] = RA_FENCED;

  int32_t rev = Find(to, md, fr);
  if (rev >= 0) {
    // The reverse stops being one-way; pieces that opposed it lose that conflict.
    int32_t opposing[c_railLinkLimit];
    int32_t no = GetOpposingPieces(rev, opposing, c_railLinkLimit);
    m_attrib[rev] &= ~(RA_ONEWAY | RA_CONFLICT);
    for (int32_t k = 0; k < no; k++) UpdateConflictFlag(opposing[k]);
  } else {
    m_attrib[slot] |= RA_ONEWAY;
  }
  m_attrib[slot] |= KindOf(md, e0, e1);
  if (g->m_nodes[md].height < 1) m_attrib[slot] = (m_attrib[slot] & ~RA_FENCED) | RA_BRIDGE;

  m_blocksdirty = 1;
  FollowsLink(slot);
  ComputeEndFrames(slot);
  UpdateTile(md);
  if (TileIs(to, TA_STATION | TA_JUNCTION)) m_attrib[slot] |= RA_SIGNAL;
  m_changes++;
  return slot;
}

int32_t Rails::SlotReusable() const {
  for (int32_t i = 0; i < m_cnt; i++) {
    if (RA_TEST(m_attrib[i], RA_DELETED)) return i;
  }
  return -1;
}

void Rails::FollowsLink(int32_t slot) {
  m_follow[slot][0] = m_follow[slot][1] = m_follow[slot][2] = -1;
  int32_t links[c_railLinkLimit];
  int32_t n = GetSuccessors(slot, links, c_railLinkLimit);
  for (int32_t k = 0; k < n; k++) {
    int32_t f = FollowSlotOf(links[k]);
    if (f >= 0) m_follow[slot][f] = links[k];
  }
  int32_t mine = FollowSlotOf(slot);
  n = GetPredecessors(slot, links, c_railLinkLimit);
  for (int32_t k = 0; k < n && mine >= 0; k++) m_follow[links[k]][mine] = slot;
}

int32_t Rails::AddTwinPieces(int32_t fr, int32_t md, int32_t to) {
  // AddPiece already makes each half two-way once the other exists; a half whose twin was
  // refused stays one-way, as it is.
  int32_t r0 = AddPiece(fr, md, to);
  int32_t r1 = AddPiece(to, md, fr);
  ASSERT(r0 >= 0 && r1 >= 0);
  return r0;
}

void Rails::ClearTileForTrack(int32_t tile) {
  if (!world || !world->globe || !world->globe->IsTile(tile)) return;
  int32_t felled = world->trees ? world->trees->ClearTile(tile) : 0;
  if (world->rocks) world->rocks->ClearTile(tile);
  if (world->cities) world->cities->RemoveAt(tile);
  if (felled > 0) {
    FixedString text;
    SendEvent(SimEvtIntStat(text, "s_trees", felled));
  }
}

// Keys from a command may be anything; only one key of 1 among zeros is a direction.
static bool ExtendKeysValid(int32_t left, int32_t right, int32_t forward, int32_t back) {
  int32_t keys[4] = {left, right, forward, back};
  int ones = 0;
  for (int32_t k : keys) {
    if (k != 0 && k != 1) return false;
    ones += k;
  }
  return ones == 1;
}

int32_t Rails::Extend(int32_t left, int32_t right, int32_t forward, int32_t back) {
  if (!ASSERT(ExtendKeysValid(left, right, forward, back),
              "left+right+forward+back == 1: %d %d %d %d", left, right, forward, back)) {
    return -1;
  }
  int32_t cur = m_lastcreated;
  if (cur == -1 || !IsPiece(cur)) return -1;
  int32_t md = m_mdtile[cur], to = m_totile[cur];

  if (back) {
    // A piece under a train stays: removing it would leave the train on a freed slot.
    if (TileIs(md, c_railEndTiles) || CountTrainsOn(cur) > 0 || IsKeptForRocket(cur)) return cur;
    int32_t preds[c_railLinkLimit];
    int32_t n = GetPredecessors(cur, preds, c_railLinkLimit);
    Remove(cur);
    m_lastremoved = cur;
    if (n > 0) return RA_TEST(m_attrib[preds[0]], RA_ONEWAY) ? preds[0] : -1;
    m_lastcreated = -1;
    return -1;
  }

  if (TileIs(to, c_railEndTiles)) return -1;
  const Globe* g = world->globe;
  if (forward && g->m_nodes[to].cardinality == 5) return -1;
  int32_t delta = left ? -2 : (right ? 2 : 3);
  int32_t next = g->GetRotatedNeighbour(to, md, delta);
  int32_t r = AddPiece(md, to, next);
  if (r < 0) return -1;
  ClearTileForTrack(to);
  int32_t succ[c_railLinkLimit];
  if (GetSuccessors(r, succ, c_railLinkLimit) == 1) {
    return TileIs(m_mdtile[succ[0]], TA_TUNNELIN | TA_TUNNELEX) ? -1 : succ[0];
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Removing

void Rails::Remove(int32_t nr) {
  if (!ASSERT(nr >= 0 && nr < m_cnt, "Rails %d is not in range [0,%d)", nr, m_cnt)) return;
  int32_t md = m_mdtile[nr];
  if (RemoveSlot(nr)) TileRefresh(md);
}

// Frees one piece and unlinks it; the tile flags are the caller's.
bool Rails::RemoveSlot(int32_t nr) {
  if (RA_TEST(m_attrib[nr], RA_DELETED)) return false;
  m_attrib[nr] |= RA_DELETED;

  int32_t links[c_railLinkLimit];
  int32_t f = FollowSlotOf(nr);
  int32_t n = GetPredecessors(nr, links, c_railLinkLimit);
  for (int32_t k = 0; k < n && f >= 0; k++) {
    if (m_follow[links[k]][f] == nr) m_follow[links[k]][f] = -1;
  }
  n = GetOpposingPieces(nr, links, c_railLinkLimit);
  for (int32_t k = 0; k < n; k++) UpdateConflictFlag(links[k]);

  // The surviving half of a two-way pair is one-way again, and may now oppose one-way
  // pieces across its links.
  int32_t rev = Find(m_totile[nr], m_mdtile[nr], m_frtile[nr]);
  if (rev >= 0 && !RA_TEST(m_attrib[rev], RA_ONEWAY | RA_TOWER | RA_LOOPING)) {
    m_attrib[rev] |= RA_ONEWAY;
    UpdateConflictFlag(rev);
    n = GetOpposingPieces(rev, links, c_railLinkLimit);
    for (int32_t k = 0; k < n; k++) UpdateConflictFlag(links[k]);
  }

  m_frtile[nr] = m_mdtile[nr] = m_totile[nr] = -1;
  m_blocksdirty = 1;
  while (m_cnt > 0 && RA_TEST(m_attrib[m_cnt - 1], RA_DELETED)) m_cnt--;
  if (m_lastcreated == nr) m_lastcreated = -1;
  m_changes++;
  return true;
}

// Junction and disjoint flags from what is left, and no "rails" or "junction" on a tile
// whose pieces are all gone.
void Rails::TileRefresh(int32_t tile) {
  UpdateTile(tile);
  if (Find(-1, tile, -1) < 0) TileAttribSet(tile, TA_RAILS | TA_JUNCTION, false);
}

int32_t Rails::RemoveAtTile(int32_t tile) {
  if (!world || !world->globe || !world->globe->IsTile(tile)) return 0;
  int32_t removed = 0, blocked = 0;
  for (int32_t i = m_cnt - 1; i >= 0; i--) {
    if (i >= m_cnt || RA_TEST(m_attrib[i], RA_DELETED) || m_mdtile[i] != tile) continue;
    if (CountTrainsOn(i) == 0 && !IsKeptForRocket(i)) {
      RemoveSlot(i);
      removed++;
    } else {
      blocked++;
    }
  }
  if (removed > 0 && blocked == 0) TileAttribSet(tile, TA_RAILS | TA_JUNCTION, false);
  UpdateTile(tile);
  return removed;
}

int32_t Rails::RemoveAll() {
  int32_t tiles[MAXRAILS];
  int32_t n = 0;
  for (int32_t i = m_cnt - 1; i >= 0; i--) {
    if (i >= m_cnt || RA_TEST(m_attrib[i], RA_DELETED)) continue;
    tiles[n++] = m_mdtile[i];
    RemoveSlot(i);
  }
  m_cnt = 0;
  for (int32_t k = 0; k < n; k++) TileRefresh(tiles[k]);
  return n;
}

// ---------------------------------------------------------------------------------------------
// Tile flags, fences and signals

// A tile's shape from its routes (a two-way pair counts once): a junction where two routes
// share an edge or either runs straight, or where three or more pass; disjoint where two
// routes pass without sharing an edge and leave an opposite pair of edges free.
void Rails::TileShape(const Globe& g, int32_t tile, bool* junction, bool* disjoint) const {
  // List A: one of each two-way pair (the half with fr <= to), every one-way piece.
  int32_t a[c_railTileLimit];
  int32_t n = 0;
  for (int32_t i = 0; i < m_cnt && n < c_railTileLimit; i++) {
    uint32_t at = m_attrib[i];
    if (RA_TEST(at, RA_DELETED) || RA_TEST(at, RA_TOWER) || m_mdtile[i] != tile) continue;
    if (!RA_TEST(at, RA_ONEWAY) && m_frtile[i] > m_totile[i]) continue;
    a[n++] = i;
  }
  *junction = *disjoint = false;
  if (n == 2 && (RA_TEST(m_attrib[a[0]], RA_STRAIGHT) || RA_TEST(m_attrib[a[1]], RA_STRAIGHT))) {
    *junction = true;
  } else if (n == 2) {
    int used[6] = {};
    for (int k = 0; k < 2; k++) {
      int32_t eFr = g.FindEdge(tile, m_frtile[a[k]]), eTo = g.FindEdge(tile, m_totile[a[k]]);
      if (!ASSERT(eTo >= 0 && eFr >= 0)) continue;
      used[eFr]++;
      used[eTo]++;
    }
    for (int e = 0; e < 6; e++) *junction = *junction || used[e] >= 2;
    if (!*junction) {
      for (int e = 0; e < 3; e++) *disjoint = *disjoint || (used[e] == 0 && used[e + 3] == 0);
    }
  } else if (n >= 3) {
    *junction = true;
  }
}

void Rails::UpdateTile(int32_t tile) {
  const Globe* g = world ? world->globe : nullptr;
  if (!g || !g->IsTile(tile)) return;
  bool junction, disjoint;
  TileShape(*g, tile, &junction, &disjoint);
  TileAttribSet(tile, TA_JUNCTION, junction);
  TileAttribSet(tile, TA_DISJOINT, disjoint);

  if (junction || TileIs(tile, TA_STATION)) {
    int32_t listed = 0;
    for (int32_t i = 0; i < m_cnt; i++) {
      uint32_t at = m_attrib[i];
      if (RA_TEST(at, RA_DELETED)) continue;
      if (m_mdtile[i] == tile && !RA_TEST(at, RA_TOWER) && listed < c_railTileLimit) {
        m_attrib[i] &= ~RA_FENCED;
        listed++;
      }
      if (m_totile[i] == tile || m_mdtile[i] == tile) m_attrib[i] |= RA_SIGNAL;
    }
  } else {
    for (int32_t i = 0; i < m_cnt; i++) {
      if (RA_TEST(m_attrib[i], RA_DELETED) || m_totile[i] != tile) continue;
      if (!TileIs(m_mdtile[i], TA_STATION | TA_JUNCTION | TA_TUNNELEX)) m_attrib[i] &= ~RA_SIGNAL;
    }
  }
  int32_t listed = 0;
  for (int32_t i = 0; i < m_cnt && listed < c_railTileLimit; i++) {
    uint32_t at = m_attrib[i];
    if (RA_TEST(at, RA_DELETED) || RA_TEST(at, RA_TOWER) || m_mdtile[i] != tile) continue;
    listed++;
    if (TileIs(m_totile[i], TA_TUNNELIN)) m_attrib[i] |= RA_SIGNAL;
  }
}
