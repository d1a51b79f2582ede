// The Trains record of the saved game: the count, then each field for all trains in turn.
// A read trusts nothing: the count is checked before any array is touched, and every piece,
// route index, path entry, goal tile and name is checked against the World already read.
#include <climits>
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

// What a saved train may hold beyond its tables: speeds within five times the cruise speed
// (2.2 progress units per second), delays of a stop, a plan's cool-off or the depot within a
// minute (a count-down may overshoot 0 by one tick), a progress that a tick may carry a
// little past 0 and 1, and cargo small enough that the panel's sum of a train's 144 entries
// stays an i32.
static constexpr float c_trainSpeedMost = 11.0f;
static constexpr float c_trainDelayLeast = -1.0f, c_trainDelayMost = 60.0f;
static constexpr float c_trainProgressLeast = -1.0f, c_trainProgressMost = 2.0f;
static constexpr int32_t c_trainCargoMost = INT32_MAX / (MAXROUTELEN * MAXROUTELEN);
static constexpr uint32_t c_trainAttribBits = TA_BLOCKED | TA_PARKED | TA_HASLOADED | TA_PLANFAILED;

static bool FloatWithin(float v, float lo, float hi) { return v >= lo && v <= hi; }

// The first fault of train nr's piece fields, or null. The piece ahead is always laid: no
// track a train stands on or heads into can be removed. The piece behind may be gone once
// the train has reached the middle of the one ahead (progress 1, e.g. held at a signal), and
// its slot may then hold a new piece; until then it is laid and leads into the one ahead.
static const char* TrainPiecesFault(const Trains& t, int32_t nr, FixedString* text) {
  const Rails& rails = t.world->m_rails;
  const int32_t src = t.m_src[nr], dst = t.m_dst[nr];
  if (!rails.IsPiece(dst)) return text->Format("m_dst of train %d is not a laid piece", nr);
  if (src < 0 || src >= MAXRAILS) {
    return text->Format("m_src of train %d is outside 0..%d", nr, MAXRAILS - 1);
  }
  if (t.m_progress[nr] >= 1.0f) return nullptr;
  if (!rails.IsPiece(src)) return text->Format("m_src of train %d is not a laid piece", nr);
  if (rails.m_frtile[dst] != rails.m_mdtile[src] || rails.m_mdtile[dst] != rails.m_totile[src]) {
    return text->Format("m_dst of train %d does not follow its m_src", nr);
  }
  return nullptr;
}

// The first fault of train nr's route and cargo, or null. Slots past the route's end keep
// what a removed stop left there, so every slot is checked alike.
static const char* TrainRouteFault(const Trains& t, int32_t nr, FixedString* text) {
  if (t.m_routelen[nr] < 0 || t.m_routelen[nr] > MAXROUTELEN) {
    return text->Format("m_routelen of train %d is outside 0..%d", nr, MAXROUTELEN);
  }
  // The index may lawfully point past a route that lost its last stop.
  if (t.m_routeidx[nr] < 0 || t.m_routeidx[nr] >= MAXROUTELEN) {
    return text->Format("m_routeidx of train %d is outside 0..%d", nr, MAXROUTELEN - 1);
  }
  for (int32_t i = 0; i < MAXROUTELEN; i++) {
    const TrainRouteSlot& slot = t.m_routes[nr][i];
    if (slot.type > 1) {
      return text->Format("m_routes[%d] of train %d has a type other than 0 and 1", i, nr);
    }
    // Routes may name a station above the table's count (removing the top station lowers
    // it), so the bound is the table's capacity; every use looks the number up again.
    if (slot.station < -1 || slot.station >= MAXSTATIONS) {
      return text->Format("m_routes[%d] of train %d names station %d", i, nr, slot.station);
    }
    const double visit = t.m_routelastvisit[nr][i];
    if (!(visit >= 0.0 && visit <= WORLD_AGE_MOST)) {
      return text->Format("m_routelastvisit[%d] of train %d is not a world age", i, nr);
    }
    for (int32_t j = 0; j < MAXROUTELEN; j++) {
      if (t.m_cargo[nr][i][j] < 0 || t.m_cargo[nr][i][j] > c_trainCargoMost) {
        return text->Format("m_cargo[%d][%d] of train %d is outside 0..%d", i, j, nr,
                            c_trainCargoMost);
      }
    }
  }
  return nullptr;
}

// The first fault of train nr's plan, or null: path entries are piece slots (a piece on the
// path may have been removed since the plan), the goal a tile or -1.
static const char* TrainPathFault(const Trains& t, int32_t nr, FixedString* text) {
  const int32_t len = t.m_pathlen[nr];
  if (len < -1 || len > MAXPATHLEN) {
    return text->Format("m_pathlen of train %d is outside -1..%d", nr, MAXPATHLEN);
  }
  for (int32_t i = 0; i < len; i++) {
    if (t.m_path[nr][i] < 0 || t.m_path[nr][i] >= MAXRAILS) {
      return text->Format("m_path[%d] of train %d is outside 0..%d", i, nr, MAXRAILS - 1);
    }
  }
  const PathGoal& goal = t.m_pathgoal[nr];
  if (goal.tile < -1 || goal.tile >= t.world->m_globe.m_sz) {
    return text->Format("m_pathgoal of train %d is not a tile of the globe", nr);
  }
  if (goal.mask != 0) return text->Format("m_pathgoal of train %d has a mask", nr);
  if ((t.m_pathRequested[nr] & ~1) != 0) {
    return text->Format("m_pathRequested of train %d is not 0 or 1", nr);
  }
  if ((t.m_pathFormulated[nr] & ~1) != 0) {
    return text->Format("m_pathFormulated of train %d is not 0 or 1", nr);
  }
  if (!FloatWithin(t.m_coolOffPeriod[nr], c_trainDelayLeast, c_trainDelayMost)) {
    return text->Format("m_coolOffPeriod of train %d is not a delay of up to 60 s", nr);
  }
  return nullptr;
}

// The first fault of train nr's state and motion, or null.
static const char* TrainStateFault(const Trains& t, int32_t nr, FixedString* text) {
  if (!FixedStringIsSound(t.m_name[nr])) {
    return text->Format("m_name of train %d is not terminated", nr);
  }
  if ((t.m_attrib[nr] & ~c_trainAttribBits) != 0) {
    return text->Format("m_attrib of train %d has bits no train carries", nr);
  }
  if (t.m_stage[nr] < 0 || t.m_stage[nr] >= TS_COUNT) {
    return text->Format("m_stage of train %d is outside 0..%d", nr, TS_COUNT - 1);
  }
  if (!FloatWithin(t.m_progress[nr], c_trainProgressLeast, c_trainProgressMost)) {
    return text->Format("m_progress of train %d is outside -1..2", nr);
  }
  if (!FloatWithin(t.m_speed[nr], -c_trainSpeedMost, c_trainSpeedMost)) {
    return text->Format("m_speed of train %d is outside -11..11", nr);
  }
  if (!FloatWithin(t.m_tgtspeed[nr], -c_trainSpeedMost, c_trainSpeedMost)) {
    return text->Format("m_tgtspeed of train %d is outside -11..11", nr);
  }
  const float delays[] = {t.m_loaddelay[nr], t.m_unloaddelay[nr], t.m_maintdelay[nr]};
  const char* const delayNames[] = {"m_loaddelay", "m_unloaddelay", "m_maintdelay"};
  for (int k = 0; k < 3; k++) {
    if (!FloatWithin(delays[k], c_trainDelayLeast, c_trainDelayMost)) {
      return text->Format("%s of train %d is not a delay of up to 60 s", delayNames[k], nr);
    }
  }
  return nullptr;
}

// The first fault of a record read in place, or null: every field of every train, against
// the track, the globe and the tables already read.
static const char* TrainsRecordFault(const Trains& t, FixedString* text) {
  for (int32_t nr = 0; nr < t.m_cnt; nr++) {
    const char* fault = TrainStateFault(t, nr, text);
    if (!fault) fault = TrainPiecesFault(t, nr, text);
    if (!fault) fault = TrainRouteFault(t, nr, text);
    if (!fault) fault = TrainPathFault(t, nr, text);
    if (fault) return fault;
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
