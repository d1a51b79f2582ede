// The saved-game readers of the planet components on damaged saves. The first byte picks the
// record (globe, items, buildings, trees, rocks, minerals, cities); the rest follows the
// saved-record scheme of fuzz_record_input.h against that record as a generated world with
// its cover saves it. The globe is read into an empty world; the other records against the
// generated world's globe, put back before every input. A record that is read must save, load
// again and save to the same bytes; it is then used as the game uses it (counted, cleared,
// rebuilt), and what that leaves must save and load again too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_quiet.h"
#include "fuzz_record_input.h"
#include "sim/wld.h"
#include "tests/sim/world_build.h"

static int fuzzFd = memfd_create("record", 0);

namespace {
constexpr int NUMRECORDS = 7;

// Writes or reads record k of world w through the fuzz file; the bytes moved.
size_t RecordMove(World& w, int k, bool writing) {
  FileHandle f{fuzzFd};
  switch (k) {
    case 0: return w.m_globe.Serialize(f, writing);
    case 1: return w.m_items.Serialize(f, writing);
    case 2: return w.m_buildings.Serialize(f, writing);
    case 3: return w.m_trees.Serialize(f, writing);
    case 4: return w.m_rocks.Serialize(f, writing);
    case 5: return w.m_minerals.Serialize(f, writing);
    default: return w.m_cities.Serialize(f, writing);
  }
}

// Puts bytes into the fuzz file and reads them as record k of w.
size_t RecordSet(World& w, int k, const std::vector<uint8_t>& bytes) {
  FuzzFileSet(fuzzFd, bytes.data(), bytes.size());
  return RecordMove(w, k, false);
}

// What the game does with a loaded record: the queries and changes that read its values.
void RecordUse(World& w, int k) {
  Globe& g = w.m_globe;
  switch (k) {
    case 0: {
      int32_t counts[8];
      for (int32_t t = 0; t < g.m_sz; t += 97) {
        const int32_t nb = g.m_nodes[t].neighbours[0];
        g.GetOppositeNeighbour(t, nb);
        g.GetRotatedNeighbour(t, nb, 1);
        g.GetEdgeMidpoint(t, 0);
      }
      g.CountContinent(0, counts);
      break;
    }
    case 1:
      w.m_items.Update(0.1f);
      w.m_items.CountEarlierOnTile(w.m_items.m_cnt > 0 ? w.m_items.m_cnt - 1 : 0);
      break;
    case 2:
      if (w.m_buildings.m_cnt > 0) w.m_buildings.RemoveAtTile(w.m_buildings.m_loca[0]);
      break;
    case 3:
      for (int32_t t = 0; t < g.m_sz; t += 3) w.m_trees.ClearTile(t);
      break;
    case 4:
      w.m_rocks.UpdateTransforms();
      w.m_rocks.ClearTile(1);
      break;
    case 5:
      for (int m = 0; m < NUMMINERALS; m++) w.m_minerals.RemoveDeposit(2, m);
      break;
    default:
      if (w.m_cities.m_cnt > 0) w.m_cities.RemoveAt(w.m_cities.m_loc[0]);
      break;
  }
}

struct FuzzWorlds {
  World* covered;  // a generated world with its cover
  World* empty;    // where the globe is read
  std::vector<uint8_t> good[NUMRECORDS];
};

const FuzzWorlds& FuzzWorldsMake() {
  static FuzzWorlds f = [] {
    FuzzQuiet();
    FuzzWorlds made{new World(WORLD_PLANET, "plntx", nullptr), new World(WORLD_PLANET, "blank", nullptr), {}};
    WorldBuildGlobe(*made.covered, 2, 5);
    WorldBuildCover(*made.covered, 3);
    for (int k = 0; k < NUMRECORDS; k++) {
      FuzzFileSet(fuzzFd, nullptr, 0);
      RecordMove(*made.covered, k, true);
      made.good[k] = FuzzFileBytes(fuzzFd);
    }
    return made;
  }();
  return f;
}

void RoundTripCheck(World& w, int k) {
  FuzzRoundTripCheck(
      fuzzFd, [&] { RecordMove(w, k, true); }, [&] { return RecordMove(w, k, false); });
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzWorlds& f = FuzzWorldsMake();
  if (size < 1 || f.good[0].empty()) return 0;
  const int k = data[0] % NUMRECORDS;
  World& w = k == 0 ? *f.empty : *f.covered;
  if (k != 0) {
    // The tables the globe checks come before it in a saved world, as the generated ones.
    for (int before : {2, 1, 0}) {
      if (RecordSet(w, before, f.good[before]) == 0) __builtin_trap();
    }
  }
  if (!FuzzRecordInputApply(fuzzFd, data + 1, size - 1, f.good[k])) return 0;
  if (RecordMove(w, k, false) == 0) return 0;
  // Items and buildings are read before the globe, which refuses those off its grid.
  if (k == 1 && !w.m_items.TilesWithin(w.m_globe.m_sz)) return 0;
  if (k == 2 && !w.m_buildings.TilesWithin(w.m_globe.m_sz)) return 0;
  RoundTripCheck(w, k);
  RecordUse(w, k);
  RoundTripCheck(w, k);
  return 0;
}
