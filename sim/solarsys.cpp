#include "sim/solarsys.h"

#include "engine/log.h"

SolarSystem::SolarSystem(const char* name, bool withMoon)
    : m_version(SOLARSYSTEM_VERSION), m_ticks(0), m_wlds{nullptr, nullptr}, m_economy(this), m_rocketships(this) {
  m_name.Assign(name);
  m_wlds[WORLD_PLANET] = new World(WORLD_PLANET, "plntx", this);
  if (withMoon) m_wlds[WORLD_MOON] = new World(WORLD_MOON, "moonx", this);
  m_rocketships.LinkTrains();
}

SolarSystem::~SolarSystem() {
  LOGI("Destroying solarsystem '%s'", m_name.text);
  delete m_wlds[WORLD_MOON];
  delete m_wlds[WORLD_PLANET];
  m_wlds[WORLD_MOON] = m_wlds[WORLD_PLANET] = nullptr;
  m_name.Clear();
}

void SolarSystem::Generate(int32_t planetSeed, int32_t moonSeed) {
  World* planet = m_wlds[WORLD_PLANET];
  World* moon = m_wlds[WORLD_MOON];
  planet->GeneratePlanet(planetSeed);
  if (!moon) return;
  moon->GenerateMoon(moonSeed);
  // Both spaceports first: a rocket without a landing pad at the far end could never land.
  const int32_t launch = planet->PlaceSpaceport();
  if (launch < 0) LOGE("Failed to place space port on planet.");
  const int32_t landing = moon->PlaceSpaceport();
  if (landing < 0) LOGE("Failed to place space port on moon.");
  // The first rocket waits at the planet's spaceport, bound for the moon's pad.
  if (launch >= 0 && landing >= 0) m_rocketships.AddRocket(WORLD_PLANET, launch, WORLD_MOON, -1);
}

void SolarSystem::RegenerateRocks(int32_t seed) { m_wlds[WORLD_PLANET]->RegenerateRocks(seed); }

void SolarSystem::Update(int32_t steps, float dt) {
  // The rockets first: a train that boards in one frame lifts off in the next.
  for (int32_t i = 0; i < steps; i++) m_rocketships.Update(dt);
  for (World* w : m_wlds) {
    if (w) w->Update(steps, dt);
  }
  // A history entry every 256 steps and the scores every 2048, counted from creation or
  // loading: at ticks 1, 257, ... and 2, 2050, ...
  for (int32_t i = 0; i < steps; i++) {
    if ((m_ticks & 0xFF) == 1) m_economy.PushHistory();
    if ((m_ticks & 0x7FF) == 2) m_economy.PostScores();
    m_ticks++;
  }
}

World* SolarSystem::GetWorld(int32_t globe) const {
  if (globe < 0 || globe >= WORLD_MAXINDEX) return nullptr;
  return m_wlds[globe];
}
