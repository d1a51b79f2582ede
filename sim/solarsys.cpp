#include "sim/solarsys.h"

#include "engine/log.h"

SolarSystem::SolarSystem(const char* name, bool withMoon)
    : m_version(SOLARSYSTEM_VERSION), m_ticks(0), m_wlds{nullptr, nullptr} {
  m_name.Assign(name);
  m_wlds[WORLD_PLANET] = new World(WORLD_PLANET, "plntx", this);
  if (withMoon) m_wlds[WORLD_MOON] = new World(WORLD_MOON, "moonx", this);
}

SolarSystem::~SolarSystem() {
  LOGI("Destroying solarsystem '%s'", m_name.text);
  delete m_wlds[WORLD_MOON];
  delete m_wlds[WORLD_PLANET];
  m_wlds[WORLD_MOON] = m_wlds[WORLD_PLANET] = nullptr;
  m_name.Clear();
}

void SolarSystem::Update(int32_t steps, float dt) {
  for (World* w : m_wlds) {
    if (w) w->Update(steps, dt);
  }
  m_ticks += (uint32_t)(steps > 0 ? steps : 0);
}

World* SolarSystem::GetWorld(int32_t globe) const {
  if (globe < 0 || globe >= WORLD_MAXINDEX) return nullptr;
  return m_wlds[globe];
}
