/*
 * Keeps, for each mineral kind, a byte map over the globe's tiles, the count of its set bytes and
 * a packed array with one transform per deposit. Generate fills the map from noise and
 * RemoveDeposit clears single bytes; both then rebuild the transforms, which follow ascending tile
 * order. Map sizes, terrain and frames come from the globe, so it must be filled before deposits
 * are generated or loaded.
 */
#include "planet/minerals.h"

#include "engine/log.h"
#include "engine/noise.h"
#include "planet/globe.h"
#include "planet/patches.h"
#include "planet/record.h"
#include "planet/rocks.h"

Minerals::Minerals(WorldParts* parts) : world(parts) {}

Minerals::~Minerals() { Clear(); }

void Minerals::Clear() {
  for (int k = 0; k < NUMMINERALS; k++) {
    delete[] m_deposits[k];
    delete[] m_trfs[k];
    m_deposits[k] = nullptr;
    m_trfs[k] = nullptr;
    m_counts[k] = 0;
  }
}

static bool MineralKindValid(int32_t kind) {
  return ASSERT(kind >= 0 && kind < NUMMINERALS, "mineral kind %d", kind);
}

// Each kind has its own shifted noise field; world generation lowers the threshold until it
// has enough deposits.
int32_t Minerals::Generate(int32_t kind, int32_t seed, float threshold) {
  if (!MineralKindValid(kind)) return 0;
  const Globe& globe = *world->globe;
  // The kind's old data goes first, so another call with a lower threshold replaces the deposits
  // instead of adding to them.
  delete[] m_deposits[kind];
  delete[] m_trfs[kind];
  m_trfs[kind] = nullptr;
  m_counts[kind] = 0;
  // The trailing parentheses zero the map, so water tiles, skipped below, read as no deposit.
  m_deposits[kind] = new uint8_t[globe.m_sz]();
  float s = (float)seed, k = (float)kind;
  for (int t = 0; t < globe.m_sz; t++) {
    const TileNode& node = globe.m_nodes[t];
    if (!TerrainIsLand(node.terrain)) continue;
    // The offsets depend on kind and seed. With seed 0, kind 0 samples at the tile position plus
    // (9.34, 7.4, -8.22), kind 1 at plus (11.0502, 6.5557, -6.9844).
    float n = NoiseOctaves3(1.7102f * k + (9.34f - s) + node.pos.x,
                            7.4f - s - 0.8443f * k + node.pos.y,
                            1.2356f * k + (s - 8.22f) + node.pos.z);
    if (n > threshold) {
      m_deposits[kind][t] = 1;
      m_counts[kind]++;
    }
  }
  UpdateTransforms(kind);
  return m_counts[kind];
}

// Returns exactly 0 or 1, so callers can add the results up. A kind out of range or without a map
// is simply 0, while a tile out of range also trips the assertion.
int32_t Minerals::HasDeposit(int32_t tile, int32_t kind) const {
  if (kind < 0 || kind >= NUMMINERALS || !m_deposits[kind]) return 0;
  if (!ASSERT(tile >= 0 && tile < world->globe->m_sz)) return 0;
  return m_deposits[kind][tile] ? 1 : 0;
}

// The tile's deposit bit stays: nothing reads it after generation.
bool Minerals::RemoveDeposit(int32_t tile, int32_t kind) {
  // This also covers bad arguments, a missing map and a second removal, so m_counts drops once per
  // deposit.
  if (!HasDeposit(tile, kind)) return false;
  m_deposits[kind][tile] = 0;
  m_counts[kind]--;
  UpdateTransforms(kind);
  return true;
}

// Rebuilds the whole array from the map, so m_counts must already be up to date and a pointer
// taken from m_trfs[kind] earlier is no longer valid. With no deposits left the array stays null.
void Minerals::UpdateTransforms(int32_t kind) {
  if (!MineralKindValid(kind)) return;
  const Globe& globe = *world->globe;
  delete[] m_trfs[kind];
  m_trfs[kind] = nullptr;
  int32_t cnt = m_counts[kind];
  if (cnt <= 0 || !m_deposits[kind]) return;
  float s = 0.5f * globe.m_hexw;
  Matrix44 scale = Matrix44::MakeScale({s, s, s});
  m_trfs[kind] = new Matrix44[cnt];
  int32_t numtrfs = 0;
  // Stopping at cnt keeps the writes inside the array even if the map held more deposits than were
  // counted.
  for (int t = 0; t < globe.m_sz && numtrfs < cnt; t++) {
    if (m_deposits[kind][t]) m_trfs[kind][numtrfs++] = globe.m_trfs[t] * scale;
  }
  ASSERT(numtrfs == cnt);
}

namespace {
bool DepositIsMember(const void* ctx, int32_t tile) { return ((const uint8_t*)ctx)[tile] != 0; }
}  // namespace

int32_t Minerals::FindPatches(int32_t kind, uint8_t* map, int32_t* sizes, int32_t max) const {
  const uint8_t* deposits = kind >= 0 && kind < NUMMINERALS ? m_deposits[kind] : nullptr;
  // Without a map the search gets PatchNoMember and a count of 0, so DepositIsMember is not handed
  // a null pointer.
  int32_t n = PatchSearch(*world->globe, deposits ? DepositIsMember : PatchNoMember, deposits,
                          map, sizes, max, deposits ? m_counts[kind] : 0);
  LOGI("This globe has %d patches of mineral type %d", n, kind);
  return n;
}

// The first deposit on water or transform that is no deposit on the grid, formatted into
// text, or null. Deposits are laid on land only, and the terrain never changes.
static const char* MineralsMapsFault(const Minerals& m, FixedString* text) {
  const Globe& g = *m.world->globe;
  for (int k = 0; k < NUMMINERALS; k++) {
    for (int t = 0; t < g.m_sz && m.m_deposits[k]; t++) {
      if (m.m_deposits[k][t] && !TerrainIsLand(g.m_nodes[t].terrain)) {
        return text->Format("m_deposits[%d][%d] lies on water", k, t);
      }
    }
    for (int i = 0; i < m.m_counts[k]; i++) {
      if (!CoverFrameIsSound(m.m_trfs[k][i], g.m_hexw, 0.5f, 0.0f)) {
        return text->Format("m_trfs[%d][%d] is no deposit on the grid", k, i);
      }
    }
  }
  return nullptr;
}

// A kind whose count is 0 stores no map and has none after loading.
size_t Minerals::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "minerals");
  if (!writing) Clear();
  // The record holds no tile count of its own; with a different m_sz the map would be read at the
  // wrong length and what follows it from the wrong place.
  int32_t sz = world->globe->m_sz;
  io.Raw(m_counts, sizeof m_counts, "written == NUMMINERALS*sizeof(m_counts[0])");
  // Counts read from the file are checked here, before they size the allocations below.
  for (int k = 0; k < NUMMINERALS; k++) {
    io.Check(m_counts[k] >= 0 && m_counts[k] < MAXDEPOSITS, "m_counts is outside 0..1023");
    if (m_counts[k] > 0) io.Check(sz > 0, "deposits on a globe without tiles");
  }
  for (int k = 0; k < NUMMINERALS && !io.failed; k++) {
    int32_t cnt = m_counts[k];
    if (cnt <= 0) continue;
    if (writing) ASSERT(sz > 0);
    if (!writing && io.Expect((size_t)sz + sizeof(Matrix44) * (size_t)cnt)) {
      m_deposits[k] = new uint8_t[sz];
      m_trfs[k] = new Matrix44[cnt];
    }
    io.Raw(m_deposits[k], (size_t)sz, "written == sz*sizeof(m_deposits[tp][0])");
    int32_t found = 0;
    for (int t = 0; t < sz && !writing && !io.failed; t++) {
      // Bytes above 1 would spoil the sum: a single byte of 2 would pass for two deposits.
      io.Check(m_deposits[k][t] <= 1, "m_deposits has a byte other than 0 or 1");
      found += m_deposits[k][t];
    }
    // The map and the count must agree because m_trfs holds cnt frames, one for each set byte.
    if (!writing) io.Check(found == cnt, "m_counts do not match m_deposits");
    io.Raw(m_trfs[k], sizeof(Matrix44) * (size_t)cnt, "written == cnt*sizeof(m_trfs[tp][0])");
  }
  RecordTableSound(io, [this](FixedString* text) { return MineralsMapsFault(*this, text); });
  // One bad kind discards them all, including those already read.
  if (!writing && io.failed) {
    Clear();
    return 0;
  }
  LOGI("Serialized %zu bytes for %d minerals(%d/%d/%d/%d) %s disk.", io.bytes,
       m_counts[0] + m_counts[1] + m_counts[2] + m_counts[3], m_counts[0], m_counts[1],
       m_counts[2], m_counts[3], writing ? "to" : "from");
  return io.bytes;
}
