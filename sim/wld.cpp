#include "sim/wld.h"

#include <cstring>

#include "engine/log.h"
#include "engine/noise.h"
#include "engine/packet.h"
#include "planet/record.h"

static const char WORLD_MAGIC[4] = {'#', 'V', 'y', 'x'};
static_assert(sizeof WORLD_MAGIC + sizeof(int32_t) + sizeof(FixedString) + sizeof(double) +
                      sizeof(Matrix44) == WORLD_HEADER_BYTES,
              "the saved World header is 336 bytes");

World::World(int32_t index, const char* name, SolarSystem* solarsystem)
    : m_version(WORLD_VERSION),
      m_index(index),
      m_age(0.0),
      m_solarsystem(solarsystem),
      m_globe(&m_parts),
      m_items(&m_parts),
      m_trees(&m_parts),
      m_rocks(&m_parts),
      m_rails(&m_parts),
      m_trains(this),
      m_billows(this),
      m_stations(this),
      m_depots(this),
      m_cities(&m_parts),
      m_minerals(&m_parts),
      m_buildings(&m_parts),
      m_textbubbles(this),
      m_eventqueue(nullptr) {
  m_parts.globe = &m_globe;
  m_parts.items = &m_items;
  m_parts.trees = &m_trees;
  m_parts.rocks = &m_rocks;
  m_parts.minerals = &m_minerals;
  m_parts.buildings = &m_buildings;
  m_parts.cities = &m_cities;
  m_parts.name = m_name.text;
  m_rails.m_links.sendEvent = [](void* owner, const char* text) {
    ((World*)owner)->SendEvent(text);
  };
  m_rails.m_links.eventOwner = this;
  m_name.Assign(name);
  m_trf.MakeIdentity();
  // Rebuilt for every new world so that it can be generated; every World's destruction frees
  // them, so nothing may draw noise between a solar system's end and the next World.
  NoiseInit();
}

World::~World() {
  LOGI("Destroying world '%s'", m_name.text);
  m_name.Clear();
  m_eventqueue = nullptr;
  NoiseExit();
  // The components go in reverse field order as the members are destroyed.
}

void World::Update(int32_t steps, float dt) {
  for (int32_t i = 0; i < steps; i++) {
    m_items.Update(dt);
    m_trains.Update(dt);
    m_billows.Update(dt);
    m_stations.Update();
    m_rails.Update();  // after the trains moved
  }
  // Once per frame, so every step of one frame sees the same age. The product is taken in
  // single precision before it joins the double.
  const float frame = (float)steps * dt;
  m_age += frame;
  m_textbubbles.Update(frame);
}

void World::SendEvent(const char* text) {
  if (!m_eventqueue) {
    LOGE("There is no event queue.");
    return;
  }
  m_eventqueue->Append(text);
}

int32_t World::ClearTile(int32_t tile, bool all) {
  if (!ASSERT(IsTile(tile), "tile %d outside [0,%d)", tile, m_globe.m_sz)) return 0;
  int32_t count = 0;
  if ((TileAttrib(tile) & TA_STATION) && m_stations.RemoveStation(tile)) {
    count++;
    if (!all) return count;
  }
  if ((TileAttrib(tile) & TA_DEPOT) && m_depots.RemoveAt(tile)) {
    count++;
    if (!all) return count;
  }
  if ((TileAttrib(tile) & TA_CITY) && m_cities.RemoveAt(tile)) {
    count++;
    if (!all) return count;
  }
  if (TileAttrib(tile) & TA_RAILS) count += m_rails.RemoveAtTile(tile);
  return count;
}

int32_t World::LoadTopology(const char* path) { return m_globe.LoadTopology(path); }
int32_t World::LoadTopologyFrom(const uint8_t* bytes, size_t size, const char* path) {
  return m_globe.LoadTopologyFrom(bytes, size, path);
}

// The first fault of a header read for world `index`, or null: a sound name, a finite age
// from 0 up, and the placement the solar system gives that world: a rigid frame of its scale
// (the planet 1, the moon one half) near the centre.
static const char* WorldHeaderFault(int32_t index, const FixedString& name, double age,
                                    const Matrix44& trf) {
  if (!(name.length <= FixedString::MAXLEN && name.text[name.length] == 0)) {
    return "m_name is not terminated";
  }
  if (!(age >= 0.0 && age <= WORLD_AGE_MOST)) return "m_age is not a finite age of 0 to 1e12 s";
  const float scale = index == WORLD_MOON ? WORLD_MOON_SCALE : 1.0f;
  if (!FrameIsRigid(trf, scale)) {
    return index == WORLD_MOON ? "m_trf is not a rigid frame of scale 0.5"
                               : "m_trf is not a rigid frame of scale 1";
  }
  if (!(trf.GetTranslation().Length() <= WORLD_PLACEMENT_REACH)) {
    return "m_trf is placed beyond 100 of the centre";
  }
  return nullptr;
}

// The header: magic, version, name, age and placement. A read fills the fields only when the
// whole header is sound, so a refused record leaves a World whose name can still be printed.
static bool WorldHeaderSerialize(World& w, RecordIo& io) {
  char magic[4];
  memcpy(magic, WORLD_MAGIC, sizeof magic);
  int32_t version = w.m_version;
  FixedString name = w.m_name;
  double age = w.m_age;
  Matrix44 trf = w.m_trf;
  io.Raw(magic, sizeof magic, "written == 4*sizeof(magic[0])");
  io.Value(version, "written == sizeof(m_version)");
  io.Value(name, "written == sizeof(m_name)");
  io.Value(age, "written == sizeof(m_age)");
  io.Value(trf, "written == sizeof(m_trf)");
  if (io.writing || io.failed) return !io.failed;
  if (memcmp(magic, WORLD_MAGIC, sizeof magic) != 0) {
    LOGE("Invalid or corrupt saved game.");
    return false;
  }
  if (version != WORLD_VERSION) {
    LOGE("Incompatible saved game. Expected version %d, got version %d", WORLD_VERSION, version);
    return false;
  }
  const char* fault = WorldHeaderFault(w.m_index, name, age, trf);
  if (!io.Check(fault == nullptr, fault)) return false;
  name.Repair();
  w.m_version = version;
  w.m_name = name;
  w.m_age = age;
  w.m_trf = trf;
  return true;
}

size_t World::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "world");
  if (!WorldHeaderSerialize(*this, io)) return 0;
  size_t total = io.bytes;
  // A component that refuses its record reads 0 bytes, and every later record would then be
  // read from the wrong place: the first refusal ends the read. A write that moved nothing
  // ends the write alike.
  const uint32_t failures = RecordWriteFailures();
  auto moved = [&](size_t n) {
    total += n;
    return n != 0 && RecordWriteFailures() == failures;
  };
  // The saved order is neither the field nor the construction order. Trains go after the
  // rails, stations and depots after the billows.
  bool ok = moved(m_buildings.Serialize(file, writing)) &&
            moved(m_items.Serialize(file, writing)) &&
            moved(m_globe.Serialize(file, writing)) &&
            moved(m_rocks.Serialize(file, writing)) &&
            moved(m_rails.Serialize(file, writing)) &&
            moved(m_trains.Serialize(file, writing)) &&
            moved(m_billows.Serialize(file, writing)) &&
            moved(m_stations.Serialize(file, writing)) &&
            moved(m_depots.Serialize(file, writing)) &&
            moved(m_cities.Serialize(file, writing)) &&
            moved(m_trees.Serialize(file, writing)) &&
            moved(m_minerals.Serialize(file, writing));
  // Routes may name a station above the table's count (removing the top station lowers it),
  // so the bound is the table's capacity; every use looks the number up again.
  if (ok && !writing) ok = m_trains.RoutesCheck(MAXSTATIONS);
  if (!ok) {
    // A failed write has been reported where it failed; the saver says what it means.
    if (!writing) LOGE("Refused saved world '%s'.", m_name.text);
    return 0;
  }
  LOGI("Serialized world '%s' version %d %s disk as %zu bytes.", m_name.text, m_version,
       writing ? "to" : "from", total);
  return total;
}
