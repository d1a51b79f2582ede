// The Trains record of the saved game: the count, then each field for all trains in turn.
// A read trusts nothing: the count is checked before any array is touched, and every piece,
// route index, path entry, goal tile and name is checked against the World already read.
#include <cstring>

#include "engine/log.h"
#include "planet/record.h"
#include "sim/trains.h"
#include "sim/wld.h"

static_assert(TRAINS_RECORD_BYTES_PER_TRAIN ==
              sizeof(Trains::m_name[0]) + sizeof(Trains::m_attrib[0]) +
                  sizeof(Trains::m_stage[0]) + sizeof(Trains::m_src[0]) + sizeof(Trains::m_dst[0]) +
                  sizeof(Trains::m_progress[0]) + sizeof(Trains::m_speed[0]) +
                  sizeof(Trains::m_tgtspeed[0]) + sizeof(Trains::m_routelen[0]) +
                  sizeof(Trains::m_routes[0]) + sizeof(Trains::m_cargo[0]) +
                  sizeof(Trains::m_routeidx[0]) + sizeof(Trains::m_routelastvisit[0]) +
                  sizeof(Trains::m_loaddelay[0]) + sizeof(Trains::m_unloaddelay[0]) +
                  sizeof(Trains::m_maintdelay[0]) + sizeof(Trains::m_pathlen[0]) +
                  sizeof(Trains::m_path[0]) + sizeof(Trains::m_pathgoal[0]) +
                  sizeof(Trains::m_pathRequested[0]) + sizeof(Trains::m_pathFormulated[0]) +
                  sizeof(Trains::m_pathCosts[0]) + sizeof(Trains::m_coolOffPeriod[0]));

// The first fault of a record read in place, or null.
static const char* TrainsRecordFault(const Trains& t, FixedString* text) {
  const Rails& rails = t.world->m_rails;
  const int32_t tiles = t.world->m_globe.m_sz;
  for (int32_t nr = 0; nr < t.m_cnt; nr++) {
    if (!FixedStringIsSound(t.m_name[nr])) return "a train name is not terminated";
    if (!rails.IsPiece(t.m_src[nr]) || !rails.IsPiece(t.m_dst[nr])) {
      return "a train stands on a piece that is not laid";
    }
    if (t.m_routelen[nr] < 0 || t.m_routelen[nr] > MAXROUTELEN) {
      return RecordBoundFault(text, "a route length", 0, MAXROUTELEN);
    }
    // The index may lawfully point past a route that lost its last stop.
    if (t.m_routeidx[nr] < 0 || t.m_routeidx[nr] >= MAXROUTELEN) {
      return RecordBoundFault(text, "a route index", 0, MAXROUTELEN - 1);
    }
    int32_t len = t.m_pathlen[nr];
    if (len < -1 || len > MAXPATHLEN) return RecordBoundFault(text, "a path length", -1, MAXPATHLEN);
    for (int32_t i = 0; i < len; i++) {
      if (t.m_path[nr][i] < 0 || t.m_path[nr][i] >= rails.m_cnt) {
        return "a path piece is not in the table";
      }
    }
    int32_t goal = t.m_pathgoal[nr].tile;
    if (goal < -1 || goal >= tiles) return "a goal tile is not on the globe";
  }
  return nullptr;
}

size_t Trains::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "trains");
  int32_t cnt = m_cnt;
  io.Value(cnt, "written == sizeof(m_cnt)");
  if (RecordTableCount(io, cnt, MAXTRAINS, TRAINS_RECORD_BYTES_PER_TRAIN, "train")) {
    m_cnt = cnt;
    const size_t n = (size_t)cnt;
    RECORD_TABLE_ARRAY(io, m_name, n);
    RECORD_TABLE_ARRAY(io, m_attrib, n);
    RECORD_TABLE_ARRAY(io, m_stage, n);
    RECORD_TABLE_ARRAY(io, m_src, n);
    RECORD_TABLE_ARRAY(io, m_dst, n);
    RECORD_TABLE_ARRAY(io, m_progress, n);
    RECORD_TABLE_ARRAY(io, m_speed, n);
    RECORD_TABLE_ARRAY(io, m_tgtspeed, n);
    RECORD_TABLE_ARRAY(io, m_routelen, n);
    RECORD_TABLE_ARRAY(io, m_routes, n);
    RECORD_TABLE_ARRAY(io, m_cargo, n);
    RECORD_TABLE_ARRAY(io, m_routeidx, n);
    RECORD_TABLE_ARRAY(io, m_routelastvisit, n);
    RECORD_TABLE_ARRAY(io, m_loaddelay, n);
    RECORD_TABLE_ARRAY(io, m_unloaddelay, n);
    RECORD_TABLE_ARRAY(io, m_maintdelay, n);
    RECORD_TABLE_ARRAY(io, m_pathlen, n);
    RECORD_TABLE_ARRAY(io, m_path, n);
    RECORD_TABLE_ARRAY(io, m_pathgoal, n);
    RECORD_TABLE_ARRAY(io, m_pathRequested, n);
    RECORD_TABLE_ARRAY(io, m_pathFormulated, n);
    RECORD_TABLE_ARRAY(io, m_pathCosts, n);
    RECORD_TABLE_ARRAY(io, m_coolOffPeriod, n);
  }
  if (!RecordTableSound(io, [this](FixedString* text) { return TrainsRecordFault(*this, text); })) {
    // Nothing half-read may drive: the World refuses the whole save.
    Reset();
    return 0;
  }
  LOGI("Serialized %zu bytes for trains %s disk.", io.bytes, writing ? "to" : "from");
  return io.bytes;
}

bool Trains::RoutesCheck(int32_t stations) const {
  for (int32_t nr = 0; nr < m_cnt; nr++) {
    for (const TrainRouteSlot& s : m_routes[nr]) {
      if (s.station < -1 || s.station >= stations) {
        LOGE("Refused saved trains: %s names station %d of %d.", m_name[nr].text, s.station,
             stations);
        return false;
      }
    }
  }
  return true;
}
