// The whole saved-game reader on damaged files. Most inputs are edits of the image of a real
// new game (a small planet and its moon with stations, depots, track and a spaceport each):
// first byte even, the rest is read as it is; odd, a 4-byte length to cut the image to, then
// 5-byte (offset, value) pokes. Every input must be refused or read without a sanitizer
// report, and a game that is read must save, load again and save to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_quiet.h"
#include "fuzz_record_input.h"
#include "sim/solarsys.h"
#include "tests/sim/world_build.h"

static int fuzzFd = memfd_create("savedgame", 0);

static const std::vector<uint8_t>& FuzzGoodGame() {
  static std::vector<uint8_t> good = [] {
    std::unique_ptr<SolarSystem> ss = WorldBuildNewGame(1, 23);
    FuzzFileSet(fuzzFd, nullptr, 0);
    if (ss) ss->Serialize(FileHandle{fuzzFd}, true);
    return FuzzFileBytes(fuzzFd);
  }();
  return good;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t>& good = FuzzGoodGame();
  FuzzQuiet();
  if (!FuzzRecordInputApply(fuzzFd, data, size, good)) return 0;
  // Each read starts by emptying what it reads into, so one solar system serves every input.
  static SolarSystem* ss = new SolarSystem("Sol", true);
  if (ss->Serialize(FileHandle{fuzzFd}, false) == 0) return 0;
  FuzzRoundTripCheck(
      fuzzFd, [] { ss->Serialize(FileHandle{fuzzFd}, true); },
      [] { return ss->Serialize(FileHandle{fuzzFd}, false); });
  return 0;
}
