// The Rocketships record of the saved game: the count, each field for all ships in turn, then
// the trail ring. The record follows both Worlds, so the check against them runs once the
// whole solar system is read.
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

static bool PointSound(Vec3 p) { return Vec3IsFinite(p) && p.Length() <= ROCKET_REACH; }
static bool ScalarSound(float v) { return v >= -ROCKET_REACH && v <= ROCKET_REACH; }

// The first fault of ship s's numbers, or null: its frame rigid at scale 1 near the worlds,
// finite points, speeds and heights within reach, and a stage time from 0 up.
static const char* ShipNumbersFault(const Rocketships& r, int32_t s) {
  if (!FrameIsRigid(r.m_trfs[s], 1.0f) || !PointSound(r.m_trfs[s].GetTranslation())) {
    return "m_trfs of a ship is not a rigid frame of scale 1 within 200 of the centre";
  }
  const struct {
    Vec3 v;
    const char* fault;
  } points[] = {{r.m_inject[s], "m_inject of a ship is not a point within 200 of the centre"},
                {r.m_eject[s], "m_eject of a ship is not a point within 200 of the centre"},
                {r.m_ping[s], "m_ping of a ship is not a point within 200 of the centre"}};
  for (const auto& p : points) {
    if (!PointSound(p.v)) return p.fault;
  }
  const struct {
    float v;
    const char* fault;
  } scalars[] = {{r.m_altport_fr[s], "m_altport_fr of a ship is not a finite height within 200"},
                 {r.m_altport_to[s], "m_altport_to of a ship is not a finite height within 200"},
                 {r.m_ospeed[s], "m_ospeed of a ship is not a finite speed within 200"},
                 {r.m_vspeed[s], "m_vspeed of a ship is not a finite speed within 200"},
                 {r.m_lat_fr[s], "m_lat_fr of a ship is not a finite latitude within 200"},
                 {r.m_lat_to[s], "m_lat_to of a ship is not a finite latitude within 200"}};
  for (const auto& v : scalars) {
    if (!ScalarSound(v.v)) return v.fault;
  }
  if (!(r.m_stagetime[s] >= 0.0f && r.m_stagetime[s] <= (float)WORLD_AGE_MOST)) {
    return "m_stagetime of a ship is not a finite time from 0 up";
  }
  return nullptr;
}

static bool IsTileOf(const World* w, int32_t tile) { return w && w->IsTile(tile); }

// The first fault of one ship against the worlds read, or null.
static const char* ShipFault(const Rocketships& r, int32_t s) {
  if (r.m_stage[s] < 0 || r.m_stage[s] >= RS_COUNT) {
    return "m_stage of a ship is a stage outside 0..9";
  }
  const int32_t fr = r.m_wld_fr[s], to = r.m_wld_to[s];
  if (!((fr == WORLD_PLANET && to == WORLD_MOON) || (fr == WORLD_MOON && to == WORLD_PLANET))) {
    return "m_wld_fr and m_wld_to of a ship are world indices other than 0 and 1";
  }
  const World* wfr = r.GetWorld(fr);
  const World* wto = r.GetWorld(to);
  if (!IsTileOf(wfr, r.m_loc_fr[s]) || !(wfr->TileAttrib(r.m_loc_fr[s]) & TA_LAUNCHTOWER)) {
    return "m_loc_fr of a ship is a departure pad that is no launch tower";
  }
  if (r.m_loc_to[s] != -1 && !IsTileOf(wto, r.m_loc_to[s])) {
    return "m_loc_to of a ship is an arrival pad off its globe";
  }
  // From the climb on, the flight reads the arrival pad in every tick, and the ends swap at
  // the landing: it is the launch tower the climb found.
  if (r.m_stage[s] >= RS_CLIMB &&
      (r.m_loc_to[s] == -1 || !(wto->TileAttrib(r.m_loc_to[s]) & TA_LAUNCHTOWER))) {
    return "m_loc_to of a ship in flight is no launch tower";
  }
  const int32_t train = r.m_payload[s];
  if (train != -1) {
    const Trains& trains = r.GetWorld(WORLD_PLANET)->m_trains;
    if (train < 0 || train >= trains.m_cnt) {
      return "m_payload of a ship is a payload that is no planet train";
    }
    if (trains.m_stage[train] != TS_ONROCKET) {
      return "m_payload of a ship is a payload train that is not aboard";
    }
    for (int32_t o = 0; o < s; o++) {
      if (r.m_payload[o] == train) return "m_payload of two ships is one train";
    }
  }
  if (!FixedStringIsSound(r.m_name[s])) return "m_name of a ship is not terminated";
  return ShipNumbersFault(r, s);
}

bool Rocketships::LoadCheck() const {
  const char* fault = nullptr;
  for (int32_t s = 0; s < m_cnt && !fault; s++) fault = ShipFault(*this, s);
  FixedString text;
  if (!fault) fault = m_trajectories.RecordFault(&text);
  if (fault) LOGE("Refused saved rocketships record: %s.", fault);
  return fault == nullptr;
}
