// The Rails record of the saved game: m_cnt, m_lastcreated, m_lastremoved, then the first
// m_cnt entries of m_attrib, m_frtile, m_mdtile, m_totile and m_follow. Blocks, signal
// colours and end frames are derived and not stored. A record read back is used only when
// it describes a table that AddPiece and Remove could have left.
#include "engine/log.h"
#include "planet/globe.h"
#include "planet/record.h"
#include "sim/rails.h"

static_assert(RAILS_RECORD_BYTES_PER_PIECE ==
              sizeof(Rails::m_attrib[0]) + sizeof(Rails::m_frtile[0]) +
                  sizeof(Rails::m_mdtile[0]) + sizeof(Rails::m_totile[0]) +
                  sizeof(Rails::m_follow[0]));

// Every attribute bit a piece may carry.
static constexpr uint32_t c_railAttribBits =
    RA_DELETED | RA_STRAIGHT | RA_LEFTTURN | RA_RIGHTTURN | RA_ONEWAY | RA_FENCED | RA_BRIDGE |
    RA_LOOPING | RA_TOWER | RA_TOWERTWIN | RA_CONFLICT | RA_SIGNAL | RA_GREEN | RA_SIGNALCHANGED;

// The first fault of a laid piece i, or null: three distinct tiles of the grid, fr and to
// beside md, md carrying the rails bit, and follow links -1 or laid pieces that continue it.
static const char* RailsPieceFault(const Rails& r, const Globe* g, int32_t i, FixedString* text) {
  const int32_t sz = g ? g->m_sz : 0;
  const int32_t fr = r.m_frtile[i], md = r.m_mdtile[i], to = r.m_totile[i];
  const bool inGrid = fr >= 0 && fr < sz && md >= 0 && md < sz && to >= 0 && to < sz;
  if (!inGrid || fr == md || fr == to || md == to) {
    return text->Format("the tiles of piece %d are not three tiles of the grid", i);
  }
  if (g->FindEdge(md, fr) < 0 || g->FindEdge(md, to) < 0) {
    return text->Format("m_frtile or m_totile of piece %d is not beside its m_mdtile", i);
  }
  if (!(g->m_nodes[md].attrib & TA_RAILS)) {
    return text->Format("m_mdtile of piece %d is a tile without the rails bit", i);
  }
  for (int k = 0; k < 3; k++) {
    const int32_t f = r.m_follow[i][k];
    if (f == -1) continue;
    if (!r.IsPiece(f) || r.m_frtile[f] != md || r.m_mdtile[f] != to) {
      return text->Format("m_follow[%d] of piece %d is not a piece that continues it", k, i);
    }
  }
  return nullptr;
}

// A record read from a file is used only when it describes a table AddPiece and Remove could
// have left. A freed slot keeps the follow links it had (nothing reads them); the piece last
// removed may lie above the count, which its removal lowered.
static const char* RailsRecordFault(const Rails& r, const Globe* g, FixedString* text) {
  if (r.m_lastcreated < -1 || r.m_lastcreated >= r.m_cnt) {
    return RecordBoundFault(text, "m_lastcreated", -1, r.m_cnt - 1);
  }
  if (r.m_lastremoved < -1 || r.m_lastremoved >= MAXRAILS) {
    return RecordBoundFault(text, "m_lastremoved", -1, MAXRAILS - 1);
  }
  for (int32_t i = 0; i < r.m_cnt; i++) {
    const uint32_t a = r.m_attrib[i];
    if ((a & ~c_railAttribBits) != 0) {
      return text->Format("m_attrib of piece %d has unknown bits", i);
    }
    for (int k = 0; k < 3; k++) {
      if (r.m_follow[i][k] < -1 || r.m_follow[i][k] >= MAXRAILS) {
        return text->Format("m_follow[%d] of piece %d is outside -1..%d", k, i, MAXRAILS - 1);
      }
    }
    if (i == r.m_cnt - 1 && RA_TEST(a, RA_DELETED)) {
      return "m_attrib of the highest slot marks it free";
    }
    if (r.m_frtile[i] == -1 && r.m_mdtile[i] == -1 && r.m_totile[i] == -1) {
      if (!RA_TEST(a, RA_DELETED)) {
        return text->Format("m_attrib of free slot %d lacks the deleted bit", i);
      }
      continue;
    }
    if (RA_TEST(a, RA_DELETED)) {
      return text->Format("m_mdtile of deleted slot %d keeps its tiles", i);
    }
    const char* fault = RailsPieceFault(r, g, i, text);
    if (fault) return fault;
  }
  return nullptr;
}

size_t Rails::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "rails");
  int32_t cnt = m_cnt;
  io.Value(cnt, "written == sizeof(m_cnt)");
  io.Value(m_lastcreated, "written == sizeof(m_lastcreated)");
  io.Value(m_lastremoved, "written == sizeof(m_lastremoved)");
  if (RecordTableCount(io, cnt, MAXRAILS, RAILS_RECORD_BYTES_PER_PIECE, "piece")) {
    m_cnt = cnt;
    const size_t n = (size_t)cnt;
    RECORD_TABLE_ARRAY(io, m_attrib, n);
    RECORD_TABLE_ARRAY(io, m_frtile, n);
    RECORD_TABLE_ARRAY(io, m_mdtile, n);
    RECORD_TABLE_ARRAY(io, m_totile, n);
    RECORD_TABLE_ARRAY(io, m_follow, n);
  }
  if (io.reading()) {
    m_blocksdirty = 1;
    m_changes++;
  }
  if (!RecordTableSound(io, [this](FixedString* text) {
        return RailsRecordFault(*this, world ? world->globe : nullptr, text);
      })) {
    m_cnt = 0;
    m_lastcreated = m_lastremoved = -1;
    SlotsFree(0);
    return 0;
  }
  if (io.reading()) {
    SlotsFree(m_cnt);
    for (int32_t i = 0; i < m_cnt; i++) {
      if (!RA_TEST(m_attrib[i], RA_DELETED)) ComputeEndFrames(i);
    }
  }
  LOGI("Serialized %zu bytes for %d rails %s disk.", io.bytes, m_cnt, writing ? "to" : "from");
  return io.bytes;
}
