// The saved records of the stations, the depots and the economy on damaged saves, and what
// the game then does with an accepted one. The first byte picks the record (its value modulo
// 3) and the form: below 128 the rest is read as it is; otherwise the rest edits the saved
// record of a small real table: a 4-byte length to cut it to, then 5-byte (offset, value)
// pokes. An accepted record must save, load again and save to the same bytes; it is then
// worked on as a running game would.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_record_input.h"
#include "sim/solarsys.h"
#include "tests/sim/world_build.h"

static int fuzzFd = memfd_create("stations", 0);

static SolarSystem& FuzzSolarSystem() {
  static SolarSystem* ss = [] {
    logHook = nullptr;
    SolarSystem* made = new SolarSystem("Sol", false);
    WorldBuildGlobe(*made->m_wlds[WORLD_PLANET], 2, 5);
    return made;
  }();
  return *ss;
}

using FuzzSerialize = size_t (*)(SolarSystem& ss, bool writing);

static size_t FuzzStations(SolarSystem& ss, bool writing) {
  return ss.m_wlds[WORLD_PLANET]->m_stations.Serialize(FileHandle{fuzzFd}, writing);
}
static size_t FuzzDepots(SolarSystem& ss, bool writing) {
  return ss.m_wlds[WORLD_PLANET]->m_depots.Serialize(FileHandle{fuzzFd}, writing);
}
static size_t FuzzEconomy(SolarSystem& ss, bool writing) {
  return ss.m_economy.Serialize(FileHandle{fuzzFd}, writing);
}

// Stations of every kind with stock and connections between them, taught by a train on a
// piece of track; a history that wrapped.
static void FuzzTablesFill(SolarSystem& ss) {
  World& w = *ss.m_wlds[WORLD_PLANET];
  const Globe& g = w.m_globe;
  for (int32_t md = 200, fr = g.m_nodes[md].neighbours[0], k = 0; k < 2; k++) {
    const int32_t to = g.GetRotatedNeighbour(md, fr, 3);
    w.m_rails.AddTwinPieces(fr, md, to);
    fr = md;
    md = to;
  }
  const int32_t train = w.m_trains.AddTrain(200);
  Stations& st = w.m_stations;
  for (int32_t kind = 0, tile = 50; kind < NUMSTATIONKINDS && tile < w.m_globe.m_sz; tile++) {
    if (st.AddStation(kind, tile) >= 0) kind++;
  }
  for (int32_t nr = 0; nr < st.m_cnt; nr++) {
    for (int32_t p = 0; p < NUMPRODUCTS; p++) st.m_inventory[nr][p] = 100 * nr + p;
    st.m_attrib[nr] |= SA_SERVED;
    st.m_connections[nr][st.m_numconnections[nr]++] = {train, (nr + 1) % st.m_cnt, 3.0f};
  }
  // Depots as their records hold them: a main line, a side track and a name each.
  Depots& dp = w.m_depots;
  for (int32_t md = 300; md < 300 + 10 * 5; md += 10) {
    const TileNode& n = w.m_globe.m_nodes[md];
    const int32_t nr = dp.m_cnt++;
    dp.m_fr[nr] = n.neighbours[0];
    dp.m_md[nr] = md;
    dp.m_to[nr] = n.neighbours[3];
    dp.m_en[nr] = n.neighbours[1];
    dp.m_ex[nr] = n.neighbours[2];
    dp.m_name[nr].Format("Depot%02d", nr);
    for (int32_t t : {dp.m_md[nr], dp.m_en[nr], dp.m_ex[nr]}) {
      w.m_globe.m_nodes[t].attrib |= TA_DEPOT;
    }
  }
  for (int32_t i = 0; i < 2100; i++) {
    ss.m_economy.m_production[i % NUMPRODUCTS] = (uint32_t)i;
    ss.m_economy.PushHistory();
  }
}

static const FuzzSerialize fuzzReaders[] = {FuzzStations, FuzzDepots, FuzzEconomy};
constexpr int c_fuzzRecords = sizeof fuzzReaders / sizeof fuzzReaders[0];

// The saved records of the filled tables, taken once before any damaged read.
static const std::vector<uint8_t>& FuzzGoodRecord(int which) {
  static std::vector<std::vector<uint8_t>> good = [] {
    std::vector<std::vector<uint8_t>> records;
    FuzzTablesFill(FuzzSolarSystem());
    for (FuzzSerialize serialize : fuzzReaders) {
      FuzzFileSet(fuzzFd, nullptr, 0);
      serialize(FuzzSolarSystem(), true);
      records.push_back(FuzzFileBytes(fuzzFd));
    }
    return records;
  }();
  return good[which];
}

static void FuzzStationsRun(World& w) {
  Stations& st = w.m_stations;
  for (int round = 0; round < 3; round++) {
    st.m_ticks = 0;
    st.Update();
  }
  const char* name;
  const char* lines[STATIONS_INFO_LINES];
  for (int32_t nr = 0; nr < st.m_cnt; nr++) {
    st.GetInfoLines(nr, &name, lines);
    st.GetPosition(nr);
    st.AcceptCargo(nr, st.GetOutputProduct((nr + 1) % st.m_cnt), 10);
  }
  if (st.m_cnt > 0) {
    st.RemoveConnectionsTo(st.m_cnt - 1);
    st.RemoveStation(st.m_loc[0]);
  }
}

static void FuzzDepotsRun(World& w) {
  Depots& dp = w.m_depots;
  const char* name;
  const char* names[DEPOTS_LIST_TRAINS];
  int32_t count;
  for (int32_t nr = -1; nr <= dp.m_cnt; nr++) {
    dp.GetPosition(nr);
    dp.ListTrains(nr, &name, names, &count);
  }
  if (dp.m_cnt > 0) {
    dp.FindAtTile(dp.m_ex[0]);
    dp.RemoveAt(dp.m_md[0]);
  }
}

static void FuzzEconomyRun(Economy& e) {
  float values[56];
  for (int32_t compress = 1; compress <= 32; compress *= 2) {
    e.GetHistory(56, compress, values, (int32_t)(e.m_hist_head % NUMPRODUCTS));
  }
  e.PostScores();
  e.PushHistory();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  SolarSystem& ss = FuzzSolarSystem();
  const int which = data[0] % c_fuzzRecords;
  const std::vector<uint8_t>& good = FuzzGoodRecord(which);
  if (data[0] < 128) {
    FuzzFileSet(fuzzFd, data + 1, size - 1);
  } else {
    FuzzRecordEdit(fuzzFd, data + 1, size - 1, good);
  }
  if (fuzzReaders[which](ss, false) == 0) return 0;
  FuzzRoundTripCheck(
      fuzzFd, [&] { fuzzReaders[which](ss, true); }, [&] { return fuzzReaders[which](ss, false); });
  if (which == 0) FuzzStationsRun(*ss.m_wlds[WORLD_PLANET]);
  if (which == 1) FuzzDepotsRun(*ss.m_wlds[WORLD_PLANET]);
  if (which == 2) FuzzEconomyRun(ss.m_economy);
  return 0;
}
