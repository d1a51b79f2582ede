/*
 * Runs the trains of a World as a stage machine: a train plans a path to its next stop, drives,
 * pulls in, unloads, loads and plans again, with idling and rocket travel beside that loop. Update
 * advances the trains, and SetStage does the work due on entering a stage. Path searches go out
 * through the single buffer m_plan, and a result passes from PlanHandOver to CollectPath before
 * its train may drive. Rails and stations are reached through link functions that the constructor
 * fills in.
 */
#include "sim/trains.h"

#include <cstdlib>
#include <cstring>

#include "engine/log.h"
#include "planet/record.h"
#include "sim/sim.h"
#include "sim/wld.h"

// AddTrain draws through this pointer, so putting another function here makes its choice of
// direction repeatable.
int (*trainsRand)() = rand;

static constexpr float c_stopDelay = 1.2f;       // seconds to unload, and again to load
static constexpr float c_coolOffAfterFail = 3.0f;

// The rails ask where the trains stand to count the trains on a piece, to set signals and to
// keep the track a train aboard a rocket will roll back onto.
static int TrainsPlacesGet(void* owner, RailTrainPlace* out, int max) {
  const Trains* t = (const Trains*)owner;
  int n = 0;
  for (int32_t nr = 0; nr < t->m_cnt && n < max; nr++) {
    int32_t aboard = t->m_stage[nr] == TS_ONROCKET;
    // No train is skipped, so entry n describes train n; a max below m_cnt cuts off the highest
    // numbers.
    out[n++] = {t->m_src[nr], t->m_dst[nr], t->m_progress[nr], aboard};
  }
  return n;
}

// The 0xFF fills make signed integers read -1, so unused slots have no route, no station and no
// remembered dead end; AddTrain sets route length and cargo to 0 for a slot it takes. m_plan and
// m_requestInFlight are left alone, and a search result that arrives after a reset is dropped by
// PlanHandOver.
void Trains::Reset() {
  Trains& t = *this;
  t.m_cnt = 0;
  for (FixedString& s : t.m_name) s.Clear();
  memset(t.m_attrib, 0, sizeof t.m_attrib);
  memset(t.m_stage, 0, sizeof t.m_stage);
  memset(t.m_src, 0, sizeof t.m_src);
  memset(t.m_dst, 0, sizeof t.m_dst);
  memset(t.m_progress, 0, sizeof t.m_progress);
  memset(t.m_speed, 0, sizeof t.m_speed);
  memset(t.m_tgtspeed, 0, sizeof t.m_tgtspeed);
  memset(t.m_routelen, 0xFF, sizeof t.m_routelen);
  memset(t.m_routes, 0xFF, sizeof t.m_routes);
  memset(t.m_cargo, 0xFF, sizeof t.m_cargo);
  memset(t.m_routeidx, 0, sizeof t.m_routeidx);
  memset(t.m_routelastvisit, 0, sizeof t.m_routelastvisit);
  memset(t.m_loaddelay, 0, sizeof t.m_loaddelay);
  memset(t.m_unloaddelay, 0, sizeof t.m_unloaddelay);
  memset(t.m_maintdelay, 0, sizeof t.m_maintdelay);
  memset(t.m_path, 0, sizeof t.m_path);
  memset(t.m_pathlen, 0, sizeof t.m_pathlen);
  memset(t.m_pathgoal, 0, sizeof t.m_pathgoal);
  memset(t.m_pathRequested, 0, sizeof t.m_pathRequested);
  memset(t.m_pathFormulated, 0, sizeof t.m_pathFormulated);
  memset(t.m_followingPath, 0, sizeof t.m_followingPath);
  memset(t.m_pathCosts, 0, sizeof t.m_pathCosts);
  memset(t.m_coolOffPeriod, 0, sizeof t.m_coolOffPeriod);
  memset(t.m_deadEndPiece, 0xFF, sizeof t.m_deadEndPiece);
  memset(t.m_deadEndChanges, 0, sizeof t.m_deadEndChanges);
}

// The stops come from the World's stations; tests may put other links in. A demolished
// station's tile stays a stop: trains still drive there and stop, and trade nothing.
static int32_t TrainsStationTile(void* owner, int32_t station) {
  return ((const World*)owner)->m_stations.StopTile(station);
}

static int32_t TrainsStationOnTile(void* owner, int32_t tile) {
  return ((const World*)owner)->m_stations.FindByTile(tile);
}

static int32_t TrainsUnload(void* owner, int32_t station, int32_t nr) {
  return ((World*)owner)->m_stations.UnloadTrain(station, nr);
}

static int32_t TrainsLoad(void* owner, int32_t station, int32_t nr) {
  return ((World*)owner)->m_stations.LoadTrain(station, nr);
}

// The World's rails must exist before this runs, because their links are written here. The
// stations are touched only when a link is called. The rails keep a pointer to this object, so it
// must stay at its address until the destructor clears it.
Trains::Trains(World* w) : world(w), m_requestInFlight(0) {
  Reset();
  m_links.owner = w;
  m_links.stationTile = TrainsStationTile;
  m_links.stationOnTile = TrainsStationOnTile;
  m_links.unloadTrain = TrainsUnload;
  m_links.loadTrain = TrainsLoad;
  world->m_rails.m_links.trainPlaces = TrainsPlacesGet;
  world->m_rails.m_links.trainsOwner = this;
}

Trains::~Trains() {
  // A search for this object may still be queued or running on the planning thread; after
  // this the service holds nothing of it.
  PathingCancel(&m_plan);
  LOGI("Cleaned up %d trains.", m_cnt);
  m_cnt = 0;
  // From here on the rails can no longer call back into an object that is going away.
  world->m_rails.m_links.trainPlaces = nullptr;
  world->m_rails.m_links.trainsOwner = nullptr;
}

void Trains::SendEvent(const char* text) const { world->SendEvent(text); }

// A train between two pieces belongs to the nearer one: at progress 0.49 it is on the source tile,
// at 0.5 on the destination tile. The result is -1 when that piece does not exist.
int32_t Trains::CurrentTile(int32_t nr) const {
  int32_t piece = m_progress[nr] >= 0.5f ? m_dst[nr] : m_src[nr];
  return world->m_rails.IsPiece(piece) ? world->m_rails.m_mdtile[piece] : -1;
}

// The tile of the station in route slot idx; with stationOnly, -1 unless the slot is a stop.
static int32_t StopTileOf(const Trains& t, int32_t nr, int32_t idx, bool stationOnly) {
  const TrainRouteSlot& slot = t.m_routes[nr][idx];
  if ((stationOnly && slot.type != 1) || slot.station < 0 || !t.m_links.stationTile) return -1;
  return t.m_links.stationTile(t.m_links.owner, slot.station);
}

// -- Stages ------------------------------------------------------------------------------------

// A train that stops for good (a stop, idle, aboard a rocket) stops steering and wants no plan.
static void TrainRest(Trains& t, int32_t nr) {
  // SetStage drops this flag again for driving and rolling off; an idle train needs Start.
  t.m_attrib[nr] |= TA_PARKED;
  t.m_followingPath[nr] = 0;
  t.m_pathgoal[nr].tile = -1;
  t.PlanCancel(nr);
}

static void TrainUnloadEnter(Trains& t, int32_t nr) {
  int32_t idx = t.m_routeidx[nr];
  if (ASSERT(idx >= 0 && idx < t.m_routelen[nr] && idx < MAXROUTELEN, "idx < m_routelen[nr]")) {
    // Stations subtract this stamp from the World's age at later stops to learn travel times. It
    // is taken on arrival, so a learned time includes the 2.4 seconds spent standing at this stop.
    t.m_routelastvisit[nr][idx] = t.world->m_age;
    const TrainRouteSlot& slot = t.m_routes[nr][idx];
    if (slot.type == 1 && slot.station >= 0 && t.m_links.unloadTrain) {
      int32_t n = t.m_links.unloadTrain(t.m_links.owner, slot.station, nr);
      FixedString text;
      // The station returns -1 when its connection list is full, which must not reach the
      // statistics as a delivery count.
      if (n > 0) t.world->SendEvent(SimEvtIntStat(text, "s_deliveries", n));
    }
  }
  t.m_unloaddelay[nr] = c_stopDelay;
  TrainRest(t, nr);
}

// The stage is stored before its entry work runs, because that work may change it again:
// RequestPath can send the train to TS_IDLE, and storing the stage afterwards would undo that.
void Trains::SetStage(int32_t nr, int32_t stage) {
  m_stage[nr] = stage;
  switch (stage) {
    case TS_PLAN: RequestPath(nr); break;
    case TS_DRIVE: m_attrib[nr] &= ~TA_PARKED; break;
    case TS_ARRIVE: break;
    case TS_UNLOAD: TrainUnloadEnter(*this, nr); break;
    case TS_LOAD: LoadAtStop(nr); break;
    case TS_IDLE: TrainRest(*this, nr); break;
    case TS_ONROCKET:
      TrainRest(*this, nr);
      m_progress[nr] = 0.0f;
      break;
    case TS_ROLLOFF:
      m_progress[nr] = 1.0f;
      m_attrib[nr] &= ~TA_PARKED;
      break;
    default: LOGE("Invalid train stage %d for train %d", stage, nr); break;
  }
}

// Back down from the tower piece onto the piece through the tower tile, towards the spaceport.
// Without a laid piece through the tower tile the train waits at the foot of the tower; it
// says so once and looks again only after the track changed.
static void TrainRollOff(Trains& t, int32_t nr, float dt) {
  // Progress starts at 1 and falls by 0.1 per second, so the way down takes ten seconds.
  t.m_progress[nr] -= 0.1f * dt;
  if (t.m_progress[nr] > 0.0f) return;
  t.m_progress[nr] = 0.0f;
  const Rails& rails = t.world->m_rails;
  if (t.m_deadEndPiece[nr] == t.m_src[nr] && t.m_deadEndChanges[nr] == rails.m_changes) return;
  int32_t succ[c_railLinkLimit];
  int32_t numc = rails.IsPiece(t.m_src[nr]) ? rails.GetSuccessors(t.m_src[nr], succ, c_railLinkLimit) : 0;
  int32_t through = -1;
  for (int32_t i = 0; i < numc; i++) {
    // The tower piece is still m_dst, so the successor that differs from it is the track leading
    // away.
    if (succ[i] != t.m_dst[nr]) through = succ[i];
  }
  if (!rails.IsPiece(through) || RA_TEST(rails.m_attrib[through], RA_TOWER)) {
    LOGE("Train %d cannot roll off the launch tower: no track through the tower tile.", nr);
    t.m_deadEndPiece[nr] = t.m_src[nr];
    t.m_deadEndChanges[nr] = rails.m_changes;
    return;
  }
  ASSERT(numc == 2, "numc==2");
  LOGI("Train %d rolled off the launch tower.", nr);
  // With progress at 0 the train now stands at the start of the way to the new piece, and
  // TS_ARRIVE takes it there without a plan.
  t.m_dst[nr] = through;
  t.SetStage(nr, TS_ARRIVE);
}

static void TrainPlanStep(Trains& t, int32_t nr) {
  if (!t.m_pathRequested[nr]) {
    // Entering the stage again calls RequestPath, so a planning train without a pending request
    // asks anew.
    t.SetStage(nr, TS_PLAN);
    return;
  }
  if (!t.CollectPath(nr)) return;
  int32_t cost = t.m_pathCosts[nr];
  if (cost == 0) {
    // The piece ahead already lies on the goal tile: pull in there.
    t.m_attrib[nr] &= ~TA_PLANFAILED;
    t.SetStage(nr, TS_ARRIVE);
  } else if (cost < 0) {
    LOGI("Plan failed for train %d. pathcost = %d", nr, cost);
    t.m_attrib[nr] |= TA_PLANFAILED;
    // This files the next request at once; the cool-off time set by CollectPath goes to the path
    // service with it.
    t.SetStage(nr, TS_PLAN);
  } else {
    t.m_attrib[nr] &= ~TA_PLANFAILED;
    t.SetStage(nr, TS_DRIVE);
  }
}

void Trains::Update(float dt) {
  // The finished plan first: that frees the service for this object's next request.
  PlanHandOver();
  SubmitPathRequest(dt);
  const Rails& rails = world->m_rails;
  for (int32_t nr = 0; nr < m_cnt; nr++) {
    switch (m_stage[nr]) {
      case TS_PLAN: TrainPlanStep(*this, nr); break;
      case TS_DRIVE:
        if (!(m_attrib[nr] & TA_PARKED)) Move(nr, dt);
        // Movement may have sent the train back to planning at a junction.
        if (m_stage[nr] == TS_DRIVE && rails.IsPiece(m_dst[nr]) &&
            rails.m_mdtile[m_dst[nr]] == m_pathgoal[nr].tile) {
          // The destination piece lies on the goal tile, but the train has yet to reach it;
          // TS_ARRIVE covers the rest, up to progress 1.
          SetStage(nr, TS_ARRIVE);
        }
        break;
      case TS_ARRIVE:
        // The parked flag is not tested here: a train that comes straight from planning at cost 0
        // may still carry it from its last stop.
        Move(nr, dt);
        if (m_stage[nr] == TS_ARRIVE && m_progress[nr] >= 1.0f) SetStage(nr, TS_UNLOAD);
        break;
      case TS_UNLOAD:
        m_unloaddelay[nr] -= dt;
        if (m_unloaddelay[nr] <= 0.0f) SetStage(nr, TS_LOAD);
        break;
      case TS_LOAD:
        m_loaddelay[nr] -= dt;
        if (m_loaddelay[nr] <= 0.0f) SetStage(nr, TS_PLAN);
        break;
      case TS_IDLE:
        if (m_maintdelay[nr] > 0.0f) m_maintdelay[nr] -= dt;
        // Start clears the parked flag but changes no stage, so a started train leaves here only
        // once its maintenance delay is over and its route has at least two stops.
        if (m_maintdelay[nr] <= 0.0f && m_routelen[nr] >= 2 && !(m_attrib[nr] & TA_PARKED)) {
          SetStage(nr, TS_PLAN);
        }
        break;
      case TS_ONROCKET:
        // A negative answer means that no ship carries this train any more, so it rolls off.
        if (!m_links.shipByPayload ||
            m_links.shipByPayload(m_links.owner, nr, world->m_index) < 0) {
          SetStage(nr, TS_ROLLOFF);
        }
        break;
      case TS_ROLLOFF: TrainRollOff(*this, nr, dt); break;
      default: LOGE("Invalid train stage %d for train %d", m_stage[nr], nr); break;
    }
  }
}

// Returns false only for a train without a route; starting one that is already under way changes
// nothing.
bool Trains::Start(int32_t nr) {
  if (m_routelen[nr] < 1) return false;
  if (!(m_attrib[nr] & TA_PARKED)) return true;
  m_attrib[nr] &= ~TA_PARKED;
  // A train in the middle of a stop or a plan keeps the stop it is serving.
  if (m_stage[nr] != TS_IDLE) return true;
  // A train started from idle begins its route at the first stop, wherever it stood in the route
  // before.
  m_routeidx[nr] = 0;
  int32_t tile = CurrentTile(nr);
  if (tile >= 0 && (world->TileAttrib(tile) & TA_DEPOT)) {
    FixedString text;
    SendEvent(SimEvtNewsflash(text, 1, m_name[nr].text, "starts_its_maiden_trip"));
  }
  return true;
}

// -- The trains' side of planning --------------------------------------------------------------

void Trains::RequestPath(int32_t nr) {
  // The old path is dropped first, so it is gone even when no new request follows.
  m_followingPath[nr] = 0;
  m_pathlen[nr] = 0;
  if (m_routelen[nr] < 1) return;
  int32_t idx = m_routeidx[nr];
  if (!ASSERT(idx >= 0 && idx < m_routelen[nr] && idx < MAXROUTELEN, "idx < m_routelen[nr]")) {
    return;
  }
  int32_t target = StopTileOf(*this, nr, idx, true);
  ASSERT(target >= 0, "tgttile >= 0");
  int32_t here = CurrentTile(nr);
  if (target == here) {
    LOGE("We are already at tile %d of station %d of route point %d.", target,
         m_routes[nr][idx].station, idx);
    // Only the next slot is tried, wrapping at the end: in a route of 3, slot 2 is followed by
    // slot 0.
    idx = (idx + 1) % m_routelen[nr];
    m_routeidx[nr] = idx;
    target = StopTileOf(*this, nr, idx, false);
    if (target == here) {
      // Both stops lie on the tile the train stands on, so there is nowhere to go. Idling parks
      // the train, and it waits for Start.
      SetStage(nr, TS_IDLE);
      return;
    }
    LOGI("Trying tile %d for route point %d instead.", target, idx);
  }
  if (m_pathRequested[nr]) return;  // a pending request keeps its goal
  m_pathgoal[nr].tile = target;
  m_pathgoal[nr].mask = 0;
  m_pathFormulated[nr] = 0;
  m_pathRequested[nr] = 1;
  m_followingPath[nr] = 0;
}

// Takes the result that PlanHandOver stored, once per request; false means that the train has to
// keep waiting. The caller reads the outcome from m_pathCosts, where a negative cost is a failure.
bool Trains::CollectPath(int32_t nr) {
  if (!m_pathRequested[nr] || !m_pathFormulated[nr]) return false;
  if (m_pathCosts[nr] >= 0) {
    m_followingPath[nr] = 1;
  } else {
    m_pathlen[nr] = -1;
    m_pathFormulated[nr] = 0;
    m_coolOffPeriod[nr] = c_coolOffAfterFail;
  }
  m_pathRequested[nr] = 0;
  m_requestInFlight = 0;
  return true;
}

int32_t Trains::SubmitPathRequest(float dt) {
  const Rails& rails = world->m_rails;
  // The view hands over the trains' own arrays and the address of m_requestInFlight, so the
  // service works on live state.
  PathTrainsView trains{m_cnt,      m_pathRequested, m_pathFormulated, m_coolOffPeriod,
                        m_dst,      m_pathgoal,      m_name,           &m_requestInFlight};
  PathTrackView track{rails.m_cnt,    rails.m_attrib, rails.m_frtile,
                      rails.m_mdtile, rails.m_totile, &world->m_globe};
  return PathingSubmit(m_plan, trains, track, dt);
}

void Trains::PlanHandOver() {
  if (!PlanBufferTake(m_plan)) return;
  m_requestInFlight = 0;
  // The flags alone could not tell an old plan from a new one when a train has cancelled and asked
  // again, hence the test of m_plan.cancelled. Trains are stepped after this in Update, so a
  // stored plan is used in the same step.
  int32_t nr = m_plan.nr;
  // A result nobody waits for any more (cancelled, or its train left planning) is dropped;
  // the train asks again with its current goal when it next plans.
  bool wanted = !m_plan.cancelled && nr >= 0 && nr < m_cnt && m_stage[nr] == TS_PLAN &&
                m_pathRequested[nr] && !m_pathFormulated[nr];
  if (!wanted) return;
  // A failed search has no path to copy, and a length outside 0 to MAXPATHLEN counts as 0, which
  // keeps the copy inside m_path.
  int32_t len = m_plan.cost >= 0 ? m_plan.pathlen : 0;
  if (len < 0 || len > MAXPATHLEN) len = 0;
  memcpy(m_path[nr], m_plan.path, (size_t)len * sizeof m_path[nr][0]);
  m_pathlen[nr] = len;
  m_pathCosts[nr] = m_plan.cost;
  m_pathFormulated[nr] = 1;
}

void Trains::PlanCancel(int32_t nr) {
  // Both sides have to forget the request: the buffer because a search may be under way, the flags
  // so that a later result finds nobody waiting.
  PlanBufferCancel(m_plan, nr);
  m_pathRequested[nr] = 0;
  m_pathFormulated[nr] = 0;
}

// -- Creation, queries and the panel text ------------------------------------------------------

int32_t Trains::AddTrain(int32_t tile) {
  // Places a train on the first piece of the tile that leads anywhere. It returns -1 before a slot
  // is taken when there is no such piece or the table is full.
  const Rails& rails = world->m_rails;
  int32_t pieces[9], succ[9];
  int32_t n = rails.GetPiecesOnTile(tile, pieces, 9, false, false);
  if (n == 0 || m_cnt >= MAXTRAINS) return -1;
  int32_t src = -1, count = 0;
  for (int32_t i = 0; i < n && src < 0; i++) {
    // The loop ends at the first hit, so succ and count still describe src when the direction is
    // drawn below.
    count = rails.GetSuccessors(pieces[i], succ, 9);
    if (count > 0) src = pieces[i];
  }
  if (src < 0) return -1;
  int32_t nr = m_cnt++;
  m_src[nr] = src;
  // The unsigned remainder picks a valid index: a draw of 7 among 3 successors gives entry 1.
  m_dst[nr] = succ[(unsigned)trainsRand() % (unsigned)count];
  m_name[nr].Format("Train%02d", nr);
  // The new train stays where it is until it has a route and Start clears this flag.
  m_attrib[nr] = TA_PARKED;
  m_progress[nr] = 0.0f;
  m_speed[nr] = m_tgtspeed[nr] = 0.0f;
  m_routelen[nr] = 0;
  for (TrainRouteSlot& s : m_routes[nr]) s = {0, -1};
  m_routeidx[nr] = 0;
  memset(m_routelastvisit[nr], 0, sizeof m_routelastvisit[nr]);
  memset(m_cargo[nr], 0, sizeof m_cargo[nr]);
  m_pathRequested[nr] = m_pathFormulated[nr] = m_followingPath[nr] = 0;
  m_pathlen[nr] = 0;
  m_coolOffPeriod[nr] = 0.0f;
  m_stage[nr] = TS_IDLE;
  return nr;
}

// Compares squared distances, which saves the roots. A train exactly maxdist away is not found,
// and of two equally near trains the lower number wins.
int32_t Trains::FindNearest(const Vec3& point, float maxdist) const {
  int32_t best = -1;
  float bestd = maxdist * maxdist;
  for (int32_t nr = 0; nr < m_cnt; nr++) {
    Vec3 d = GetPosition(nr) - point;
    float dd = Dot(d, d);
    if (dd < bestd) {
      bestd = dd;
      best = nr;
    }
  }
  return best;
}

// Returns the lowest number with this exact name, or -1 for no match or a null text.
int32_t Trains::FindByName(const char* text) const {
  for (int32_t nr = 0; nr < m_cnt; nr++) {
    if (text && strcmp(m_name[nr].text, text) == 0) return nr;
  }
  return -1;
}

// A train between two tiles is reported for both, unlike in CurrentTile, which picks one. At most
// max numbers are written.
int32_t Trains::FindOnTile(int32_t tile, int32_t* out, int32_t max) const {
  const Rails& rails = world->m_rails;
  int32_t n = 0;
  for (int32_t nr = 0; nr < m_cnt && n < max; nr++) {
    bool on = (rails.IsPiece(m_src[nr]) && rails.m_mdtile[m_src[nr]] == tile) ||
              (rails.IsPiece(m_dst[nr]) && rails.m_mdtile[m_dst[nr]] == tile);
    if (on) out[n++] = nr;
  }
  return n;
}

// Slots of any type count, whether or not the train has visited them yet.
bool Trains::ServesStation(int32_t nr, int32_t station) const {
  for (int32_t i = 0; i < m_routelen[nr] && i < MAXROUTELEN; i++) {
    if (m_routes[nr][i].station == station) return true;
  }
  return false;
}

void Trains::GetInfoLines(int32_t nr, const char** name, const char* lines[4],
                          int32_t* count) const {
  // The lines stay valid only until the next call for any train, which overwrites them.
  static char text[4][256];
  int32_t cargo = 0;
  // Cargo is kept per pair of route slots, so the load aboard is the sum over all pairs of the
  // route.
  for (int32_t a = 0; a < m_routelen[nr] && a < MAXROUTELEN; a++) {
    for (int32_t b = 0; b < m_routelen[nr] && b < MAXROUTELEN; b++) cargo += m_cargo[nr][a][b];
  }
  snprintf(text[0], sizeof text[0], "stage: %d  speed: %1.f  progress: %.2f", m_stage[nr],
           m_speed[nr], m_progress[nr]);
  snprintf(text[1], sizeof text[1], "blocked: %c  parked: %c",
           (m_attrib[nr] & TA_BLOCKED) ? 'Y' : 'N', (m_attrib[nr] & TA_PARKED) ? 'Y' : 'N');
  snprintf(text[2], sizeof text[2], "goal: %d  pathlen: %d", m_pathgoal[nr].tile, m_pathlen[nr]);
  snprintf(text[3], sizeof text[3], "cargo: %d", cargo);
  *name = m_name[nr].text;
  for (int i = 0; i < 4; i++) lines[i] = text[i];
  *count = 4;
}

// -- The loading stop ------------------------------------------------------------------------

void Trains::LoadAtStop(int32_t nr) {
  // Runs once on entering TS_LOAD; the delay that follows only keeps the train standing.
  int32_t idx = m_routeidx[nr];
  if (ASSERT(idx >= 0 && idx < m_routelen[nr] && idx < MAXROUTELEN, "idx < m_routelen[nr]")) {
    const TrainRouteSlot& slot = m_routes[nr][idx];
    if (slot.type != 1) {
      LOGE("Invalid waypt type.");
    } else if (slot.station >= 0 && m_links.loadTrain) {
      int32_t n = m_links.loadTrain(m_links.owner, slot.station, nr);
      // The flag makes this news appear once per train, at the first stop where something was
      // loaded.
      if (n != 0 && !(m_attrib[nr] & TA_HASLOADED)) {
        m_attrib[nr] |= TA_HASLOADED;
        FixedString text;
        SendEvent(SimEvtNewsflash(text, 1, m_name[nr].text, "loaded_its_first_cargo"));
      }
    }
  }
  m_loaddelay[nr] = c_stopDelay;
  // The step to the next stop comes after loading, which still needs the current slot, and before
  // planning, which aims at the new one. The remainder wraps the route, from slot 2 of 3 back to
  // 0, and brings an index past the end into range; the test avoids dividing by zero.
  if (m_routelen[nr] > 0) m_routeidx[nr] = (m_routeidx[nr] + 1) % m_routelen[nr];
}
