// Blocks and signals: the pieces are split into blocks that end at signals, and a signal
// shows go only while the block ahead of it is free of trains.
//
// A block floods over whole tiles (on a disjoint tile only over the pieces that run back
// towards where the flood came from) and on along the track until a piece that ends at a
// signal. The flood is depth first: same-tile pieces in slot order, then the first successor.
// It runs on an explicit stack, as a block can be 3000 pieces long, and walks an index of the
// pieces by middle tile, so a renumbering is one sort and one pass instead of a scan of the
// table per piece.
#include <algorithm>
#include <cstring>

#include "engine/log.h"
#include "planet/globe.h"
#include "sim/rails.h"

void Rails::FloodIndexBuild() {
  FloodScratch& f = m_flood;
  // Sorting plain keys (tile, then slot) keeps the sort in cache.
  int64_t* keys = f.keys;
  int32_t n = 0;
  for (int32_t i = 0; i < m_cnt; i++) {
    if (!RA_TEST(m_attrib[i], RA_DELETED)) keys[n++] = (int64_t)m_mdtile[i] * MAXRAILS + i;
  }
  std::sort(keys, keys + n);
  f.count = n;
  for (int32_t k = 0; k < n; k++) f.order[k] = (int32_t)(keys[k] % MAXRAILS);
  // Per tile the pieces a flood lists: the first c_railTileLimit that are not tower pieces.
  int32_t listed = 0;
  for (int32_t k = 0; k < n;) {
    int32_t md = m_mdtile[f.order[k]], begin = listed, end = k;
    for (; end < n && m_mdtile[f.order[end]] == md; end++) {
      int32_t p = f.order[end];
      if (!RA_TEST(m_attrib[p], RA_TOWER) && listed - begin < c_railTileLimit)
        f.listed[listed++] = p;
    }
    for (int32_t j = k; j < end; j++) {
      f.tileBegin[f.order[j]] = begin;
      f.tileEnd[f.order[j]] = listed;
    }
    k = end;
  }
}

// The lowest-numbered successor of nr, or -1.
int32_t Rails::FloodFirstSuccessor(int32_t nr) const {
  const FloodScratch& f = m_flood;
  int32_t to = m_totile[nr];
  auto below = [this](int32_t piece, int32_t t) { return m_mdtile[piece] < t; };
  for (const int32_t* k = std::lower_bound(f.order, f.order + f.count, to, below);
       k < f.order + f.count && m_mdtile[*k] == to; k++) {
    if (m_frtile[*k] == m_mdtile[nr]) return *k;
  }
  return -1;
}

void Rails::FloodFramePush(int32_t depth, int32_t nr) {
  FloodScratch& f = m_flood;
  f.stack[depth] = {nr, f.tileBegin[nr], f.tileEnd[nr], TileIs(m_mdtile[nr], TA_DISJOINT)};
}

// Gives nr and everything it reaches the block; nr already carries it. Returns the pieces
// numbered, nr included.
int32_t Rails::FloodSpread(int32_t nr, uint16_t block) {
  FloodScratch& f = m_flood;
  int32_t depth = 0, numbered = 1;
  FloodFramePush(0, nr);
  while (depth >= 0) {
    FloodScratch::Frame& fr = f.stack[depth];
    int32_t n = fr.nr, child = -1;
    while (fr.at < fr.end) {
      int32_t p = f.listed[fr.at++];
      if (p == n || m_blocks[p] != RA_NOBLOCK) continue;
      if (fr.disjoint && m_totile[p] != m_frtile[n]) continue;
      child = p;
      break;
    }
    if (child >= 0) {
      m_blocks[child] = block;
      numbered++;
      FloodFramePush(++depth, child);
      continue;
    }
    // The same-tile pieces are done: the last step of this piece is its first successor,
    // and nothing of this frame is needed afterwards, so the successor takes its place.
    int32_t s = RA_TEST(m_attrib[n], RA_SIGNAL) ? -1 : FloodFirstSuccessor(n);
    if (s >= 0 && m_blocks[s] == RA_NOBLOCK) {
      m_blocks[s] = block;
      numbered++;
      FloodFramePush(depth, s);
    } else {
      depth--;
    }
  }
  return numbered;
}

int32_t Rails::FloodBlock(int32_t nr, uint16_t block) {
  if (!ASSERT(nr >= 0 && nr < m_cnt, "Rails %d is not in range [0,%d)", nr, m_cnt)) return 0;
  ASSERT(m_blocks[nr] == RA_NOBLOCK, "m_blocks[nr] == -1");
  if (!ASSERT(m_mdtile[nr] >= 0, "md >= 0")) return 0;
  FloodIndexBuild();
  m_blocks[nr] = block;
  return FloodSpread(nr, block);
}

int32_t Rails::ComputeBlocks() {
  m_blockcnt = 0;
  for (int32_t i = 0; i < MAXRAILS; i++) m_blocks[i] = RA_NOBLOCK;
  FloodIndexBuild();
  for (int32_t i = 0; i < m_cnt; i++) {
    if (RA_TEST(m_attrib[i], RA_DELETED) || m_blocks[i] != RA_NOBLOCK) continue;
    m_blocks[i] = m_blockcnt;
    FloodSpread(i, m_blockcnt);
    m_blockcnt++;
  }
  if (m_blockcnt >= MAXNUMBLOCKS) {
    LOGW("The track forms %d blocks, %d or more (m_blockcnt < MAXNUMBLOCKS).", m_blockcnt,
         MAXNUMBLOCKS);
  }
  return m_blockcnt;
}

int32_t Rails::UpdateSignals() {
  // One byte per block; every block holds a piece, so there are at most MAXRAILS of them.
  uint8_t occupied[MAXRAILS];
  memset(occupied, 0, m_blockcnt);
  auto mark = [&](int32_t piece) {
    if (piece < 0 || piece >= MAXRAILS) return;
    uint16_t b = m_blocks[piece];
    if (b < m_blockcnt) occupied[b] = 1;
  };
  RailTrainPlace places[c_railTrainLimit];
  int32_t trains = TrainPlacesGet(places);
  for (int32_t t = 0; t < trains; t++) {
    if (places[t].aboard) continue;
    if (places[t].progress < 1.0f) mark(places[t].src);
    if (places[t].progress > 0.0f) mark(places[t].dst);
  }

  int32_t signals = 0;
  for (int32_t i = 0; i < m_cnt; i++) {
    uint32_t a = m_attrib[i];
    if (RA_TEST(a, RA_DELETED) || !RA_TEST(a, RA_SIGNAL)) continue;
    int32_t ahead = -1;  // the last existing link wins
    for (int k = 0; k < 3; k++) {
      int32_t f = m_follow[i][k];
      if (f >= 0 && f < MAXRAILS) ahead = f;
    }
    uint16_t block = ahead >= 0 ? m_blocks[ahead] : RA_NOBLOCK;
    if (block >= m_blockcnt) continue;  // none ahead: the signal keeps its colour
    if (occupied[block]) {
      if (RA_TEST(a, RA_GREEN)) {
        a = (a & ~RA_GREEN) | RA_SIGNALCHANGED;
      } else {
        a &= ~RA_SIGNALCHANGED;
      }
    } else if (RA_TEST(a, RA_GREEN)) {
      a &= ~RA_SIGNALCHANGED;
    } else {
      a |= RA_GREEN | RA_SIGNALCHANGED;
    }
    m_attrib[i] = a;
    signals++;
  }
  return signals;
}

void Rails::Update() {
  if (m_blocksdirty) {
    ComputeBlocks();
    m_blocksdirty = 0;
  }
  UpdateSignals();
}
