// The Rocketships record reader, with its check against the worlds. Every input is read into
// one solar system of two generated planet4 worlds, each with its spaceport, and one planet
// train aboard; edited inputs change the saved record of a ship in mid-transfer with a trail
// (fuzz_record_input.h). A record that is accepted must save, load again and save to the
// same bytes, and is then flown for a few ticks. (On the smaller planet2 a tile is wider than
// the orbit is high, and no climb would ever end.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz_record_input.h"
#include "sim/solarsys.h"
#include "tests/sim/world_build.h"

static int fuzzFd = memfd_create("rocketships", 0);
static constexpr float kDt = 1.0f / 240.0f;

// The tower tile of the planet's spaceport; -1 when a world had no place for one.
static int32_t fuzzTower = -1;

// A set-up that cannot give the good record would leave every input refused: say so and stop.
[[noreturn]] static void FuzzSetUpFailed(const char* what) {
  fprintf(stderr, "The rocket's set-up failed: %s.\n", what);
  abort();
}

static SolarSystem* FuzzSolarSystem() {
  static SolarSystem* ss = [] {
    SolarSystem* made = new SolarSystem("Sol", true);
    World* planet = made->m_wlds[WORLD_PLANET];
    World* moon = made->m_wlds[WORLD_MOON];
    WorldBuildGlobe(*planet, 4, 5);
    WorldBuildMoon(*moon, 4);
    // Both spaceports as generation places them: the launch line runs on through the tunnel
    // exit, so a train set on the tower has a piece to go to, as one aboard a rocket has.
    const int32_t tower = planet->PlaceSpaceport();
    if (tower < 0 || moon->PlaceSpaceport() < 0) return made;
    int32_t train = planet->m_trains.AddTrain(tower);
    if (train < 0) return made;
    planet->m_trains.m_stage[train] = TS_ONROCKET;
    fuzzTower = tower;
    return made;
  }();
  return ss;
}

static const std::vector<uint8_t>& FuzzGoodRecord() {
  static std::vector<uint8_t> good = [] {
    Rocketships& r = FuzzSolarSystem()->m_rocketships;
    if (fuzzTower < 0) FuzzSetUpFailed("no spaceport on a world, or no train on the tower");
    r.AddRocket(WORLD_PLANET, fuzzTower, WORLD_MOON, -1);
    r.m_payload[0] = 0;
    for (int i = 0; i < 240 * 30 && r.m_stage[0] != RS_TRANSFER; i++) r.Update(kDt);
    if (r.m_stage[0] != RS_TRANSFER) FuzzSetUpFailed("the ship did not reach its transfer in 30 s");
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
    // The flight keeps what it flies within what the record allows: a save of it loads again.
    for (int i = 0; i < 4; i++) r.Update(kDt);
    if (!r.LoadCheck()) abort();
  }
  return 0;
}
