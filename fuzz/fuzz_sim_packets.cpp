// Random packets of commands through the simulation's frame, on a real planet and moon: every
// command must be handled or refused without reading or writing outside a table. The first
// byte picks the frame's step count; the rest are messages separated by NUL or newline.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/packet.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "tests/sim/world_build.h"

static SolarSystem* FuzzSolarSystem() {
  static SolarSystem* ss = [] {
    auto* s = new SolarSystem("Sol", true);
    WorldBuildGlobe(*s->m_wlds[WORLD_PLANET], 2, 5);
    WorldBuildCover(*s->m_wlds[WORLD_PLANET], 3);
    WorldBuildGlobe(*s->m_wlds[WORLD_MOON], 2, 6);
    return s;
  }();
  return ss;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Packet out;
  SolarSystem* ss = FuzzSolarSystem();
  SimSetEventQueue(&out, ss);
  if (size == 0) return 0;
  const int32_t steps = data[0] % 13;
  Packet in;
  std::string message;
  for (size_t i = 1; i <= size; i++) {
    if (i == size || data[i] == 0 || data[i] == '\n') {
      if (!in.Append(message.c_str())) break;
      message.clear();
    } else {
      message.push_back((char)data[i]);
    }
  }
  PacketQueueReset();
  PacketQueueSend(PACKET_SIDE_VIS, in);
  SimUpdate(&out, steps, 1.0f / 240.0f, ss);
  // Every input starts from a world without track, so one input's network cannot grow
  // across the whole run.
  for (World* w : ss->m_wlds) w->m_rails.RemoveAll();
  return 0;
}
