// The Trains record reader. The record is read against the track of its World, so every input
// is read into one generated world with a line of two-way track; edited inputs change the
// saved record of three trains on that track (fuzz_record_input.h). A record that is accepted
// must save, load again and save to the same bytes, and is then driven for two ticks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_record_input.h"
#include "sim/wld.h"
#include "tests/sim/world_build.h"

static int fuzzFd = memfd_create("trains", 0);

static World* FuzzWorld() {
  static World* w = [] {
    World* made = new World(WORLD_PLANET, "plntx", nullptr);
    WorldBuildGlobe(*made, 2, 5);
    int32_t fr = 100, md = made->m_globe.m_nodes[fr].neighbours[0];
    for (int k = 0; k < 8; k++) {
      int32_t to = made->m_globe.GetRotatedNeighbour(md, fr, 3);
      made->m_rails.AddPiece(fr, md, to);
      made->m_rails.AddPiece(to, md, fr);
      fr = md;
      md = to;
    }
    return made;
  }();
  return w;
}

static const std::vector<uint8_t>& FuzzGoodRecord() {
  static std::vector<uint8_t> good = [] {
    World* w = FuzzWorld();
    Trains& t = w->m_trains;
    for (int32_t p = 0; p < 6; p += 2) {
      int32_t nr = t.AddTrain(w->m_rails.m_mdtile[p]);
      if (nr < 0) continue;
      t.m_routelen[nr] = 2;
      t.m_routes[nr][0] = {1, 0};
      t.m_routes[nr][1] = {1, 1};
      t.m_pathlen[nr] = 3;
      t.m_pathgoal[nr].tile = w->m_rails.m_mdtile[p + 4];
    }
    FuzzFileSet(fuzzFd, nullptr, 0);
    t.Serialize(FileHandle{fuzzFd}, true);
    t.Reset();
    return FuzzFileBytes(fuzzFd);
  }();
  return good;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World* w = FuzzWorld();
  const std::vector<uint8_t>& good = FuzzGoodRecord();
  if (!FuzzRecordInputApply(fuzzFd, data, size, good)) return 0;
  // What was read must bear a tick: every piece, path entry and index a train holds is used.
  if (w->m_trains.Serialize(FileHandle{fuzzFd}, false) > 0) {
    FuzzRoundTripCheck(
        fuzzFd, [&] { w->m_trains.Serialize(FileHandle{fuzzFd}, true); },
        [&] { return w->m_trains.Serialize(FileHandle{fuzzFd}, false); });
    for (int32_t nr = 0; nr < w->m_trains.m_cnt; nr++) {
      w->m_trains.m_attrib[nr] &= ~TA_PARKED;
      if (w->m_trains.m_stage[nr] == TS_IDLE) w->m_trains.m_stage[nr] = TS_DRIVE;
      w->m_trains.m_followingPath[nr] = 1;
    }
    w->Update(2, 1.0f / 240.0f);
  }
  return 0;
}
