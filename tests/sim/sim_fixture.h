// Fixtures for the simulation tests: solar systems whose planet is the generated planet4
// grid built by the planet-mesh builder, with cover, and the mailbox as the visualisation would use it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/packet.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "tests/planet/planet_fixture.h"
#include "world_build.h"

// A solar system ("Sol") whose planet is the covered planet4 grid; its event queue is `out`. A
// failed build fails the test, and the tests then meet an empty globe.
inline std::unique_ptr<SolarSystem> SolarSystemPlanet4(Packet* out, bool withMoon = false) {
  auto ss = std::make_unique<SolarSystem>("Sol", withMoon);
  EXPECT_TRUE(WorldBuildGlobe(*ss->m_wlds[WORLD_PLANET], 4, 5));
  WorldBuildCover(*ss->m_wlds[WORLD_PLANET], 3);
  SimSetEventQueue(out, ss.get());
  return ss;
}

// The messages of a packet, in order.
inline std::vector<std::string> PacketMessages(const Packet& p) {
  std::vector<std::string> out;
  for (int at = 0; at < p.m_size;) {
    std::string m(p.m_payload + at);
    at += (int)m.size() + 1;
    out.push_back(m);
  }
  return out;
}

// Sends commands as one visualisation packet, runs one simulation frame of `steps` ticks and
// returns the events the frame posted.
inline std::vector<std::string> SimFrame(SolarSystem* ss, Packet* out,
                                         const std::vector<std::string>& commands,
                                         int32_t steps = 1) {
  PacketQueueReset();
  Packet in;
  for (const std::string& c : commands) in.Append(c.c_str());
  if (!commands.empty()) PacketQueueSend(PACKET_SIDE_VIS, in);
  SimUpdate(out, steps, 1.0f / 240.0f, ss);
  Packet posted;
  if (!PacketQueueReceive(PACKET_SIDE_VIS, &posted)) return {"<nothing posted>"};
  return PacketMessages(posted);
}

// The World's saved record.
inline std::vector<uint8_t> WorldBytes(World& w) {
  return RecordBytes([&](FileHandle f) { w.Serialize(f, true); });
}
