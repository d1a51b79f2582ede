// The Trains record of the saved game: the count, then each field for all trains in turn.
// A read trusts nothing: the count is checked before any array is touched, and every piece,
// route index, path entry, goal tile and name is checked against the World already read.
#include <cstring>

#include "engine/log.h"
#include "planet/record.h"
#include "sim/trains.h"
#include "sim/wld.h"

// The first fault of a record read in place, or null.
static const char* TrainsRecordFault(const Trains& t) {
  const Rails& rails = t.world->m_rails;
  const int32_t tiles = t.world->m_globe.m_sz;
  for (int32_t nr = 0; nr < t.m_cnt; nr++) {
    if (!FixedStringIsSound(t.m_name[nr])) return "a train name is not terminated";
    if (!rails.IsPiece(t.m_src[nr]) || !rails.IsPiece(t.m_dst[nr])) {
      return "a train stands on a piece that is not laid";
    }
    if (t.m_routelen[nr] < 0 || t.m_routelen[nr] > MAXROUTELEN) return "route length outside 0..12";
    // The index may lawfully point past a route that lost its last stop.
    if (t.m_routeidx[nr] < 0 || t.m_routeidx[nr] >= MAXROUTELEN) return "route index outside 0..11";
    int32_t len = t.m_pathlen[nr];
    if (len < -1 || len > MAXPATHLEN) return "path length outside -1..460";
    for (int32_t i = 0; i < len; i++) {
      if (t.m_path[nr][i] < 0 || t.m_path[nr][i] >= rails.m_cnt) return "a path piece is not in the table";
    }
    int32_t goal = t.m_pathgoal[nr].tile;
    if (goal < -1 || goal >= tiles) return "a goal tile is not on the globe";
  }
  return nullptr;
}

size_t Trains::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "trains");
  io.Value(m_cnt, "written == sizeof(m_cnt)");
  if (io.reading() &&
      (!io.Check(m_cnt >= 0 && m_cnt <= MAXTRAINS, "train count outside 0..40") ||
       !io.Expect((size_t)m_cnt * TRAINS_RECORD_BYTES_PER_TRAIN))) {
    m_cnt = 0;
  }
  const size_t n = (size_t)m_cnt;
  if (!io.failed && n > 0) {
    io.Raw(m_name, n * sizeof m_name[0], "written == m_cnt*sizeof(m_name[0])");
    io.Raw(m_attrib, n * sizeof m_attrib[0], "written == m_cnt*sizeof(m_attrib[0])");
    io.Raw(m_stage, n * sizeof m_stage[0], "written == m_cnt*sizeof(m_stage[0])");
    io.Raw(m_src, n * sizeof m_src[0], "written == m_cnt*sizeof(m_src[0])");
    io.Raw(m_dst, n * sizeof m_dst[0], "written == m_cnt*sizeof(m_dst[0])");
    io.Raw(m_progress, n * sizeof m_progress[0], "written == m_cnt*sizeof(m_progress[0])");
    io.Raw(m_speed, n * sizeof m_speed[0], "written == m_cnt*sizeof(m_speed[0])");
    io.Raw(m_tgtspeed, n * sizeof m_tgtspeed[0], "written == m_cnt*sizeof(m_tgtspeed[0])");
    io.Raw(m_routelen, n * sizeof m_routelen[0], "written == m_cnt*sizeof(m_routelen[0])");
    io.Raw(m_routes, n * sizeof m_routes[0], "written == m_cnt*sizeof(m_routes[0])");
    io.Raw(m_cargo, n * sizeof m_cargo[0], "written == m_cnt*sizeof(m_cargo[0])");
    io.Raw(m_routeidx, n * sizeof m_routeidx[0], "written == m_cnt*sizeof(m_routeidx[0])");
    io.Raw(m_routelastvisit, n * sizeof m_routelastvisit[0],
           "written == m_cnt*sizeof(m_routelastvisit[0])");
    io.Raw(m_loaddelay, n * sizeof m_loaddelay[0], "written == m_cnt*sizeof(m_loaddelay[0])");
    io.Raw(m_unloaddelay, n * sizeof m_unloaddelay[0],
           "written == m_cnt*sizeof(m_unloaddelay[0])");
    io.Raw(m_maintdelay, n * sizeof m_maintdelay[0], "written == m_cnt*sizeof(m_maintdelay[0])");
    io.Raw(m_pathlen, n * sizeof m_pathlen[0], "written == m_cnt*sizeof(m_pathlen[0])");
    io.Raw(m_path, n * sizeof m_path[0], "written == m_cnt*sizeof(m_path[0])");
    io.Raw(m_pathgoal, n * sizeof m_pathgoal[0], "written == m_cnt*sizeof(m_pathgoal[0])");
    io.Raw(m_pathRequested, n * sizeof m_pathRequested[0],
           "written == m_cnt*sizeof(m_pathRequested[0])");
    io.Raw(m_pathFormulated, n * sizeof m_pathFormulated[0],
           "written == m_cnt*sizeof(m_pathFormulated[0])");
    io.Raw(m_pathCosts, n * sizeof m_pathCosts[0], "written == m_cnt*sizeof(m_pathCosts[0])");
    io.Raw(m_coolOffPeriod, n * sizeof m_coolOffPeriod[0],
           "written == m_cnt*sizeof(m_coolOffPeriod[0])");
  }
  if (io.reading()) {
    const char* fault = io.failed ? nullptr : TrainsRecordFault(*this);
    io.Check(fault == nullptr, fault);
    if (io.failed) {
      // Nothing half-read may drive: the World refuses the whole save.
      Reset();
      return 0;
    }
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
