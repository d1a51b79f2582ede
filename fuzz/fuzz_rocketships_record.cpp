// The Rocketships record reader, with its check against the worlds. Every input is read into
// one solar system of two small generated worlds, each with a launch-tower tile, and one
// planet train aboard; edited inputs change the saved record of a ship in mid-flight with a
// trail (fuzz_record_input.h). A record that is accepted must save, load again and save to
// the same bytes, and is then flown for a few ticks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_record_input.h"
#include "sim/solarsys.h"
#include "tests/sim/world_build.h"

static int fuzzFd = memfd_create("rocketships", 0);
static constexpr float kDt = 1.0f / 240.0f;

static SolarSystem* FuzzSolarSystem() {
  static SolarSystem* ss = [] {
    SolarSystem* made = new SolarSystem("Sol", true);
    World* planet = made->m_wlds[WORLD_PLANET];
    World* moon = made->m_wlds[WORLD_MOON];
    WorldBuildGlobe(*planet, 2, 5);
    WorldBuildMoon(*moon, 2);
    for (World* w : made->m_wlds) w->m_globe.m_nodes[100].attrib |= TA_LAUNCHTOWER;
    int32_t md = 100, fr = planet->m_globe.m_nodes[md].neighbours[0];
    planet->m_rails.AddPiece(fr, md, planet->m_globe.GetRotatedNeighbour(md, fr, 3));
    int32_t train = planet->m_trains.AddTrain(md);
    if (train >= 0) planet->m_trains.m_stage[train] = TS_ONROCKET;
    return made;
  }();
  return ss;
}

static const std::vector<uint8_t>& FuzzGoodRecord() {
  static std::vector<uint8_t> good = [] {
    Rocketships& r = FuzzSolarSystem()->m_rocketships;
    r.AddRocket(WORLD_PLANET, 100, WORLD_MOON, -1);
    r.m_payload[0] = 0;
    for (int i = 0; i < 240 * 30 && r.m_stage[0] != RS_TRANSFER; i++) r.Update(kDt);
    FuzzFileSet(fuzzFd, nullptr, 0);
    r.Serialize(FileHandle{fuzzFd}, true);
    return FuzzFileBytes(fuzzFd);
  }();
  return good;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SolarSystem* ss = FuzzSolarSystem();
  const std::vector<uint8_t>& good = FuzzGoodRecord();
  if (!FuzzRecordInputApply(fuzzFd, data, size, good)) return 0;
  Rocketships& r = ss->m_rocketships;
  if (r.Serialize(FileHandle{fuzzFd}, false) > 0 && r.LoadCheck()) {
    FuzzRoundTripCheck(
        fuzzFd, [&] { r.Serialize(FileHandle{fuzzFd}, true); },
        [&]() -> size_t {
          const size_t n = r.Serialize(FileHandle{fuzzFd}, false);
          return n > 0 && r.LoadCheck() ? n : 0;
        });
    for (int i = 0; i < 4; i++) r.Update(kDt);
  }
  return 0;
}
