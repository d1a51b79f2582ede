// The fleet: creation, the ten stages with their entry actions, the cargo hand-over at both
// ends, the queries and hooks the trains use, and the trail points.
#include "sim/rocketships.h"

#include <cstring>

#include "engine/log.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "sim/wld.h"

// Drives each ship through its trips between planet and moon. Every tick Update ages the stage,
// ShipStep asks that stage's step for a successor, and SetStage stores it and runs its entry
// action. A trip starts when a train hook writes m_payload, which the waiting stage polls. Both
// directions share the same stages: SwapEnds exchanges departure and arrival after a landing, so
// hand-over code must run before the swap, while the ends still describe the flight just finished.
// Ships can only be added once their departure world and its tiles exist.
static constexpr float c_landedSeconds = 10.0f;
static constexpr float c_turnaroundSeconds = 5.0f;
static constexpr float c_trailStepSquared = 0.0004f;  // a trail point every 0.02 units
static constexpr char c_crystalsHomeGlyph = 2;        // text bubble glyph codes
static constexpr char c_crystalsAboardGlyph = 1;

// Zero is a valid train number, so a zeroed m_payload does not mean empty. A slot has meaning only
// once AddRocket has filled it and m_cnt covers it.
Rocketships::Rocketships(SolarSystem* owner) : solarsystem(owner), m_cnt(0) {
  memset(m_wld_fr, 0, sizeof m_wld_fr);
  memset(m_wld_to, 0, sizeof m_wld_to);
  memset(m_loc_fr, 0, sizeof m_loc_fr);
  memset(m_loc_to, 0, sizeof m_loc_to);
  memset(m_lat_fr, 0, sizeof m_lat_fr);
  memset(m_lat_to, 0, sizeof m_lat_to);
  memset(m_eject, 0, sizeof m_eject);
  memset(m_inject, 0, sizeof m_inject);
  memset(m_trfs, 0, sizeof m_trfs);
  memset(m_ospeed, 0, sizeof m_ospeed);
  memset(m_vspeed, 0, sizeof m_vspeed);
  memset(m_stage, 0, sizeof m_stage);
  memset(m_stagetime, 0, sizeof m_stagetime);
  memset(m_payload, 0, sizeof m_payload);
  memset(m_ticks, 0, sizeof m_ticks);
  memset(m_altport_fr, 0, sizeof m_altport_fr);
  memset(m_altport_to, 0, sizeof m_altport_to);
  memset(m_burn, 0, sizeof m_burn);
  memset(m_ping, 0, sizeof m_ping);
  for (FixedString& name : m_name) name.Clear();
}

Rocketships::~Rocketships() {
  LOGI("Cleaned up %d rocketships.", m_cnt);
  m_cnt = 0;
}

World* Rocketships::GetWorld(int32_t index) const {
  return solarsystem ? solarsystem->GetWorld(index) : nullptr;
}

int32_t Rocketships::FindLaunchTower(int32_t world) const {
  const World* w = GetWorld(world);
  if (!w) return -1;
  const Globe& g = w->m_globe;
  for (int32_t tile = 0; tile < g.m_sz; tile++) {
    if (g.m_nodes[tile].attrib & TA_LAUNCHTOWER) return tile;
  }
  return -1;
}

int32_t Rocketships::AddRocket(int32_t wld_fr, int32_t loc_fr, int32_t wld_to, int32_t loc_to) {
  if (m_cnt >= MAXROCKETS) return -1;
  const World* w = GetWorld(wld_fr);
  if (!ASSERT(w && w->IsTile(loc_fr), "rocket pad %d in world %d", loc_fr, wld_fr)) return -1;
  // The slot is claimed only after the checks, so a refused call leaves the fleet unchanged. The
  // arrival pad is not checked here because the climb looks it up again.
  const int32_t s = m_cnt++;
  m_wld_fr[s] = wld_fr;
  m_loc_fr[s] = loc_fr;
  m_wld_to[s] = wld_to;
  m_loc_to[s] = loc_to;
  m_stage[s] = RS_WAIT;
  m_stagetime[s] = 0.0f;
  m_payload[s] = -1;
  m_ospeed[s] = m_vspeed[s] = 0.0f;
  m_ticks[s] = 0;
  m_burn[s] = 0.0f;
  m_name[s].Format("Rocket%02d", s);
  // Upright on the pad: the long axis along the tile's normal, Z against the tower's track.
  const Matrix44& T = w->m_globe.m_trfs[loc_fr];
  m_trfs[s] = Matrix44::MakeFrameZX(T.GetZAxis(), -T.GetXAxis());
  // Tile positions are unscaled, so they are multiplied by the radius before the world's centre is
  // added. On a moon of radius 0.5, a tile at length 1.02 puts the ship 0.51 from the centre.
  const Vec3 pos = w->m_trf.GetTranslation() + w->m_globe.m_radius * T.GetTranslation();
  m_trfs[s].SetTranslation(pos);
  // Starting the trail at the pad keeps the first dash from being drawn from the coordinate
  // origin.
  m_ping[s] = pos;
  return s;
}

// The arrival pad's altitude and the latitude of the orbit over it, from the pad found anew.
static void StageClimbEnter(Rocketships& r, int32_t s) {
  r.m_loc_to[s] = r.FindLaunchTower(r.m_wld_to[s]);
  if (!ASSERT(r.m_loc_to[s] >= 0, "m_loc_to[nr] >= 0")) return;
  const World* to = r.GetWorld(r.m_wld_to[s]);
  const Vec3 P = to->m_globe.GetTilePos(r.m_loc_to[s]);
  const float len = P.Length();
  // Uses the unscaled length, as RocketDescentProgress expects: a tile position of length 1.02
  // gives 0.02 whatever the world's radius.
  r.m_altport_to[s] = len - 1.0f;
  // P.y / len is the sine of the pad's latitude, and scaling it by the orbit radius gives a
  // height. With radius 0.5 the orbit radius is 0.67, so a sine of 0.5 gives 0.335.
  r.m_lat_to[s] = (to->m_globe.m_radius + ROCKET_ORBIT_HEIGHT) * P.y / len;
}

// The stage and its zeroed time are stored before the entry action runs. Entry actions therefore
// happen once per stage change, and the new stage's first step comes in the next Update.
void Rocketships::SetStage(int32_t s, int32_t stage) {
  m_stage[s] = stage;
  m_stagetime[s] = 0.0f;
  const World* fr = GetWorld(m_wld_fr[s]);
  switch (stage) {
    // Releases the train's number, so FindByPayload no longer matches it and FindWaitingAt can
    // offer the ship again.
    case RS_WAIT: m_payload[s] = -1; break;
    case RS_LIFTOFF:
      LOGI("Rocketship %d lifted off from world %d.", s, m_wld_fr[s]);
      m_burn[s] = 1.0f;
      m_ospeed[s] = m_vspeed[s] = 0.0f;
      m_ticks[s] = 0;
      if (fr) {
        const Vec3 d = m_trfs[s].GetTranslation() - fr->m_trf.GetTranslation();
        // Measured from the ship itself, so it must happen before the ship moves. UpdateLiftoff
        // counts its rise from this altitude and SteerToOrbit derives the start of its turn from
        // it.
        m_altport_fr[s] = d.Length() - fr->m_globe.m_radius;
      }
      break;
    case RS_CLIMB: StageClimbEnter(*this, s); break;
    case RS_DEPARTORBIT:
      m_lat_fr[s] = m_trfs[s].GetTranslation().y;
      m_burn[s] = 0.0f;
      break;
    case RS_TRANSFER:
      // Both ends of the line are fixed on entry. UpdateTransfer divides the remaining distance by
      // their separation to blend the ship's height from m_lat_fr to m_lat_to.
      m_eject[s] = m_trfs[s].GetTranslation();
      m_inject[s] = GetInsertionPoint(s);
      break;
    case RS_ARRIVEORBIT:
    case RS_APPROACH:
    case RS_DESCENT: break;
    case RS_LANDED:
      LOGI("Rocketship %d landed on world %d.", s, m_wld_to[s]);
      DeliverPayload(s);
      break;
    case RS_TURNAROUND: EmbarkCrystals(s); break;
    default: LOGE("Invalid rocketship stage %d for rocketship %d", stage, s); break;
  }
}

// Altitudes and latitudes are not exchanged, because the entries of the next lift-off, climb and
// departure orbit set them afresh.
static void SwapEnds(Rocketships& r, int32_t s) {
  int32_t w = r.m_wld_fr[s], loc = r.m_loc_fr[s];
  r.m_wld_fr[s] = r.m_wld_to[s];
  r.m_loc_fr[s] = r.m_loc_to[s];
  r.m_wld_to[s] = w;
  r.m_loc_to[s] = loc;
}

// The station on a pad, or -1 (with an error line naming the end when asked to report).
static int32_t PadSpaceport(const Rocketships& r, int32_t world, int32_t tile, const char* end,
                            bool report) {
  const World* w = r.GetWorld(world);
  int32_t station = w && w->IsTile(tile) ? w->m_stations.FindByTile(tile) : -1;
  if (station < 0 && report) {
    LOGE("Rocketship finds no spaceport at its %s pad %d in world %d.", end, tile, world);
  }
  return station;
}

// The two spaceports and the train for a hand-over; false when one of them is missing. A
// demolished spaceport is reported once per landing, by the landing's hand-over.
static bool HandOverParties(Rocketships& r, int32_t s, bool report, int32_t* fr, int32_t* to,
                            int32_t* train) {
  const int32_t wf = r.m_wld_fr[s], wt = r.m_wld_to[s];
  if (!ASSERT(wf != wt, "w_fr != w_to") || !ASSERT(wf >= 0 && wf <= 1, "w_fr >= 0 && w_fr <= 1") ||
      !ASSERT(wt >= 0 && wt <= 1, "w_to >= 0 && w_to <= 1")) {
    return false;
  }
  *fr = PadSpaceport(r, wf, r.m_loc_fr[s], "departure", report);
  *to = PadSpaceport(r, wt, r.m_loc_to[s], "arrival", report);
  // The descent leaves the burn at 1 on its last tick, and the landed stages have no flight step
  // that would clear it.
  r.m_burn[s] = 0.0f;
  *train = r.m_payload[s];
  const World* planet = r.GetWorld(WORLD_PLANET);
  // The number indexes the planet's Trains even when the ship stands on the moon.
  bool aboard = ASSERT(*train >= 0, "train >= 0") && planet && *train < planet->m_trains.m_cnt;
  return *fr >= 0 && *to >= 0 && aboard;
}

// A glyph and a number over a pad, half a tile width out along the pad's track axis.
static void PadBubble(World* w, int32_t tile, char glyph, int32_t n) {
  const Matrix44& T = w->m_globe.m_trfs[tile];
  const Vec3 pos = T.GetTranslation() + T.GetZAxis() * (0.5f * w->m_globe.m_hexw);
  FixedString text;
  text.Format("%c%d", glyph, n);
  w->m_textbubbles.Add(text, pos, 1.0f);
}

// At the planet the train's crystals go into the arrival spaceport. At the moon the train is first
// unloaded into the departure spaceport on the planet, whose stock is then moved across.
void Rocketships::DeliverPayload(int32_t s) {
  int32_t fr, to, train;
  if (!HandOverParties(*this, s, true, &fr, &to, &train)) return;
  World* planet = GetWorld(WORLD_PLANET);
  Trains& trains = planet->m_trains;
  if (m_wld_to[s] == WORLD_PLANET) {
    // Cargo is addressed by the train's route slot, not by station number, so the arrival
    // spaceport has to be translated first.
    const int32_t j = trains.RouteSlotOf(train, to);
    if (!ASSERT(j >= 0, "Failed to find spaceport %d in the route table.", to)) return;
    const int32_t c = trains.m_cargo[train][j][j];
    if (c < 1) return;
    planet->m_stations.m_inventory[to][PR_MOONCRYSTAL] += c;
    planet->m_stations.m_attrib[to] |= SA_STARTED;
    trains.m_cargo[train][j][j] = 0;
    PadBubble(planet, m_loc_to[s], c_crystalsHomeGlyph, c);
    return;
  }
  World* moon = GetWorld(m_wld_to[s]);
  planet->m_stations.UnloadTrain(fr, train);
  // Takes the spaceport's whole food stock, not just this train's load: 5 here and 2 on the moon
  // become 0 and 7.
  int32_t& food = planet->m_stations.m_inventory[fr][PR_FOOD];
  moon->m_stations.m_inventory[to][PR_FOOD] += food;
  food = 0;
  FixedString text;
  // Reached only by flights to the moon, since the homeward branch has returned already, so a
  // round trip counts once.
  planet->SendEvent(SimEvtIntStat(text, "s_flights", 1));
}

void Rocketships::EmbarkCrystals(int32_t s) {
  int32_t fr, to, train;
  if (!HandOverParties(*this, s, false, &fr, &to, &train)) return;
  if (m_wld_to[s] <= WORLD_PLANET) return;
  World* moon = GetWorld(m_wld_to[s]);
  int32_t& crystals = moon->m_stations.m_inventory[to][PR_MOONCRYSTAL];
  if (crystals <= 0) return;
  // The ends are still those of the outward flight, so fr is the planet spaceport, the one whose
  // Trains own this train.
  const int32_t n = GetWorld(WORLD_PLANET)->m_trains.Embark(train, fr, fr, crystals);
  crystals = 0;
  if (n < 1) {
    LOGE("Embarked %d crystals.", n);
    return;
  }
  PadBubble(moon, m_loc_to[s], c_crystalsAboardGlyph, n);
}

int32_t Rocketships::UpdateLanded(int32_t s) {
  if (m_stagetime[s] <= c_landedSeconds) return -1;
  // On the moon the ends stay unswapped because EmbarkCrystals needs the moon as the arrival. At
  // the planet they are swapped first, so the waiting ship is listed under the pad it stands on.
  if (m_wld_to[s] > WORLD_PLANET) return RS_TURNAROUND;
  SwapEnds(*this, s);
  return RS_WAIT;
}

// One tick of one ship's stage; the next stage or -1.
static int32_t ShipStep(Rocketships& r, int32_t s, float dt) {
  switch (r.m_stage[s]) {
    case RS_WAIT:
      // A ship without a launch tower to land on stays, whoever is aboard.
      return r.m_payload[s] >= 0 && r.FindLaunchTower(r.m_wld_to[s]) >= 0 ? RS_LIFTOFF : -1;
    case RS_LIFTOFF: return r.UpdateLiftoff(s, dt);
    // UpdateClimb calls SetStage itself; returning a stage here as well would run the entry action
    // twice.
    case RS_CLIMB: r.UpdateClimb(s, dt); return -1;
    case RS_DEPARTORBIT: return r.UpdateDepartureOrbit(s, dt);
    case RS_TRANSFER: return r.UpdateTransfer(s, dt);
    case RS_ARRIVEORBIT: return r.UpdateArrivalOrbit(s, dt);
    case RS_APPROACH: return r.UpdateApproach(s, dt);
    case RS_DESCENT: return r.UpdateDescent(s, dt);
    case RS_LANDED: return r.UpdateLanded(s);
    case RS_TURNAROUND:
      if (r.m_stagetime[s] <= c_turnaroundSeconds) return -1;
      SwapEnds(r, s);
      // Goes straight to lift-off, because entering RS_WAIT would clear m_payload and the ship
      // would lose the train it must carry home.
      return RS_LIFTOFF;
    default: LOGE("Invalid rocketship stage %d for ship %d", r.m_stage[s], s); return -1;
  }
}

void Rocketships::Update(float dt) {
  for (int32_t s = 0; s < m_cnt; s++) {
    // The unsigned addition avoids signed overflow. EmitExhaust reads only the low three bits, so
    // its rhythm continues across the wrap.
    m_ticks[s] = (int32_t)((uint32_t)m_ticks[s] + 1u);  // wraps after months standing
    m_stagetime[s] += dt;
    const int32_t next = ShipStep(*this, s, dt);
    if (next >= 0) SetStage(s, next);
  }
  // Each trail point covers the first half of the way since the last: a dashed trail.
  for (int32_t s = 0; s < m_cnt; s++) {
    const Vec3 pos = m_trfs[s].GetTranslation();
    const Vec3 step = pos - m_ping[s];
    // Compares squares to avoid a root. A step of 0.03 gives 0.0009 and lays a dash 0.015 long; a
    // step of 0.01 gives 0.0001 and leaves m_ping alone, so short moves add up over several ticks.
    if (Dot(step, step) > c_trailStepSquared) {
      m_trajectories.Add(m_ping[s], m_ping[s] + 0.5f * step);
      m_ping[s] = pos;
    }
  }
  m_trajectories.Update(dt);
}

int32_t Rocketships::FindWaitingAt(int32_t world, int32_t tile) const {
  for (int32_t s = 0; s < m_cnt; s++) {
    // Requiring an empty payload keeps a ship that has been boarded but not yet lifted off from
    // being offered to a second train.
    if (m_stage[s] == RS_WAIT && m_payload[s] < 0 && m_wld_fr[s] == world &&
        m_loc_fr[s] == tile) {
      return FindLaunchTower(m_wld_to[s]) >= 0 ? s : -1;
    }
  }
  return -1;
}

// m_loc_fr names the departure pad until the ends are swapped, so a match may be a ship already in
// flight or on the other world.
int32_t Rocketships::FindAt(int32_t tile, int32_t world) const {
  for (int32_t s = 0; s < m_cnt; s++) {
    if (m_wld_fr[s] == world && m_loc_fr[s] == tile) return s;
  }
  return -1;
}

// Pass a real train number: -1 would match an empty ship.
int32_t Rocketships::FindByPayload(int32_t train, int32_t world) const {
  for (int32_t s = 0; s < m_cnt; s++) {
    if (m_payload[s] == train && (m_wld_fr[s] == world || m_wld_to[s] == world)) return s;
  }
  return -1;
}

// -- The trains' ship hooks: their owner is the planet World. ------------------------------

static Rocketships* WorldShips(void* owner) {
  // The cast is unchecked, so the owner must be a World. One without a solar system makes the
  // hooks report no ship.
  SolarSystem* sol = ((World*)owner)->m_solarsystem;
  return sol ? &sol->m_rocketships : nullptr;
}

static int32_t ShipWaitingAt(void* owner, int32_t world, int32_t tile) {
  const Rocketships* r = WorldShips(owner);
  return r ? r->FindWaitingAt(world, tile) : -1;
}

static void ShipBoard(void* owner, int32_t ship, int32_t nr) {
  Rocketships* r = WorldShips(owner);
  if (!r || !ASSERT(ship >= 0 && ship < r->m_cnt, "ship %d", ship)) return;
  // This write is what launches the ship: its next step in RS_WAIT sees the payload.
  r->m_payload[ship] = nr;
}

static int32_t ShipByPayload(void* owner, int32_t nr, int32_t world) {
  const Rocketships* r = WorldShips(owner);
  return r ? r->FindByPayload(nr, world) : -1;
}

static bool ShipTransform(void* owner, int32_t ship, Matrix44* trf) {
  const Rocketships* r = WorldShips(owner);
  // Declines without an assertion, so the -1 of a failed ship lookup may be passed in; trf is then
  // left untouched.
  if (!r || ship < 0 || ship >= r->m_cnt) return false;
  *trf = r->m_trfs[ship];
  return true;
}

void Rocketships::LinkTrains() {
  World* planet = GetWorld(WORLD_PLANET);
  if (!planet) return;
  TrainsLinks& l = planet->m_trains.m_links;
  l.shipWaitingAt = ShipWaitingAt;
  l.shipBoard = ShipBoard;
  l.shipByPayload = ShipByPayload;
  l.shipTransform = ShipTransform;
}
