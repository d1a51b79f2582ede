// The Rails record reader on damaged saves, and the network it lets through. Inputs whose
// first byte is even are read as they are; odd, they are edits to the saved record of a
// small network on a generated world: a 4-byte length to cut it to, then 5-byte (offset,
// value) pokes. A record that is accepted must save, load again and save to the same bytes;
// it is then worked on: blocks and signals, keyboard
// extension from its last piece in every direction, and removal of a tile's track.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_record_input.h"
#include "sim/wld.h"
#include "tests/sim/world_build.h"

static int fuzzFd = memfd_create("rails", 0);

static World& FuzzWorld() {
  static World* w = [] {
    logHook = nullptr;
    World* made = new World(WORLD_PLANET, "plntx", nullptr);
    WorldBuildGlobe(*made, 2, 5);
    return made;
  }();
  return *w;
}

// Straight two-way track, junctions, turns, one-way pieces and a freed slot.
static const std::vector<uint8_t>& FuzzGoodRecord() {
  static std::vector<uint8_t> good = [] {
    Rails& r = FuzzWorld().m_rails;
    const Globe& g = FuzzWorld().m_globe;
    for (int32_t md = 100; md < 130; md += 2) {
      int32_t fr = g.m_nodes[md].neighbours[0];
      r.AddPiece(fr, md, g.GetRotatedNeighbour(md, fr, 3));
      r.AddPiece(g.GetRotatedNeighbour(md, fr, 3), md, fr);
      r.AddPiece(g.GetRotatedNeighbour(md, fr, 1), md, g.GetRotatedNeighbour(md, fr, 3));
    }
    r.Remove(4);
    r.m_lastcreated = r.m_cnt - 1;
    FuzzFileSet(fuzzFd, nullptr, 0);
    r.Serialize(FileHandle{fuzzFd}, true);
    return FuzzFileBytes(fuzzFd);
  }();
  return good;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = FuzzWorld();
  const std::vector<uint8_t>& good = FuzzGoodRecord();
  if (!FuzzRecordInputApply(fuzzFd, data, size, good)) return 0;
  Rails& r = w.m_rails;
  if (r.Serialize(FileHandle{fuzzFd}, false) == 0) return 0;
  FuzzRoundTripCheck(
      fuzzFd, [&] { r.Serialize(FileHandle{fuzzFd}, true); },
      [&] { return r.Serialize(FileHandle{fuzzFd}, false); });
  r.Update();
  int32_t last = r.m_lastcreated;
  for (int k = 0; k < 4; k++) {
    r.m_lastcreated = last;
    r.Extend(k == 0, k == 1, k == 2, k == 3);
  }
  if (r.m_cnt > 0 && r.IsPiece(0)) r.RemoveAtTile(r.m_mdtile[0]);
  r.Update();
  return 0;
}
