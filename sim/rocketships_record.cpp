// The Rocketships record of the saved game: the count, each field for all ships in turn, then
// the trail ring. The record follows both Worlds, so the check against them runs once the
// whole solar system is read.
#include <cmath>

#include "engine/log.h"
#include "planet/record.h"
#include "sim/rocketships.h"
#include "sim/wld.h"

static_assert(sizeof(Vec3) == 12 && sizeof(Matrix44) == 64 && sizeof(FixedString) == 256);
static_assert(ROCKETSHIPS_RECORD_BYTES_PER_SHIP ==
              sizeof(Matrix44) + 7 * sizeof(float) + 7 * sizeof(int32_t) + 3 * sizeof(Vec3) +
                  sizeof(FixedString));

static void RocketshipsEmpty(Rocketships& r) {
  r.m_cnt = 0;
  r.m_trajectories.Clear();
}

size_t Rocketships::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "rocketships");
  int32_t cnt = m_cnt;
  io.Value(cnt, "written == sizeof(m_cnt)");
  // A rocket flies between two worlds: none in a solar system without a moon.
  const int32_t most = GetWorld(WORLD_MOON) ? MAXROCKETS : 0;
  io.Check(most > 0 || cnt == 0, "rocketships in a solar system without a moon");
  if (!RecordTableCount(io, cnt, most, ROCKETSHIPS_RECORD_BYTES_PER_SHIP, "rocketship")) {
    RocketshipsEmpty(*this);
    return 0;
  }
  m_cnt = cnt;
  if (cnt > 0) {
    const size_t n = (size_t)cnt;
    RECORD_TABLE_ARRAY(io, m_trfs, n);
    RECORD_TABLE_ARRAY(io, m_altport_fr, n);
    RECORD_TABLE_ARRAY(io, m_altport_to, n);
    RECORD_TABLE_ARRAY(io, m_ospeed, n);
    RECORD_TABLE_ARRAY(io, m_vspeed, n);
    RECORD_TABLE_ARRAY(io, m_wld_fr, n);
    RECORD_TABLE_ARRAY(io, m_wld_to, n);
    RECORD_TABLE_ARRAY(io, m_loc_fr, n);
    RECORD_TABLE_ARRAY(io, m_loc_to, n);
    RECORD_TABLE_ARRAY(io, m_lat_fr, n);
    RECORD_TABLE_ARRAY(io, m_lat_to, n);
    RECORD_TABLE_ARRAY(io, m_inject, n);
    RECORD_TABLE_ARRAY(io, m_eject, n);
    RECORD_TABLE_ARRAY(io, m_stage, n);
    RECORD_TABLE_ARRAY(io, m_stagetime, n);
    RECORD_TABLE_ARRAY(io, m_payload, n);
    RECORD_TABLE_ARRAY(io, m_name, n);
    RECORD_TABLE_ARRAY(io, m_ticks, n);
    RECORD_TABLE_ARRAY(io, m_ping, n);
  }
  if (io.failed) {
    // A refused read leaves no fleet; a failed write leaves the fleet and writes nothing more.
    if (io.reading()) RocketshipsEmpty(*this);
    return 0;
  }
  const size_t ring = m_trajectories.Serialize(file, writing);
  if (io.reading()) {
    if (ring == 0) {
      RocketshipsEmpty(*this);
      return 0;
    }
    for (float& burn : m_burn) burn = 0.0f;  // silent until the next stage that burns
  }
  const size_t bytes = io.bytes + ring;
  LOGI("Serialized %zu bytes for %d rocketships %s disk.", bytes, m_cnt, writing ? "to" : "from");
  return bytes;
}

static bool AllFinite(const float* v, size_t n) {
  for (size_t i = 0; i < n; i++) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

static bool ShipNumbersFinite(const Rocketships& r, int32_t s) {
  const float scalars[] = {r.m_altport_fr[s], r.m_altport_to[s], r.m_ospeed[s], r.m_vspeed[s],
                           r.m_lat_fr[s],     r.m_lat_to[s],     r.m_stagetime[s]};
  return AllFinite(r.m_trfs[s].m, 16) && AllFinite(scalars, 7) && AllFinite(&r.m_inject[s].x, 3) &&
         AllFinite(&r.m_eject[s].x, 3) && AllFinite(&r.m_ping[s].x, 3);
}

static bool TrailFinite(const Trajectories& t) {
  for (int32_t i = t.m_head; i != t.m_tail; i = (i + 1) % MAXTRAJECT) {
    if (!std::isfinite(t.m_age[i]) || !AllFinite(&t.m_pos[i].from.x, 6)) return false;
  }
  return true;
}

static bool IsTileOf(const World* w, int32_t tile) { return w && w->IsTile(tile); }

// The first fault of one ship against the worlds read, or null.
static const char* ShipFault(const Rocketships& r, int32_t s) {
  if (r.m_stage[s] < 0 || r.m_stage[s] >= RS_COUNT) return "a stage outside 0..9";
  const int32_t fr = r.m_wld_fr[s], to = r.m_wld_to[s];
  if (!((fr == WORLD_PLANET && to == WORLD_MOON) || (fr == WORLD_MOON && to == WORLD_PLANET))) {
    return "world indices other than 0 and 1";
  }
  const World* wfr = r.GetWorld(fr);
  const World* wto = r.GetWorld(to);
  if (!IsTileOf(wfr, r.m_loc_fr[s]) || !(wfr->TileAttrib(r.m_loc_fr[s]) & TA_LAUNCHTOWER)) {
    return "a departure pad that is no launch tower";
  }
  if (r.m_loc_to[s] != -1 && !IsTileOf(wto, r.m_loc_to[s])) return "an arrival pad off its globe";
  // From the climb on, the flight reads the arrival pad in every tick.
  if (r.m_stage[s] >= RS_CLIMB && r.m_loc_to[s] == -1) return "a flight without an arrival pad";
  const int32_t train = r.m_payload[s];
  if (train != -1) {
    const Trains& trains = r.GetWorld(WORLD_PLANET)->m_trains;
    if (train < 0 || train >= trains.m_cnt) return "a payload that is no planet train";
    if (trains.m_stage[train] != TS_ONROCKET) return "a payload train that is not aboard";
    for (int32_t o = 0; o < s; o++) {
      if (r.m_payload[o] == train) return "two ships carrying one train";
    }
  }
  if (!FixedStringIsSound(r.m_name[s])) return "a ship name that is not terminated";
  if (!ShipNumbersFinite(r, s)) return "a number that is not finite";
  return nullptr;
}

bool Rocketships::LoadCheck() const {
  const char* fault = nullptr;
  for (int32_t s = 0; s < m_cnt && !fault; s++) fault = ShipFault(*this, s);
  if (!fault && !TrailFinite(m_trajectories)) fault = "a trail number that is not finite";
  if (fault) LOGE("Refused saved rocketships record: %s.", fault);
  return fault == nullptr;
}
