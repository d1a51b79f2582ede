/*
 * Keeps one world's stations in parallel arrays indexed by slot number, from building and
 * demolition to the periodic update, the panel's text and the saved record. Other tables name a
 * station by that number, so a slot is flagged as deleted instead of being closed up. SlotFill
 * gives each new station its recipe, and the product queries, the update and the panel work from
 * that copy. Update feeds served cities, runs served industries and derives the service
 * percentage. A loaded record is checked field by field against the globe and the trains, which
 * must therefore be in place first.
 */
#include "sim/stations.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/log.h"
#include "planet/record.h"
#include "sim/solarsys.h"
#include "sim/wld.h"

// Indexed by product number, which is also the product's bit in the recipe masks below.
const char* const productNames[NUMPRODUCTS] = {"Passengers", "Lumber",    "Coal",        "Iron-Ore",
                                               "Copper-Ore", "Metal",     "Grain",       "Food",
                                               "Goods",      "Moon-Rock", "Moon-Crystal"};

const char* const stationKindNames[NUMSTATIONKINDS] = {
    "City",   "Sawmill",   "CoalMine",  "IronMine", "CopperMine", "Smelter", "Farm",
    "Bakery", "Warehouse", "Spaceport", "MoonBase", "Quarry",     "MoonLab", "University"};

const char* const stationModelNames[NUMSTATIONKINDS] = {
    "trainstop", "sawmill",   "stacker",     "stacker",     "stacker", "smelter", "grainsilos",
    "bakery",    "warehouse", "launchtower", "launchtower", "stacker", "moonlab", "university"};

// Bit p set means the kind takes in product p: the smelter's 0x1c is bits 2, 3 and 4, so Coal,
// Iron-Ore and Copper-Ore. Loading compares each station's saved masks with these tables, so a
// changed recipe makes games saved with the old one be refused.
const uint32_t kindSources[NUMSTATIONKINDS] = {0x180, 0,    0,    0,     0, 0x1c,  0,
                                               0x40,  0x22, 0x80, 0x400, 0, 0x280, 0x400};
// At most one bit per kind, because GetOutputProduct reports a single product. The spaceport and
// the moon base mirror each other: what one takes in, the other gives out.
const uint32_t kindOutputs[NUMSTATIONKINDS] = {0,    0x2,   0x4,   0x8,  0x10,  0x20,  0x40,
                                               0x80, 0x100, 0x400, 0x80, 0x200, 0x400, 0};

void Stations::Reset() {
  m_cnt = 0;
  m_ticks = 0;
  m_service = 0;
  for (FixedString& s : m_name) s.Clear();
  memset(m_attrib, 0, sizeof m_attrib);
  memset(m_source, 0, sizeof m_source);
  memset(m_output, 0, sizeof m_output);
  memset(m_loc, 0, sizeof m_loc);
  memset(m_connections, 0, sizeof m_connections);
  memset(m_numconnections, 0, sizeof m_numconnections);
  memset(m_platform, 0, sizeof m_platform);
  // All bits set reads as -1 in a signed integer, while the other arrays start from zero.
  memset(m_feeds, 0xFF, sizeof m_feeds);
  memset(m_numfeeds, 0, sizeof m_numfeeds);
  memset(m_inventory, 0, sizeof m_inventory);
}

Stations::Stations(World* w) : world(w) { Reset(); }

Stations::~Stations() {
  LOGI("Cleaned up %d stations.", m_cnt);
  m_cnt = 0;
}

void Stations::SendEvent(const char* text) const { world->SendEvent(text); }

// -- The table ---------------------------------------------------------------------------------

// Takes slot m_cnt for a station of `kind` on `tile` with empty stock and no connections.
int32_t Stations::SlotFill(int32_t kind, int32_t tile) {
  // There is no bounds check here: both callers refuse once m_cnt has reached MAXSTATIONS. The
  // slot may be one that a demolished last station gave back, so its old stock and connections
  // have to be wiped.
  int32_t nr = m_cnt++;
  m_loc[nr] = tile;
  m_attrib[nr] = 1u << kind;
  m_source[nr] = kindSources[kind];
  m_output[nr] = kindOutputs[kind];
  memset(m_inventory[nr], 0, sizeof m_inventory[nr]);
  m_numconnections[nr] = 0;
  // The number is the slot, so a smelter in slot 7 is called "Smelter-07".
  m_name[nr].Format("%s-%02d", stationKindNames[kind], nr);
  return nr;
}

// The ring of neighbours becomes urban as well, and AddStation refuses urban tiles, so it cannot
// put another station directly beside this one.
void Stations::TileMarkStation(int32_t tile) {
  TileNode& node = world->m_globe.m_nodes[tile];
  node.attrib |= TA_URBAN | TA_STATION;
  for (int e = 0; e < node.cardinality; e++) {
    int32_t nb = node.neighbours[e];
    if (world->IsTile(nb)) world->m_globe.m_nodes[nb].attrib |= TA_URBAN;
  }
}

// Every refusal comes before SlotFill, so a result of -1 means that no slot was taken.
int32_t Stations::AddStation(int32_t kind, int32_t tile) {
  if (m_cnt >= MAXSTATIONS) return -1;
  if (!ASSERT(kind >= 0 && kind < NUMSTATIONKINDS, "kind %d", kind) || !world->IsTile(tile)) {
    return -1;
  }
  Globe& g = world->m_globe;
  const TileNode& node = g.m_nodes[tile];
  const int32_t h = node.height;
  if (node.cardinality != 6 || (node.attrib & TA_URBAN) || h < 1) return -1;
  // The track runs between two opposite neighbours that are no higher than the tile; the
  // last such pair wins.
  int32_t fr = -1, to = -1;
  // On a six-sided tile, neighbour e lies opposite neighbour e + 3, so three rounds cover the
  // pairs 0-3, 1-4 and 2-5. This is why other cardinalities were turned away above.
  for (int e = 0; e < 3; e++) {
    int32_t a = node.neighbours[e], b = node.neighbours[e + 3];
    if (!world->IsTile(a) || !world->IsTile(b)) continue;
    if (h >= g.m_nodes[a].height && h >= g.m_nodes[b].height) {
      fr = a;
      to = b;
    }
  }
  if (fr < 0) return -1;
  g.AlignTile(fr, tile, to);
  // The lower end of the track decides. With h = 5, ends at 4 and 2 pass (a drop of 3), while ends
  // at 4 and 1 are refused (a drop of 4).
  const int32_t low =
      g.m_nodes[fr].height < g.m_nodes[to].height ? g.m_nodes[fr].height : g.m_nodes[to].height;
  if (h - low > 3) return -1;
  if ((g.m_nodes[fr].attrib | g.m_nodes[to].attrib) & TA_CITY) return -1;
  int32_t nr = SlotFill(kind, tile);
  world->m_trees.ClearTile(tile);
  world->m_rocks.ClearTile(tile);
  world->m_minerals.RemoveDeposit(tile, 3);
  world->m_buildings.Add(stationModelNames[kind], tile, 0);
  TileMarkStation(tile);
  // Old track goes before the station's own is laid, so that the removal cannot touch the new
  // pieces.
  world->m_rails.RemoveAtTile(tile);
  world->m_rails.AddTwinPieces(fr, tile, to);
  return nr;
}

// The kind follows from the world, and the unnamed parameters are ignored. Unlike AddStation, this
// fills the slot and marks the tile but adds no building or track.
int32_t Stations::AddSpaceport(int32_t, int32_t tile, int32_t) {
  if (m_cnt >= MAXSTATIONS || !world->IsTile(tile)) return -1;
  const TileNode& node = world->m_globe.m_nodes[tile];
  if (node.cardinality != 6 || node.height < 1) return -1;
  int32_t nr = SlotFill(world->m_index == WORLD_PLANET ? SK_SPACEPORT : SK_MOONBASE, tile);
  TileMarkStation(tile);
  return nr;
}

bool Stations::RemoveStation(int32_t tile) {
  int32_t nr = FindByTile(tile);
  if (nr < 0) return false;
  world->m_buildings.RemoveAtTile(tile);
  world->m_globe.m_nodes[tile].attrib &= ~(TA_URBAN | TA_STATION);
  // The slot keeps its number and data, since connections may still name it. Only the last slot is
  // given back: of stations 0, 1 and 2, removing 1 leaves the count at 3, and removing 2
  // afterwards brings it to 2 with slot 1 still flagged.
  m_attrib[nr] |= SA_DELETED;
  if (nr == m_cnt - 1) m_cnt--;
  return true;
}

int32_t Stations::RemoveConnectionsTo(int32_t s) {
  int32_t removed = 0;
  for (int32_t nr = 0; nr < m_cnt; nr++) {
    // A reference, so the decrement below shortens the stored list itself.
    int32_t& n = m_numconnections[nr];
    for (int32_t i = 0; i < n;) {
      if (m_connections[nr][i].station != s) {
        i++;
        continue;
      }
      // The last entry fills the gap, so the order of connections is not kept. The index stays
      // where it is because the entry moved in has not been tested yet.
      m_connections[nr][i] = m_connections[nr][n - 1];
      n--;
      removed++;
    }
  }
  return removed;
}

int32_t Stations::FindByTile(int32_t tile) const {
  for (int32_t nr = 0; nr < m_cnt; nr++) {
    // Demolished slots keep their tile number and must be skipped, or they would hide a newer
    // station on the same tile.
    if (m_loc[nr] == tile && !SA_TEST(m_attrib[nr], SA_DELETED)) return nr;
  }
  return -1;
}

int32_t Stations::StopTile(int32_t nr) const {
  // The bound is MAXSTATIONS and not m_cnt: a station demolished off the end of the table lies
  // past the count, yet its tile can still be asked for. A slot that was never used has no deleted
  // bit and gives -1.
  if (nr < 0 || nr >= MAXSTATIONS) return -1;
  return IsStation(nr) || SA_TEST(m_attrib[nr], SA_DELETED) ? m_loc[nr] : -1;
}

Vec3 Stations::GetPosition(int32_t nr) const {
  if (!ASSERT(IsStation(nr), "station %d outside [0,%d)", nr, m_cnt)) return {0.0f, 0.0f, 0.0f};
  return world->m_globe.GetTilePos(m_loc[nr]);
}

// Gives -1 for cities and universities too, whose output mask is empty, so callers must test the
// result before using it as an index.
int32_t Stations::GetOutputProduct(int32_t nr) const {
  if (!IsStation(nr)) return -1;
  for (int32_t p = 0; p < NUMPRODUCTS; p++) {
    if (m_output[nr] & (1u << p)) return p;
  }
  return -1;
}

int32_t Stations::GetProducts(int32_t nr, int32_t* products, int32_t max) const {
  if (!IsStation(nr)) return 0;
  int32_t n = 0;
  // Inputs come first, then the output, cut off at `max`. A smelter yields 2, 3, 4, 5.
  for (const uint32_t mask : {m_source[nr], m_output[nr]}) {
    for (int32_t p = 0; p < NUMPRODUCTS && n < max; p++) {
      if (mask & (1u << p)) products[n++] = p;
    }
  }
  return n;
}

// A demolished station keeps its data but takes nothing in, so no route can go on trading
// with it.
bool Stations::AcceptsProduct(int32_t nr, int32_t p) const {
  if (!IsLive(nr) || p < 0 || p >= NUMPRODUCTS) return false;
  // The stock is tested as it stands before a delivery, so STOCKLIMIT closes the intake but does
  // not cap the stock.
  return (m_source[nr] & (1u << p)) && m_inventory[nr][p] < STOCKLIMIT;
}

void Stations::Consume(int32_t nr, int32_t p) {
  int32_t& stock = m_inventory[nr][p];
  // Takes at most 45 and stops at zero: a stock of 100 goes to 55, 10 and then 0. Loading refuses
  // negative stock, so this floor must hold.
  if (stock > 0) stock -= stock < 45 ? stock : 45;
}

// -- The periodic update -----------------------------------------------------------------------

int32_t StationsServicePercent(int32_t started, int32_t waiting) {
  // Nothing to count (a planet without industries) is no service at all, not 0/0.
  if (started + waiting <= 0) return 0;
  // Rounded to the nearest whole number: 2 started and 1 waiting give 67.
  return (int32_t)roundf((float)started * 100.0f / (float)(started + waiting));
}

void Stations::Update() {
  // The counter is tested before it is raised, so the first call after a reset does the work, then
  // one call in every STATIONS_UPDATE_PERIOD. The counter is saved, so a loaded game keeps its
  // rhythm.
  if (m_ticks++ % STATIONS_UPDATE_PERIOD != 0) return;
  int32_t started = 0, waiting = 0;
  Economy* economy = world->m_solarsystem ? &world->m_solarsystem->m_economy : nullptr;
  for (int32_t nr = 0; nr < m_cnt; nr++) {
    // A copy from before production: status bits that change during this pass are counted in the
    // next one.
    const uint32_t a = m_attrib[nr];
    if (SA_TEST(a, SA_DELETED)) continue;
    const bool served = SA_TEST(a, SA_SERVED);
    if (SA_TEST(a, 1u << SK_CITY)) {
      if (served) {
        Consume(nr, PR_FOOD);
        Consume(nr, PR_GOODS);
      }
      // Cities only consume, and they stay out of the service percentage.
      continue;
    }
    if (served) {
      int32_t u = Produce(nr);
      int32_t p = GetOutputProduct(nr);
      // A university has no output, and its -1 must not index the totals. A world without a solar
      // system keeps no totals.
      if (p >= 0 && economy) economy->m_production[p] += (uint32_t)u;
      CheckStorage(nr);
    }
    if (SA_TEST(a, SA_STARTED)) {
      started++;
    } else {
      waiting++;
    }
  }
  // Not part of the saved record, so it is worked out afresh here.
  m_service = StationsServicePercent(started, waiting);
}

// -- Station panel -----------------------------------------------------------------------------

int32_t Stations::GetInfoLines(int32_t nr, const char** name,
                               const char* lines[STATIONS_INFO_LINES]) const {
  // The lines point into this static buffer and the next call overwrites them, so a caller must
  // use or copy them before asking again.
  static char text[STATIONS_INFO_LINES][80];
  if (!ASSERT(IsStation(nr), "station %d outside [0,%d)", nr, m_cnt)) {
    *name = "-";
    return 0;
  }
  *name = m_name[nr].text;
  // A port passes goods on instead of making them, hence the other wording: a spaceport "ships
  // out" Food and "distributes" Moon-Crystal.
  const bool port = SA_TEST(m_attrib[nr], (1u << SK_SPACEPORT) | (1u << SK_MOONBASE));
  int32_t n = 0;
  for (int32_t p = 1; p < NUMPRODUCTS; p++) {
    if (!(m_source[nr] & (1u << p))) continue;
    snprintf(text[n], sizeof text[n], "- %s %s: %d", port ? "ships out" : "accepts",
             productNames[p], m_inventory[nr][p]);
    lines[n] = text[n];
    n++;
  }
  int32_t out = GetOutputProduct(nr);
  if (out >= 0) {
    snprintf(text[n], sizeof text[n], "- %s %s: %d", port ? "distributes" : "produces",
             productNames[out], m_inventory[nr][out]);
    lines[n] = text[n];
    n++;
  }
  snprintf(text[n], sizeof text[n], "- num connections: %d", m_numconnections[nr]);
  lines[n] = text[n];
  n++;
  const Trains& trains = world->m_trains;
  // Only the train names are cut off at the limit. The lines before them are written unchecked: up
  // to three inputs, one output and the connection count, so STATIONS_INFO_LINES must be at least
  // 5.
  for (int32_t t = 0; t < trains.m_cnt && n < STATIONS_INFO_LINES; t++) {
    if (trains.ServesStation(t, nr)) lines[n++] = trains.m_name[t].text;
  }
  return n;
}

// -- The saved record --------------------------------------------------------------------------

static_assert(STATIONS_RECORD_BYTES_PER_STATION ==
              sizeof(Stations::m_attrib[0]) + sizeof(Stations::m_source[0]) +
                  sizeof(Stations::m_output[0]) + sizeof(Stations::m_loc[0]) +
                  sizeof(Stations::m_platform[0]) + sizeof(Stations::m_name[0]) +
                  sizeof(Stations::m_numfeeds[0]) + sizeof(Stations::m_feeds[0]) +
                  sizeof(Stations::m_inventory[0]) + sizeof(Stations::m_connections[0]) +
                  sizeof(Stations::m_numconnections[0]));

// Status bits a station may carry beside its one kind bit.
static constexpr uint32_t c_stationStatusBits = SA_DELETED | SA_LACKINPUT | SA_INPUTFULL |
                                                (SA_INPUTFULL << 1) | (SA_INPUTFULL << 2) |
                                                SA_OUTPUTFULL | SA_SERVED | SA_STARTED;

// The kind of a station's attribute bits: its one kind bit's number, or -1.
static int32_t StationKindOf(uint32_t attrib) {
  const uint32_t kinds = attrib & SA_KINDMASK;
  // Clearing the lowest set bit leaves something only if there were several: 0x20 gives 0 and is
  // kind 5, while 0x21 leaves 0x20 and is refused. Exactly one bit then remains, so the loop below
  // must end.
  if (kinds == 0 || (kinds & (kinds - 1)) != 0) return -1;
  int32_t kind = 0;
  while (!(kinds & (1u << kind))) kind++;
  return kind;
}

// The first fault of station nr's own fields, or null: one kind with that kind's recipe, a
// live station on a tile that carries the station bit (a demolished one keeps its tile, whose
// bit has gone), stock from 0 up (deliveries have no upper limit).
static const char* StationFault(const Stations& s, int32_t nr, FixedString* text) {
  const Globe& g = s.world->m_globe;
  if (!FixedStringIsSound(s.m_name[nr])) {
    return text->Format("m_name of station %d is not terminated", nr);
  }
  // The kind is settled before it indexes the recipe tables.
  const int32_t kind = StationKindOf(s.m_attrib[nr]);
  if (kind < 0 || (s.m_attrib[nr] & ~(SA_KINDMASK | c_stationStatusBits)) != 0) {
    return text->Format("m_attrib of station %d is not one kind with its status bits", nr);
  }
  if (s.m_source[nr] != kindSources[kind]) {
    return text->Format("m_source of station %d is not its kind's", nr);
  }
  if (s.m_output[nr] != kindOutputs[kind]) {
    return text->Format("m_output of station %d is not its kind's", nr);
  }
  // This has to precede the next test, which uses the tile number as an index into the globe's
  // nodes.
  if (!g.IsTile(s.m_loc[nr])) {
    return text->Format("m_loc of station %d is not a tile of the globe", nr);
  }
  if (!SA_TEST(s.m_attrib[nr], SA_DELETED) && !(g.m_nodes[s.m_loc[nr]].attrib & TA_STATION)) {
    return text->Format("m_loc of station %d is a tile without the station bit", nr);
  }
  for (int32_t p = 0; p < NUMPRODUCTS; p++) {
    if (s.m_inventory[nr][p] < 0) {
      return text->Format("m_inventory[%d] of station %d is below 0", p, nr);
    }
  }
  if (s.m_numfeeds[nr] < 0 || s.m_numfeeds[nr] > MAXFEEDS) {
    return text->Format("m_numfeeds of station %d is outside 0..%d", nr, MAXFEEDS);
  }
  return nullptr;
}

// The first fault of station nr's connections, or null: trains of the World (they are never
// removed) and station slots (the station may since have been demolished off the table's
// end), with a finite travel time.
static const char* StationConnectionsFault(const Stations& s, int32_t nr, FixedString* text) {
  // The count is checked first because it bounds the loop over a fixed-size array.
  if (s.m_numconnections[nr] < 0 || s.m_numconnections[nr] > MAXCONNECTIONS) {
    return text->Format("m_numconnections of station %d is outside 0..%d", nr, MAXCONNECTIONS);
  }
  for (int32_t i = 0; i < s.m_numconnections[nr]; i++) {
    const StationConnection& c = s.m_connections[nr][i];
    if (c.station < 0 || c.station >= MAXSTATIONS) {
      return text->Format("m_connections[%d] of station %d names station %d", i, nr, c.station);
    }
    if (c.train < 0 || c.train >= s.world->m_trains.m_cnt) {
      return text->Format("m_connections[%d] of station %d names train %d", i, nr, c.train);
    }
    // Written as a negated range so that a NaN, which fails both comparisons, is refused along
    // with negative and infinite times.
    if (!(c.traveltime >= 0.0f && c.traveltime <= (float)WORLD_AGE_MOST)) {
      return text->Format("m_connections[%d] of station %d has a travel time that is no age", i,
                          nr);
    }
  }
  return nullptr;
}

// The first fault of a record read in place, or null: every field the game reads, against
// the globe and the trains already read.
static const char* StationsRecordFault(const Stations& s, FixedString* text) {
  for (int32_t nr = 0; nr < s.m_cnt; nr++) {
    const char* fault = StationFault(s, nr, text);
    if (!fault) fault = StationConnectionsFault(s, nr, text);
    if (fault) return fault;
  }
  return nullptr;
}

size_t Stations::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "stations");
  // The count is read into a local and reaches m_cnt only after RecordTableCount has accepted it,
  // so a bad count never bounds a loop over the arrays.
  int32_t cnt = m_cnt;
  io.Value(cnt, "written == sizeof(m_cnt)");
  io.Value(m_ticks, "written == sizeof(m_ticks)");
  if (RecordTableCount(io, cnt, MAXSTATIONS, STATIONS_RECORD_BYTES_PER_STATION, "station")) {
    m_cnt = cnt;
    const size_t n = (size_t)cnt;
    // The order of these arrays is the file format, shared by reading and writing; a change to it
    // makes existing saves unreadable.
    RECORD_TABLE_ARRAY(io, m_attrib, n);
    RECORD_TABLE_ARRAY(io, m_source, n);
    RECORD_TABLE_ARRAY(io, m_output, n);
    RECORD_TABLE_ARRAY(io, m_loc, n);
    RECORD_TABLE_ARRAY(io, m_platform, n);
    RECORD_TABLE_ARRAY(io, m_name, n);
    RECORD_TABLE_ARRAY(io, m_numfeeds, n);
    RECORD_TABLE_ARRAY(io, m_feeds, n);
    RECORD_TABLE_ARRAY(io, m_inventory, n);
    RECORD_TABLE_ARRAY(io, m_connections, n);
    RECORD_TABLE_ARRAY(io, m_numconnections, n);
  }
  if (!RecordTableSound(io, [this](FixedString* text) { return StationsRecordFault(*this, text); })) {
    // A refused record must not leave half-read stations behind, so the table is emptied, and the
    // 0 tells the caller that it failed.
    Reset();
    return 0;
  }
  LOGI("Serialized %zu bytes for stations %s disk.", io.bytes, writing ? "to" : "from");
  return io.bytes;
}
