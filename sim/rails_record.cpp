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

// A record read from a file is used only when it describes a table AddPiece could have built.
static const char* RailsRecordFault(const Rails& r, const Globe* g) {
  if (r.m_lastcreated < -1 || r.m_lastcreated >= r.m_cnt) return "last created piece out of range";
  if (r.m_lastremoved < -1 || r.m_lastremoved >= r.m_cnt) return "last removed piece out of range";
  int32_t sz = g ? g->m_sz : 0;
  for (int32_t i = 0; i < r.m_cnt; i++) {
    int32_t fr = r.m_frtile[i], md = r.m_mdtile[i], to = r.m_totile[i];
    for (int k = 0; k < 3; k++) {
      if (r.m_follow[i][k] < -1 || r.m_follow[i][k] >= r.m_cnt) return "follow link out of range";
    }
    if (i == r.m_cnt - 1 && RA_TEST(r.m_attrib[i], RA_DELETED)) return "highest slot is free";
    if (fr == -1 && md == -1 && to == -1) {
      if (!RA_TEST(r.m_attrib[i], RA_DELETED)) return "free slot not marked deleted";
      continue;
    }
    if (RA_TEST(r.m_attrib[i], RA_DELETED)) return "deleted slot keeps its tiles";
    bool inGrid = fr >= 0 && fr < sz && md >= 0 && md < sz && to >= 0 && to < sz;
    if (!inGrid || fr == md || fr == to || md == to) return "piece tiles outside the grid";
    if (g->FindEdge(md, fr) < 0 || g->FindEdge(md, to) < 0) return "piece tiles not neighbours";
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
  if (!RecordTableSound(io, [this](FixedString*) {
        return RailsRecordFault(*this, world ? world->globe : nullptr);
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
