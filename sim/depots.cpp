/*
 * Keeps up to MAXDEPOTS depots as parallel arrays whose rows 0 to m_cnt - 1 are in use, and
 * changes the World's terrain, track and buildings to match. Add checks the tile and its single
 * straight piece, lets Build choose a side and lay the side track, and records the result as a new
 * last row. ReleaseTrain and ListTrains then work from the entry and exit tiles stored in that
 * row. RemoveAt fills a gap with the last row, so a depot number holds only until the next
 * removal. Serialize checks the rows it reads against the globe, whose tiles must already be in
 * place by then.
 */
#include "sim/depots.h"

#include <cstring>
#include <initializer_list>

#include "engine/log.h"
#include "planet/record.h"
#include "sim/wld.h"

void Depots::Reset() {
  m_cnt = 0;
  memset(m_attrib, 0, sizeof m_attrib);
  memset(m_fr, 0, sizeof m_fr);
  memset(m_md, 0, sizeof m_md);
  memset(m_to, 0, sizeof m_to);
  memset(m_en, 0, sizeof m_en);
  memset(m_ex, 0, sizeof m_ex);
  for (FixedString& s : m_name) s.Clear();
}

Depots::Depots(World* w) : world(w) { Reset(); }

Depots::~Depots() {
  LOGI("Cleaned up %d depots.", m_cnt);
  m_cnt = 0;
}

int32_t Depots::Add(int32_t tile) {
  if (m_cnt >= MAXDEPOTS || !world->IsTile(tile)) return -1;
  int32_t found[1];
  if (world->m_trains.FindOnTile(tile, found, 1) > 0) return -1;
  const TileNode& node = world->m_globe.m_nodes[tile];
  // The side track needs the full ring of six neighbours. Build sets TA_URBAN on the three tiles
  // of a depot, so this test also refuses a tile that already belongs to one.
  if (node.cardinality != 6 || (node.attrib & TA_URBAN)) return -1;
  // Exactly one straight piece, both directions counted: two-way track takes no depot.
  Rails& rails = world->m_rails;
  int32_t pieces[c_railTileLimit];
  if (rails.GetPiecesOnTile(tile, pieces, c_railTileLimit, true, false) != 1) return -1;
  const int32_t piece = pieces[0];
  const int32_t fr = rails.m_frtile[piece], md = rails.m_mdtile[piece], to = rails.m_totile[piece];
  rails.m_attrib[piece] &= ~RA_FENCED;
  int32_t en, ex;
  if (Build(fr, md, to, &en, &ex) < 0) return -1;
  int32_t nr = m_cnt++;
  m_attrib[nr] = 0;
  m_fr[nr] = fr;
  m_md[nr] = md;
  m_to[nr] = to;
  m_en[nr] = en;
  m_ex[nr] = ex;
  // The name keeps this number even if RemoveAt later moves the row to another index.
  m_name[nr].Format("Depot%02d", nr);
  return nr;
}

// The spread of heights over the depot tile and one side's tiles, or -1 when that side
// cannot take the side track.
static int32_t DepotSideSpread(const Globe& g, int32_t md, int32_t en, int32_t ex) {
  if (!g.IsTile(en) || !g.IsTile(ex)) return -1;
  const TileNode& e = g.m_nodes[en];
  // Heights below 1 are refused because AddPiece would turn the piece on such a tile into a
  // bridge.
  if (e.cardinality != 6 || e.height < 1) return -1;
  if ((e.attrib | g.m_nodes[ex].attrib) & TA_URBAN) return -1;
  int32_t h[3] = {g.m_nodes[md].height, e.height, g.m_nodes[ex].height};
  int32_t lo = h[0], hi = h[0];
  for (int32_t v : h) {
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
  }
  // Heights 2, 5 and 3 spread over 3 levels and pass; 2, 6 and 3 spread over 4 and rule the side
  // out.
  return hi - lo < 4 ? hi - lo : -1;
}

int32_t Depots::Build(int32_t fr, int32_t md, int32_t to, int32_t* en, int32_t* ex) {
  *en = *ex = -1;
  Globe& g = world->m_globe;
  if (!g.IsTile(md) || g.m_nodes[md].cardinality != 6 || g.m_nodes[md].height < 1) return -1;
  // Each pair lies on one side of the line: en touches both fr and md, ex touches both md and to.
  // The rotation of -1 gives side 0, and 1 gives side 1.
  int32_t en0 = g.GetRotatedNeighbour(fr, md, -1), ex0 = g.GetRotatedNeighbour(md, to, -1);
  int32_t en1 = g.GetRotatedNeighbour(fr, md, 1), ex1 = g.GetRotatedNeighbour(md, to, 1);
  ASSERT(en0 >= 0);
  ASSERT(en1 >= 0);
  const int32_t spread0 = DepotSideSpread(g, md, en0, ex0);
  const int32_t spread1 = DepotSideSpread(g, md, en1, ex1);
  if (spread0 < 0 && spread1 < 0) return -1;
  // The flatter usable side wins and a tie goes to side 0: spreads 2 and 1 choose side 1, 2 and 2
  // choose side 0, -1 and 3 choose side 1. At least one side is usable here.
  const int side = spread0 < 0 || (spread1 >= 0 && spread1 < spread0) ? 1 : 0;
  *en = side ? en1 : en0;
  *ex = side ? ex1 : ex0;
  LOGI(side ? "en1 %d ex1 %d" : "en0 %d ex0 %d", *en, *ex);
  if (side == 0) {
    g.AlignTile(fr, md, to);
  } else {
    g.AlignTile(to, md, fr);
  }
  const int32_t tiles[3] = {md, *en, *ex};
  // The three tiles are brought up to the highest of them, never down: heights 2, 3 and 5 are
  // raised by 3, 2 and 0.
  int32_t level = 0;
  for (int32_t t : tiles) level = g.m_nodes[t].height > level ? g.m_nodes[t].height : level;
  for (int32_t t : tiles) {
    if (g.m_nodes[t].height < level) g.RaiseTile(t, level - g.m_nodes[t].height);
  }
  // The run of the main line is a, fr, md, to, b, so a and b are where the side track's first and
  // last pieces join it.
  const int32_t a = g.GetOppositeNeighbour(md, fr), b = g.GetOppositeNeighbour(md, to);
  for (int32_t t : {fr, md, to, *en, *ex}) {
    world->m_trees.ClearTile(t);
    world->m_rocks.ClearTile(t);
  }
  Rails& rails = world->m_rails;
  // The tile md is left out, which keeps the main-line piece (fr, md, to). The other tiles are
  // emptied first because AddPiece refuses duplicates and pieces that run against one-way track.
  // RemoveAtTile keeps a piece that a train is on.
  for (int32_t t : {fr, to, *en, *ex}) rails.RemoveAtTile(t);
  // The first two pieces lead the main line into and out of md; the other four form the way round,
  // a, fr, en, ex, to, b. All run in the direction of the main line, so the side track is one-way
  // too.
  const int32_t pieces[6][3] = {{a, fr, md},    {md, to, b},    {a, fr, *en},
                                {fr, *en, *ex}, {*en, *ex, to}, {*ex, to, b}};
  for (const auto& p : pieces) {
    int32_t nr = rails.AddPiece(p[0], p[1], p[2]);
    // AddPiece fences new pieces on land, so the fence has to come off after each one is laid. A
    // refused piece has no slot to change.
    if (nr >= 0) rails.m_attrib[nr] &= ~RA_FENCED;
  }
  // TA_DEPOT stops Rails::Extend from building across these tiles and is what DepotsRecordFault
  // looks for on loading.
  for (int32_t t : tiles) g.m_nodes[t].attrib |= TA_DEPOT | TA_URBAN;
  int32_t building = world->m_buildings.Add("traindepot", md, 0);
  world->m_buildings.Add("barrierclosed", md, 0);
  return building;
}

// Any train with its current or next piece on the side track's entry or exit tile.
bool Depots::TrainsOnSideTrack(int32_t nr) const {
  int32_t found[1];
  return world->m_trains.FindOnTile(m_en[nr], found, 1) > 0 ||
         world->m_trains.FindOnTile(m_ex[nr], found, 1) > 0;
}

int32_t Depots::ReleaseTrain(int32_t nr) {
  if (!ASSERT(IsDepot(nr), "nr>=0 && nr<m_cnt")) return -1;
  // One train on either side-track tile is enough to hold back the next, so releases wait until it
  // has moved on.
  if (TrainsOnSideTrack(nr)) return -1;
  Trains& trains = world->m_trains;
  int32_t train = trains.AddTrain(m_ex[nr]);
  if (train < 0) return -1;
  // This bit goes into the train's own attributes, not a tile's, although the tile flags share the
  // TA_ prefix.
  trains.m_attrib[train] |= TA_PARKED;
  return train;
}

int32_t Depots::FindAtTile(int32_t tile) const {
  for (int32_t nr = 0; nr < m_cnt; nr++) {
    if (m_attrib[nr] & 1) continue;
    if (m_md[nr] == tile || m_en[nr] == tile || m_ex[nr] == tile) return nr;
  }
  return -1;
}

Vec3 Depots::GetPosition(int32_t nr) const {
  if (!ASSERT(IsDepot(nr), "nr>=0 && nr<m_cnt")) return {0.0f, 0.0f, 0.0f};
  const Globe& g = world->m_globe;
  return (g.GetTilePos(m_en[nr]) + g.GetTilePos(m_ex[nr])) * 0.5f;
}

void Depots::ListTrains(int32_t nr, const char** name, const char* names[], int32_t* count) const {
  *count = 0;
  *name = "-";
  if (ASSERT(IsDepot(nr), "nr>=0 && nr<m_cnt")) {
    *name = m_name[nr].text;
    const Trains& trains = world->m_trains;
    int32_t en[DEPOTS_LIST_TRAINS], ex[DEPOTS_LIST_TRAINS];
    int32_t nen = trains.FindOnTile(m_en[nr], en, DEPOTS_LIST_TRAINS);
    int32_t nex = trains.FindOnTile(m_ex[nr], ex, DEPOTS_LIST_TRAINS);
    // Both lists are in train order: merge them, naming a train on both tiles once.
    for (int32_t i = 0, j = 0; (i < nen || j < nex) && *count < DEPOTS_LIST_TRAINS;) {
      int32_t t;
      // With trains 2 and 5 on the entry tile and 5 and 7 on the exit tile, the result is 2, 5, 7:
      // on the equal pair both indices advance.
      if (j >= nex || (i < nen && en[i] <= ex[j])) {
        t = en[i++];
        if (j < nex && ex[j] == t) j++;
      } else {
        t = ex[j++];
      }
      // The caller gets pointers into the train table, not copies, so they show whatever those
      // rows hold when they are read.
      names[(*count)++] = trains.m_name[t].text;
    }
  }
  if (*count == 0) {
    names[0] = "-";
    *count = 1;
  }
}

bool Depots::RemoveAt(int32_t tile) {
  int32_t nr = -1;
  for (int32_t i = 0; i < m_cnt && nr < 0; i++) {
    if (m_md[i] == tile || m_en[i] == tile || m_ex[i] == tile) nr = i;
  }
  if (nr < 0) return false;
  Buildings& buildings = world->m_buildings;
  // The building and the tile flags are found through row nr, so both must be dealt with before
  // the last row overwrites it.
  int32_t b = buildings.Find(m_md[nr], "traindepot");
  if (b >= 0) buildings.Remove(b);
  for (int32_t t : {m_md[nr], m_en[nr], m_ex[nr]}) {
    if (world->IsTile(t)) world->m_globe.m_nodes[t].attrib &= ~(TA_DEPOT | TA_URBAN);
  }
  // Removing depot 1 of 0 to 3 makes the former depot 3 the new depot 1. If nr is the last row, it
  // is copied onto itself and simply falls outside the count.
  const int32_t last = --m_cnt;
  m_attrib[nr] = m_attrib[last];
  m_fr[nr] = m_fr[last];
  m_md[nr] = m_md[last];
  m_to[nr] = m_to[last];
  m_en[nr] = m_en[last];
  m_ex[nr] = m_ex[last];
  m_name[nr] = m_name[last];
  return true;
}

// The six four-byte fields take 24 of the 280 bytes, which leaves 256 for the name. A new saved
// field must be added here, to the constant and to Serialize.
static_assert(DEPOTS_RECORD_BYTES_PER_DEPOT ==
              sizeof(Depots::m_attrib[0]) + sizeof(Depots::m_fr[0]) + sizeof(Depots::m_md[0]) +
                  sizeof(Depots::m_to[0]) + sizeof(Depots::m_en[0]) + sizeof(Depots::m_ex[0]) +
                  sizeof(Depots::m_name[0]));

// The first fault of a record read in place, or null. Every tile a depot names is looked up
// in the globe's tables (positions, flags, buildings): the main line's tiles fr and to and
// the side track's en and ex border the depot tile md, and md, en and ex carry the depot bit
// (a removed depot leaves the table, which closes up).
static const char* DepotsRecordFault(const Depots& d, FixedString* text) {
  const Globe& g = d.world->m_globe;
  for (int32_t nr = 0; nr < d.m_cnt; nr++) {
    if (!FixedStringIsSound(d.m_name[nr])) {
      return text->Format("m_name of depot %d is not terminated", nr);
    }
    if (d.m_attrib[nr] > 1) {
      return text->Format("m_attrib of depot %d has bits other than bit 0", nr);
    }
    const int32_t md = d.m_md[nr];
    if (!g.IsTile(md) || !(g.m_nodes[md].attrib & TA_DEPOT)) {
      return text->Format("m_md of depot %d is not a tile with the depot bit", nr);
    }
    const struct {
      int32_t tile;
      const char* field;
      bool depot;
    } around[] = {{d.m_fr[nr], "m_fr", false},
                  {d.m_to[nr], "m_to", false},
                  {d.m_en[nr], "m_en", true},
                  {d.m_ex[nr], "m_ex", true}};
    for (const auto& a : around) {
      // The IsTile test comes first, so FindEdge and the m_nodes lookup below get only tiles of
      // the grid.
      if (!g.IsTile(a.tile) || g.FindEdge(md, a.tile) < 0) {
        return text->Format("%s of depot %d is not a tile beside its m_md", a.field, nr);
      }
      if (a.depot && !(g.m_nodes[a.tile].attrib & TA_DEPOT)) {
        return text->Format("%s of depot %d is a tile without the depot bit", a.field, nr);
      }
    }
  }
  return nullptr;
}

size_t Depots::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "depots");
  // The count goes through a local, so m_cnt changes only after RecordTableCount has accepted the
  // value against MAXDEPOTS.
  int32_t cnt = m_cnt;
  io.Value(cnt, "written == sizeof(m_cnt)");
  if (RecordTableCount(io, cnt, MAXDEPOTS, DEPOTS_RECORD_BYTES_PER_DEPOT, "depot")) {
    m_cnt = cnt;
    const size_t n = (size_t)cnt;
    RECORD_TABLE_ARRAY(io, m_attrib, n);
    RECORD_TABLE_ARRAY(io, m_fr, n);
    RECORD_TABLE_ARRAY(io, m_md, n);
    RECORD_TABLE_ARRAY(io, m_to, n);
    RECORD_TABLE_ARRAY(io, m_en, n);
    RECORD_TABLE_ARRAY(io, m_ex, n);
    RECORD_TABLE_ARRAY(io, m_name, n);
  }
  // The arrays were read in place, so the earlier depots cannot be brought back after a refusal;
  // the table is emptied instead.
  if (!RecordTableSound(io, [this](FixedString* text) { return DepotsRecordFault(*this, text); })) {
    Reset();
    return 0;
  }
  LOGI("Serialized %zu bytes for depots %s disk.", io.bytes, writing ? "to" : "from");
  return io.bytes;
}
