// What the play-through script needs to know about a saved game, read with the game's own
// loader: where a loop of track can run from a depot through a producing and a consuming
// station and back, the planet's tiles, which the scripts aim by, and which trains with which
// routes the game holds.
//
//   e2eplan loop USERDIR      shell assignments (plan_*) of the shortest such loop: the depot,
//                             the two stations, the Shift-drag of the first piece and the arrow
//                             keys that lay the rest
//   e2eplan rocket USERDIR    the same for a loop through a farm, a bakery and the spaceport,
//                             and where the moon and its spaceport are (plan_moon*)
//   e2eplan missing USERDIR TILE...  the pieces along the tiles that the track lacks
//   e2eplan tiles USERDIR     the planet's tile table (globe_tiles.h)
//   e2eplan describe USERDIR  one line per train: name, route (station names) and stage, then
//                             the number of track pieces, then one line per rocket: name,
//                             stage, payload (a train or -1) and the world it stands on or
//                             left
//
// USERDIR holds autosave.dat. Answers go to standard output; the game's log lines to stderr.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"
#include "sim/solarsys.h"
#include "tests/e2e/globe_tiles.h"

static FILE* answer = stdout;

// --- the loop --------------------------------------------------------------------------------

// Keyboard extension turns by these neighbour rotations: left, straight on, right.
struct Turn {
  int32_t delta;
  const char* key;
};
static const Turn c_turns[3] = {{3, "Up"}, {-2, "Left"}, {2, "Right"}};

static const uint64_t c_takenTile =
    TA_RAILS | TA_STATION | TA_DEPOT | TA_TUNNELIN | TA_TUNNELEX | TA_LAUNCHTOWER;

struct LoopSearch {
  const World& w;
  std::vector<uint8_t> blocked;  // tiles the loop has used or keeps for later

  explicit LoopSearch(const World& world) : w(world), blocked(size_t(world.m_globe.m_sz), 0) {}

  // A tile on which a new piece of track can be laid.
  bool Free(int32_t t) const {
    const Globe& g = w.m_globe;
    if (!g.IsTile(t) || blocked[size_t(t)]) return false;
    return g.m_nodes[t].cardinality == 6 && !(g.m_nodes[t].attrib & c_takenTile);
  }

  // The shortest run of new pieces from the piece on `cur` entered from `prev` to a piece on
  // `lastTile` that leaves it towards `exitTile`. Returns the tiles after `prev`, from `cur`
  // to `exitTile`; empty when there is none. States are (tile, entry edge).
  std::vector<int32_t> Segment(int32_t prev, int32_t cur, int32_t lastTile, int32_t exitTile) {
    const Globe& g = w.m_globe;
    if (!Free(cur)) return {};
    std::vector<int32_t> from(size_t(g.m_sz) * 6, -1);
    auto state = [&](int32_t p, int32_t c) { return c * 6 + g.FindEdge(c, p); };
    std::deque<int32_t> queue;
    const int32_t start = state(prev, cur);
    from[size_t(start)] = start;
    queue.push_back(start);
    while (!queue.empty()) {
      const int32_t s = queue.front();
      queue.pop_front();
      const int32_t c = s / 6, p = g.m_nodes[c].neighbours[s % 6];
      for (const Turn& turn : c_turns) {
        const int32_t n = g.GetRotatedNeighbour(c, p, turn.delta);
        if (c == lastTile && n == exitTile) return Trace(from, s, exitTile);
        if (!Free(n)) continue;
        const int32_t next = state(c, n);
        if (from[size_t(next)] >= 0) continue;
        from[size_t(next)] = s;
        queue.push_back(next);
      }
    }
    return {};
  }

  static std::vector<int32_t> Trace(const std::vector<int32_t>& from, int32_t s, int32_t last) {
    std::vector<int32_t> tiles{last};
    for (;;) {
      tiles.push_back(s / 6);
      if (from[size_t(s)] == s) break;
      s = from[size_t(s)];
    }
    std::reverse(tiles.begin(), tiles.end());
    return tiles;
  }
};

// The two tiles through which a station's own track runs, or false.
static bool StationEnds(const World& w, int32_t tile, int32_t ends[2]) {
  const Rails& r = w.m_rails;
  for (int32_t i = 0; i < r.m_cnt; i++) {
    if (RA_TEST(r.m_attrib[i], RA_DELETED) || r.m_mdtile[i] != tile) continue;
    ends[0] = r.m_frtile[i];
    ends[1] = r.m_totile[i];
    return true;
  }
  return false;
}

// The piece on `md` that enters from `fr` (fr given) or leaves to `to` (to given): its other end.
static int32_t PieceEnd(const World& w, int32_t fr, int32_t md, int32_t to) {
  const Rails& r = w.m_rails;
  for (int32_t i = 0; i < r.m_cnt; i++) {
    if (RA_TEST(r.m_attrib[i], RA_DELETED) || r.m_mdtile[i] != md) continue;
    if (fr >= 0 && r.m_frtile[i] == fr) return r.m_totile[i];
    if (to >= 0 && r.m_totile[i] == to) return r.m_frtile[i];
  }
  return -1;
}

struct Loop {
  int32_t depot = -1;
  std::vector<int32_t> tiles;  // the depot's exit tile, then every tile of new track and of
                               // the stops' own track, then the depot's entry tile
};

// How the loop crosses a stop: it arrives from tile `in` onto the stop's own track, which runs
// over `line` (a station's one tile, or the launch line from before its tunnel to after it),
// and leaves to tile `out`.
struct Pass {
  int32_t in = -1, out = -1;
  std::vector<int32_t> line;
};

// A station's own piece, crossed in direction `dir` (0 from its from-tile, 1 from its to-tile).
static bool StationPass(const World& w, int32_t tile, int dir, Pass* pass) {
  int32_t ends[2];
  if (!StationEnds(w, tile, ends)) return false;
  *pass = {ends[dir], ends[1 - dir], {tile}};
  return true;
}

// The spaceport's launch line, whose pieces run from the tile before the tunnel entrance over
// the tower to the tile after the tunnel exit; the tower's through piece is one-way, so the
// line is crossed from the entrance.
static bool SpaceportPass(const World& w, int32_t tile, Pass* pass) {
  const Rails& r = w.m_rails;
  const Globe& g = w.m_globe;
  for (int32_t i = 0; i < r.m_cnt; i++) {
    if (RA_TEST(r.m_attrib[i], RA_DELETED) || !RA_TEST(r.m_attrib[i], RA_TOWER) ||
        r.m_mdtile[i] != tile)
      continue;
    const int32_t fr = r.m_frtile[i], to = r.m_totile[i];
    const int32_t fr2 = g.GetOppositeNeighbour(tile, fr), to2 = g.GetOppositeNeighbour(tile, to);
    if (!g.IsTile(fr2) || !g.IsTile(to2)) return false;
    const int32_t fr3 = g.GetOppositeNeighbour(fr, fr2), to3 = g.GetOppositeNeighbour(to, to2);
    if (!g.IsTile(fr3) || !g.IsTile(to3)) return false;
    *pass = {fr3, to3, {fr2, fr, tile, to, to2}};
    return true;
  }
  return false;
}

// Depot exit -> each pass in turn -> depot entry.
static Loop LoopThrough(const World& w, int32_t depot, const std::vector<Pass>& passes) {
  const Depots& d = w.m_depots;
  const int32_t exitTile = d.m_to[depot], entryTile = d.m_fr[depot];
  const int32_t b = PieceEnd(w, d.m_md[depot], exitTile, -1);
  const int32_t a = PieceEnd(w, -1, entryTile, d.m_md[depot]);
  if (a < 0 || b < 0) return {};

  LoopSearch search(w);
  auto block = [&](std::initializer_list<int32_t> tiles, uint8_t on) {
    for (int32_t t : tiles)
      if (w.m_globe.IsTile(t)) search.blocked[size_t(t)] = on;
  };
  block({a}, 1);
  for (const Pass& p : passes) block({p.in, p.out}, 1);
  Loop loop{depot, {exitTile}};
  int32_t prev = exitTile, cur = b;
  for (size_t k = 0; k <= passes.size(); k++) {
    const bool home = k == passes.size();
    const int32_t endTile = home ? a : passes[k].in;
    const int32_t onto = home ? entryTile : passes[k].line.front();
    block({cur, endTile}, 0);
    std::vector<int32_t> part = search.Segment(prev, cur, endTile, onto);
    if (part.empty()) return {};
    for (int32_t t : part) block({t}, 1);
    loop.tiles.insert(loop.tiles.end(), part.begin(), part.end());
    if (home) break;
    loop.tiles.insert(loop.tiles.end(), passes[k].line.begin() + 1, passes[k].line.end());
    prev = passes[k].line.back();
    cur = passes[k].out;
  }
  std::vector<int32_t> sorted = loop.tiles;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return {};
  return loop;
}

// The arrow keys that lay the pieces on tiles[from..to) one after the other, each from the
// tile before it to the tile after it; a station's own piece is joined on, not laid.
static std::string KeysAlong(const Globe& g, const std::vector<int32_t>& t, size_t from,
                             size_t to) {
  std::string keys;
  for (size_t i = from; i < to && i + 1 < t.size(); i++) {
    if (g.m_nodes[t[i]].attrib & TA_STATION) continue;
    for (const Turn& turn : c_turns) {
      if (g.GetRotatedNeighbour(t[i], t[i - 1], turn.delta) == t[i + 1])
        keys += std::string(keys.empty() ? "" : " ") + turn.key;
    }
  }
  return keys;
}

static int32_t StationKind(const Stations& s, int32_t nr) {
  for (int32_t k = 0; k < NUMSTATIONKINDS; k++)
    if (s.m_attrib[nr] & (1u << k)) return k;
  return -1;
}

// A producer whose product needs no delivered input, and a station that takes it.
static bool Feeds(const Stations& s, int32_t p, int32_t c) {
  if (SA_TEST(s.m_attrib[p], SA_DELETED) || SA_TEST(s.m_attrib[c], SA_DELETED)) return false;
  if (s.m_source[p] != 0 || s.m_output[p] == 0) return false;
  const int32_t kind = StationKind(s, c);
  return kind != SK_SPACEPORT && (s.m_output[p] & s.m_source[c]) != 0;
}

// A depot and the stations a loop from it passes in order; the spaceport's launch line is
// crossed from its entrance, every other station in either direction.
struct Candidate {
  float bound;  // no loop through these places is cheaper
  float turn;   // the camera's turn from where a resumed game looks to the depot, in tiles
  int32_t d;
  std::vector<int32_t> stops;
};

// A loop costs its tiles, and the turn of the camera from where a resumed game looks (the +z
// pole) to the depot, which takes a frame per 1/24 radian: about as long as twelve tiles per
// radian take to lay and to drive. No loop is shorter than the polygon of its places counted
// in tile steps.
static Candidate CandidateOf(const World& w, int32_t d, std::vector<int32_t> stops) {
  const Globe& g = w.m_globe;
  const Vec3 dp = g.GetTilePos(w.m_depots.m_md[d]);
  const float turn = 12.0f * acosf(fminf(1.0f, fmaxf(-1.0f, Normalize(dp).z)));
  const float step = (g.GetTilePos(g.m_nodes[w.m_depots.m_md[d]].neighbours[0]) - dp).Length();
  float around = 0.0f;
  Vec3 at = dp;
  for (int32_t st : stops) {
    const Vec3 next = g.GetTilePos(w.m_stations.m_loc[st]);
    around += (next - at).Length();
    at = next;
  }
  around += (dp - at).Length();
  return {around / step + turn, turn, d, std::move(stops)};
}

// The cheapest loop of the candidates, which go from the smallest bound up and stop where no
// cheaper loop can come; *chosen is its candidate's index.
static Loop LoopCheapest(const World& w, std::vector<Candidate>& candidates, size_t* chosen) {
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& x, const Candidate& y) { return x.bound < y.bound; });
  Loop best;
  float bestCost = 0.0f;
  for (size_t i = 0; i < candidates.size(); i++) {
    const Candidate& k = candidates[i];
    if (!best.tiles.empty() && k.bound >= bestCost) break;
    const int n = int(k.stops.size());
    for (int dirs = 0; dirs < (1 << n); dirs++) {
      std::vector<Pass> passes(static_cast<size_t>(n));
      bool ok = true;
      for (int j = 0; j < n && ok; j++) {
        const int32_t st = k.stops[size_t(j)], tile = w.m_stations.m_loc[st];
        if (StationKind(w.m_stations, st) == SK_SPACEPORT) {
          ok = !(dirs >> j & 1) && SpaceportPass(w, tile, &passes[size_t(j)]);
        } else {
          ok = StationPass(w, tile, dirs >> j & 1, &passes[size_t(j)]);
        }
      }
      if (!ok) continue;
      Loop loop = LoopThrough(w, k.d, passes);
      const float cost = float(loop.tiles.size()) + k.turn;
      if (!loop.tiles.empty() && (best.tiles.empty() || cost < bestCost)) {
        best = loop;
        bestCost = cost;
        *chosen = i;
      }
    }
  }
  return best;
}

static void StopPrint(const World& w, const char* role, int32_t st) {
  const Stations& s = w.m_stations;
  fprintf(answer, "plan_%s=%d\nplan_%s_name=%s\nplan_%s_tile=%d\n", role, st, role,
          s.m_name[st].text, role, s.m_loc[st]);
}

// The depot, the number of stations, the camera's turn to the depot and the loop's tiles.
static void LoopPrint(const World& w, const Loop& loop) {
  const Globe& g = w.m_globe;
  fprintf(answer, "plan_depot=%d\nplan_depot_name=%s\n", loop.depot,
          w.m_depots.m_name[loop.depot].text);
  fprintf(answer, "plan_stations=%d\n", w.m_stations.m_cnt);
  // The camera turns to a chosen depot by 1/24 radian a frame.
  const Vec3 dp = Normalize(g.GetTilePos(w.m_depots.m_md[loop.depot]));
  fprintf(answer, "plan_turn_frames=%d\n", int(ceilf(24.0f * acosf(fminf(1.0f, fmaxf(-1.0f, dp.z))))));
  std::string tiles;
  for (int32_t tile : loop.tiles) {
    if (!tiles.empty()) tiles += ' ';
    tiles += std::to_string(tile);
  }
  fprintf(answer, "plan_tiles='%s'\n", tiles.c_str());
}

static int PlanLoop(const World& w) {
  const Stations& s = w.m_stations;
  std::vector<Candidate> candidates;
  for (int32_t d = 0; d < w.m_depots.m_cnt; d++) {
    for (int32_t p = 0; p < s.m_cnt; p++) {
      for (int32_t c = 0; c < s.m_cnt; c++) {
        if (Feeds(s, p, c)) candidates.push_back(CandidateOf(w, d, {p, c}));
      }
    }
  }
  size_t chosen = 0;
  const Loop best = LoopCheapest(w, candidates, &chosen);
  if (best.tiles.empty()) {
    fprintf(stderr, "e2eplan: no loop from a depot through a producer and its consumer\n");
    return 1;
  }
  const int32_t producer = candidates[chosen].stops[0], consumer = candidates[chosen].stops[1];
  const std::vector<int32_t>& t = best.tiles;
  LoopPrint(w, best);
  StopPrint(w, "producer", producer);
  StopPrint(w, "consumer", consumer);
  // How long the train needs in the game to make its first delivery: out of the depot to the
  // producer (which starts producing once served), on to the consumer, once round the loop
  // back to the producer (where it loads), and on to the consumer, at 2.2 tiles a second,
  // with some 5 s at each of the four stops to brake, unload, load and start again.
  const auto at = [&t](int32_t tile) {
    return int(std::find(t.begin(), t.end(), tile) - t.begin());
  };
  const int iP = at(s.m_loc[producer]), iC = at(s.m_loc[consumer]);
  const int loop = int(t.size()) + 3;  // and the three tiles through the depot
  const int driven = (iP + 2) + (iC - iP) + (loop - iC + iP) + (iC - iP);
  fprintf(answer, "plan_drive_seconds=%d\n", int(ceilf(float(driven) / 2.2f)) + 4 * 5);
  fprintf(answer, "plan_drag='%d %d %d'\nplan_keys='%s'\n", t[0], t[1], t[2],
          KeysAlong(w.m_globe, t, 2, t.size() - 1).c_str());
  return 0;
}

// A loop for the rocket: from a depot through a farm, whose grain a bakery bakes into the food
// that the spaceport takes, then over the spaceport's launch line and home. The keys cannot
// lay track on through a tunnel: the track up to the line is a Shift-drag at the depot's exit
// and keys (plan_drag, plan_keys), the track after it a second Shift-drag beyond the tunnel
// exit and keys (plan_drag2, plan_keys2).
static int PlanRocket(const World& w) {
  const Stations& s = w.m_stations;
  int32_t spaceport = -1;
  for (int32_t i = 0; i < s.m_cnt && spaceport < 0; i++)
    if (StationKind(s, i) == SK_SPACEPORT && !SA_TEST(s.m_attrib[i], SA_DELETED)) spaceport = i;
  if (spaceport < 0) {
    fprintf(stderr, "e2eplan: the planet has no spaceport\n");
    return 1;
  }
  std::vector<Candidate> candidates;
  for (int32_t d = 0; d < w.m_depots.m_cnt; d++) {
    for (int32_t f = 0; f < s.m_cnt; f++) {
      if (StationKind(s, f) != SK_FARM || SA_TEST(s.m_attrib[f], SA_DELETED)) continue;
      for (int32_t b = 0; b < s.m_cnt; b++) {
        if (StationKind(s, b) != SK_BAKERY || SA_TEST(s.m_attrib[b], SA_DELETED)) continue;
        candidates.push_back(CandidateOf(w, d, {f, b, spaceport}));
      }
    }
  }
  size_t chosen = 0;
  const Loop best = LoopCheapest(w, candidates, &chosen);
  if (best.tiles.empty()) {
    fprintf(stderr, "e2eplan: no loop from a depot through a farm, a bakery and the spaceport\n");
    return 1;
  }
  const std::vector<int32_t>& t = best.tiles;
  Pass line;
  SpaceportPass(w, s.m_loc[spaceport], &line);
  const size_t in = size_t(std::find(t.begin(), t.end(), line.in) - t.begin());
  const size_t out = size_t(std::find(t.begin(), t.end(), line.out) - t.begin());
  if (in >= out || out + 2 >= t.size()) return 1;
  LoopPrint(w, best);
  StopPrint(w, "farm", candidates[chosen].stops[0]);
  StopPrint(w, "bakery", candidates[chosen].stops[1]);
  StopPrint(w, "spaceport", spaceport);
  // Once round the loop takes the train past the three stops (the spaceport's station is
  // learned); the second round brings food to it. Both rounds at 2.2 tiles a second, with
  // some 5 s at each stop.
  fprintf(answer, "plan_drive_seconds=%d\n", int(ceilf(2.0f * float(t.size() + 3) / 2.2f)) + 6 * 5);
  // The train climbs the tower on its second pass at the earliest, when it brings the
  // bakery's food: once round the loop and on to the launch line, no stop counted.
  fprintf(answer, "plan_launch_seconds=%d\n", int(float(t.size() + 3 + in) / 2.2f));
  fprintf(answer, "plan_drag='%d %d %d'\nplan_keys='%s'\n", t[0], t[1], t[2],
          KeysAlong(w.m_globe, t, 2, in + 1).c_str());
  // Laid pieces are one-way in the direction they were laid, so the track after the line is
  // laid forwards too: the drag lays the piece on the tile beyond the line, the keys those
  // from the next tile home to the depot's entry.
  fprintf(answer, "plan_drag2='%d %d %d'\nplan_keys2='%s'\n", t[out - 1], t[out], t[out + 1],
          KeysAlong(w.m_globe, t, out + 1, t.size() - 1).c_str());
  return 0;
}

// --- the moon --------------------------------------------------------------------------------

// Where the moon stands, in planet radii from the planet's centre (the frame of the planet's
// tile table and of its '/' projection), and its radius in the same unit; nothing for a game
// without a moon. The play-throughs keep the camera from looking through it.
static void MoonPlacePrint(const SolarSystem& ss) {
  const World* planet = ss.m_wlds[WORLD_PLANET];
  const World* moon = ss.m_wlds[WORLD_MOON];
  if (!moon) return;
  const float r = planet->m_globe.m_radius;
  const Vec3 c = moon->m_trf.GetTranslation() * (1.0f / r);
  fprintf(answer, "plan_moon_centre='%f %f %f'\nplan_moon_radius=%f\n", double(c.x), double(c.y),
          double(c.z), double(moon->m_globe.m_radius / r));
}

// The moon's place and its spaceport: the station that S, pressed plan_moonport + 1 times with
// the moon shown, turns the camera to, and its tile's centre in moon radii (the frame of the
// moon's projection).
static int MoonPrint(const SolarSystem& ss) {
  const World* moon = ss.m_wlds[WORLD_MOON];
  if (!moon) {
    fprintf(stderr, "e2eplan: the game has no moon\n");
    return 1;
  }
  const Stations& s = moon->m_stations;
  int32_t port = -1;
  for (int32_t i = 0; i < s.m_cnt && port < 0; i++)
    if (StationKind(s, i) == SK_MOONBASE && !SA_TEST(s.m_attrib[i], SA_DELETED)) port = i;
  if (port < 0) {
    fprintf(stderr, "e2eplan: the moon has no spaceport (moon base)\n");
    return 1;
  }
  MoonPlacePrint(ss);
  const Vec3 at = moon->m_globe.GetTilePos(s.m_loc[port]);
  fprintf(answer, "plan_moonport=%d\nplan_moonport_at='%f %f %f'\n", port, double(at.x),
          double(at.y), double(at.z));
  return 0;
}

// --- the track -------------------------------------------------------------------------------

// The pieces of a run of tiles that the track lacks: "fr md to" for each, none when whole.
static int Missing(const World& w, int argc, char** argv) {
  const Rails& r = w.m_rails;
  for (int i = 1; i + 1 < argc; i++) {
    const int32_t fr = atoi(argv[i - 1]), md = atoi(argv[i]), to = atoi(argv[i + 1]);
    bool found = false;
    for (int32_t k = 0; k < r.m_cnt && !found; k++) {
      found = !RA_TEST(r.m_attrib[k], RA_DELETED) && r.m_frtile[k] == fr &&
              r.m_mdtile[k] == md && r.m_totile[k] == to;
    }
    if (!found) fprintf(answer, "%d %d %d\n", fr, md, to);
  }
  return 0;
}

// --- the trains ------------------------------------------------------------------------------

static int Describe(const SolarSystem& ss) {
  const World& w = *ss.m_wlds[WORLD_PLANET];
  const Trains& t = w.m_trains;
  for (int32_t nr = 0; nr < t.m_cnt; nr++) {
    std::string route;
    for (int32_t i = 0; i < t.m_routelen[nr] && i < MAXROUTELEN; i++) {
      const int32_t s = t.m_routes[nr][i].station;
      route += i ? "," : "";
      route += s >= 0 && s < w.m_stations.m_cnt ? w.m_stations.m_name[s].text : "-";
    }
    fprintf(answer, "train %s route %s stage %d\n", t.m_name[nr].text,
            route.empty() ? "-" : route.c_str(), t.m_stage[nr]);
  }
  int32_t pieces = 0;
  for (int32_t i = 0; i < w.m_rails.m_cnt; i++)
    if (!RA_TEST(w.m_rails.m_attrib[i], RA_DELETED)) pieces++;
  fprintf(answer, "rails %d\n", pieces);
  const Rocketships& r = ss.m_rocketships;
  for (int32_t i = 0; i < r.m_cnt; i++) {
    fprintf(answer, "rocket %s stage %d payload %d world %d\n", r.m_name[i].text, r.m_stage[i],
            r.m_payload[i], r.m_wld_fr[i]);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: e2eplan loop|rocket|missing|tiles|describe USERDIR ...\n");
    return 2;
  }
  // The loader logs to standard output; the answers keep it to themselves.
  answer = fdopen(dup(1), "w");
  dup2(2, 1);
  FileSetFolders(argv[2], argv[2]);
  SolarSystem* ss = SolarSystemLoad("autosave.dat");
  if (!ss) {
    fprintf(stderr, "e2eplan: cannot load %s/autosave.dat\n", argv[2]);
    return 1;
  }
  const World& planet = *ss->m_wlds[WORLD_PLANET];
  const std::string command = argv[1];
  int status = 2;
  if (command == "loop") {
    status = PlanLoop(planet);
    if (status == 0) MoonPlacePrint(*ss);
  }
  else if (command == "rocket") status = PlanRocket(planet) || MoonPrint(*ss);
  else if (command == "describe") status = Describe(*ss);
  else if (command == "missing") status = Missing(planet, argc - 3, argv + 3);
  else if (command == "tiles") {
    GlobeTilesPrint(answer, planet.m_globe);
    status = 0;
  }
  fflush(answer);
  delete ss;
  return status;
}
