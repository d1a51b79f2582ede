// SolarSystem: the whole simulated game. It owns the planet World (always) and the moon World
// (absent in the tutorial), counts simulation ticks and advances its worlds once per frame.
// The rockets fly between the worlds; the economy paces its history by the tick counter.
// The saved game is its record.
#pragma once
#include <cstdint>

#include "engine/fixedstring.h"
#include "sim/economy.h"
#include "sim/rocketships.h"
#include "sim/wld.h"

constexpr int32_t SOLARSYSTEM_VERSION = 104;

struct SolarSystem {
  int32_t m_version;
  FixedString m_name;  // "Sol" for a normal game, "Sandbox" for the tutorial
  uint32_t m_ticks;    // simulation steps since creation or loading; not saved
  World* m_wlds[WORLD_MAXINDEX];  // [WORLD_PLANET] always, [WORLD_MOON] or null; owned
  Economy m_economy;
  Rocketships m_rocketships;  // its ticks run before the worlds'

  SolarSystem(const char* name, bool withMoon);
  ~SolarSystem();
  SolarSystem(const SolarSystem&) = delete;
  SolarSystem& operator=(const SolarSystem&) = delete;

  void Update(int32_t steps, float dt);  // one frame of steps ticks of dt seconds
  // The World a command or event names by its "globe" number; null for a number that names
  // no world (negative, 2 or more, or the moon of a solar system without one).
  World* GetWorld(int32_t globe) const;
};
