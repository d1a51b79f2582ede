// The World record reader on damaged saves. A whole saved World is hundreds of kilobytes, too
// much for random bytes to reach its later records, so most inputs are edits of a real one:
// first byte even, the rest is read as it is; odd, the input is a list of edits to the saved
// record of a generated world with track and puffs: a 4-byte length to cut it to, then
// 5-byte (offset, value) pokes. A record that is read must save, load again and save to the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_record_input.h"
#include "sim/wld.h"
#include "tests/sim/world_build.h"

static int fuzzFd = memfd_create("world", 0);

static const std::vector<uint8_t>& FuzzGoodRecord() {
  static std::vector<uint8_t> good = [] {
    World w(WORLD_PLANET, "plntx", nullptr);
    WorldBuildGlobe(w, 2, 5);
    WorldBuildCover(w, 3);
    for (int32_t md = 100; md < 140; md += 3) {
      int32_t fr = w.m_globe.m_nodes[md].neighbours[0];
      int32_t to = w.m_globe.GetRotatedNeighbour(md, fr, 3);
      w.m_rails.AddPiece(fr, md, to);
      w.m_rails.AddPiece(to, md, fr);
    }
    for (int i = 0; i < 30; i++) w.m_billows.Add({(float)i, 0, 0}, {0, 1, 0});
    FuzzFileSet(fuzzFd, nullptr, 0);
    w.Serialize(FileHandle{fuzzFd}, true);
    return FuzzFileBytes(fuzzFd);
  }();
  return good;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* w = new World(WORLD_PLANET, "plntx", nullptr);
  const std::vector<uint8_t>& good = FuzzGoodRecord();
  if (!FuzzRecordInputApply(fuzzFd, data, size, good)) return 0;
  if (w->Serialize(FileHandle{fuzzFd}, false) == 0) return 0;
  FuzzRoundTripCheck(
      fuzzFd, [] { w->Serialize(FileHandle{fuzzFd}, true); },
      [] { return w->Serialize(FileHandle{fuzzFd}, false); });
  return 0;
}
