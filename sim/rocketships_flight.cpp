// The flight of a rocket through its flying stages. Kinematic: each tick sets the ship's
// position and axes directly. Notation: for a world W, ctr is its centre, R its radius and w
// its tile width; d = position - ctr; the orbit radius is R + ROCKET_ORBIT_HEIGHT; the up
// axis is +Y. Every step returns the next stage or -1.
#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/rng.h"
#include "sim/rocketships.h"
#include "sim/wld.h"

static constexpr Vec3 c_up = {0.0f, 1.0f, 0.0f};
static constexpr float c_climbAccel = 0.4f;   // tile widths per second squared
static constexpr float c_orbitAccel = 0.8f;
static constexpr float c_minSpeed = 0.15f;    // tile widths per second
static constexpr float c_maxSpeed = 5.0f;
static constexpr float c_approachMinSpeed = 0.2f;
static constexpr float c_descentMinSpeed = 0.05f;
static constexpr float c_headingTest = 0.99999f;
static constexpr float c_transferEndTest = 1.1920929e-6f;
static constexpr float c_approachWindowLow = 0.49f, c_approachWindowHigh = 0.51f;  // radians
static constexpr float c_overPadAngle = 0.004f;
static constexpr float c_latitudePull = 0.0004f;  // per second
static constexpr float c_exhaustBurn = -1.04f, c_exhaustBrake = -2.04f;  // tile widths per second
static constexpr float c_transferBurnSeconds = 5.0f, c_arrivalBurnSeconds = 0.1f;
static constexpr float c_pi = 3.14159265358979f;

// Exhaust nozzles in the ship's frame, in tile widths, for m_ticks & 7 of 0, 2 and 4.
static constexpr Vec3 c_nozzles[3] = {{0.0f, -0.2f, -0.1f}, {0.0f, 0.0f, -0.1f}, {0.0f, 0.2f, -0.1f}};

static Rng s_rocketsRng;

void RocketshipsRngReset() { s_rocketsRng = Rng{}; }

float RocketDescentProgress(float altitude, float altport) {
  return (altitude - altport) / (ROCKET_ORBIT_HEIGHT - altport);
}

namespace {
// The quantities of one world that a flight step reads.
struct FlightWorld {
  World* w;
  Vec3 ctr;
  float R, width;
};
}  // namespace

static FlightWorld FlightWorldOf(const Rocketships& r, int32_t index) {
  World* w = r.GetWorld(index);
  return {w, w->m_trf.GetTranslation(), w->m_globe.m_radius, w->m_globe.m_hexw};
}

static Vec3 ShipPos(const Rocketships& r, int32_t s) { return r.m_trfs[s].GetTranslation(); }

// A new orientation from an exact X axis and a Y hint; the position is p.
static void SetFrame(Rocketships& r, int32_t s, Vec3 x, Vec3 yHint, Vec3 p) {
  r.m_trfs[s] = Matrix44::MakeFrameXY(x, yHint);
  r.m_trfs[s].SetTranslation(p);
}

static void SpeedUp(Rocketships& r, int32_t s, float accel, float width, float dt) {
  r.m_ospeed[s] = std::clamp(r.m_ospeed[s] + accel * width * dt, c_minSpeed * width,
                             c_maxSpeed * width);
}

void Rocketships::MoveForward(int32_t s, float dt) {
  m_trfs[s].SetTranslation(ShipPos(*this, s) + m_trfs[s].GetXAxis() * (dt * m_ospeed[s]));
}

Vec3 Rocketships::GetOrbitDirection(int32_t s, int32_t world) const {
  const Vec3 d = ShipPos(*this, s) - GetWorld(world)->m_trf.GetTranslation();
  return Normalize({d.z, 0.0f, -d.x});
}

float Rocketships::AngleToTile(int32_t s, int32_t world, int32_t tile) const {
  const World* w = GetWorld(world);
  const Vec3 t = Normalize(w->m_globe.GetTilePos(tile));
  const Vec3 d = Normalize(ShipPos(*this, s) - w->m_trf.GetTranslation());
  const float angle = acosf(std::clamp(Dot(d, t), -1.0f, 1.0f));
  return Dot(t - d, GetOrbitDirection(s, world)) < 0.0f ? -angle : angle;
}

Vec3 Rocketships::GetInsertionPoint(int32_t s) const {
  const FlightWorld fr = FlightWorldOf(*this, m_wld_fr[s]), to = FlightWorldOf(*this, m_wld_to[s]);
  const Vec3 u = Normalize(to.ctr - fr.ctr);
  const Vec3 P = to.w->m_globe.GetTilePos(m_loc_to[s]);
  const float lat = asinf(P.y / P.Length());
  const float orbit = to.R + ROCKET_ORBIT_HEIGHT;
  return to.ctr + Vec3{-u.z, 0.0f, u.x} * (orbit * cosf(lat)) + Vec3{0.0f, orbit * sinf(lat), 0.0f};
}

float Rocketships::SteerToOrbit(int32_t s, int32_t world) {
  const FlightWorld W = FlightWorldOf(*this, world);
  const Vec3 p = ShipPos(*this, s), d = p - W.ctr;
  const float h0 = m_altport_fr[s] + W.width;
  const float q = std::clamp((d.Length() - W.R - h0) / (ROCKET_ORBIT_HEIGHT - h0), 0.0f, 1.0f);
  const Vec3 o = GetOrbitDirection(s, world);
  const Vec3 x = Normalize(Normalize(d) * (1.0f - q) + o * q);
  const Vec3 y = Normalize(m_trfs[s].GetYAxis() * (1.0f - q) + c_up * q);
  SetFrame(*this, s, x, y, p);
  return q;
}

void Rocketships::EmitExhaust(int32_t s, int32_t world, Vec3 v) {
  const int32_t k = m_ticks[s] & 7;
  if (k != 0 && k != 2 && k != 4) return;
  const Vec3 n = c_nozzles[k / 2];
  const FlightWorld W = FlightWorldOf(*this, world);
  const Matrix44& f = m_trfs[s];
  const Vec3 X = f.GetXAxis();
  const Vec3 pos = (ShipPos(*this, s) - W.ctr) * (1.0f / W.R) +
                   (X * n.x + f.GetYAxis() * n.y + f.GetZAxis() * n.z) * W.width;
  Vec3 e;
  e.x = s_rocketsRng.NextSigned16();
  e.y = s_rocketsRng.NextSigned16();
  e.z = s_rocketsRng.NextSigned16();
  if (Dot(e, X) > 0.0f) e = -e;  // the puff leaves towards the tail
  W.w->m_billows.Add(pos, v + e * (0.1f * W.width));
}

int32_t Rocketships::UpdateLiftoff(int32_t s, float dt) {
  const FlightWorld W = FlightWorldOf(*this, m_wld_fr[s]);
  SpeedUp(*this, s, c_climbAccel, W.width, dt);
  const Vec3 p = ShipPos(*this, s);
  const float h = ((p - W.ctr).Length() - W.R - m_altport_fr[s]) / W.width;
  // Straight up the pad's normal, rolling about the long axis towards the world's up.
  const Vec3 ypad = W.w->m_globe.m_trfs[m_loc_fr[s]].GetYAxis();
  const Vec3 X = m_trfs[s].GetXAxis();
  SetFrame(*this, s, X, Normalize(ypad * (1.0f - h) + c_up * h), p);
  EmitExhaust(s, m_wld_fr[s], X * (c_exhaustBurn * W.width));
  m_burn[s] = 1.0f;
  MoveForward(s, dt);
  return h >= 1.0f ? RS_CLIMB : -1;
}

void Rocketships::UpdateClimb(int32_t s, float dt) {
  const FlightWorld W = FlightWorldOf(*this, m_wld_fr[s]);
  SpeedUp(*this, s, c_climbAccel, W.width, dt);
  EmitExhaust(s, m_wld_fr[s], m_trfs[s].GetXAxis() * (c_exhaustBurn * W.width));
  m_burn[s] = 1.0f;
  MoveForward(s, dt);
  if (SteerToOrbit(s, m_wld_fr[s]) >= 1.0f) SetStage(s, RS_DEPARTORBIT);
}

// Back onto the orbit sphere of W, along the ship's own direction from the centre.
static Vec3 OrbitPoint(const FlightWorld& W, Vec3 p) {
  return W.ctr + Normalize(p - W.ctr) * (W.R + ROCKET_ORBIT_HEIGHT);
}

int32_t Rocketships::UpdateDepartureOrbit(int32_t s, float dt) {
  const FlightWorld W = FlightWorldOf(*this, m_wld_fr[s]);
  MoveForward(s, dt);
  SpeedUp(*this, s, c_orbitAccel, W.width, dt);
  SteerToOrbit(s, m_wld_fr[s]);
  const Vec3 p = OrbitPoint(W, ShipPos(*this, s));
  m_trfs[s].SetTranslation(p);
  const Vec3 X = m_trfs[s].GetXAxis();
  const Vec3 heading = Normalize({X.x, 0.0f, X.z});
  const Vec3 I = GetInsertionPoint(s);
  const Vec3 toward = Normalize({I.x - p.x, 0.0f, I.z - p.z});
  return Dot(heading, toward) > c_headingTest ? RS_TRANSFER : -1;
}

int32_t Rocketships::UpdateTransfer(int32_t s, float dt) {
  const Vec3 span = m_inject[s] - m_eject[s];
  const float L = span.Length();
  const Vec3 e = span * (1.0f / L);
  const float step = dt * m_ospeed[s];
  Vec3 p = ShipPos(*this, s);
  const float f = (m_inject[s] - p).Length() / L;  // 1 at the start, 0 at the insertion point
  p.x += e.x * step;
  p.z += e.z * step;
  p.y = (1.0f - f) * m_lat_to[s] + f * m_lat_fr[s];
  // A transfer that a game writes stays between the worlds. One read from a saved game whose
  // line, heading and latitudes do not fit one another could fly on for ever: it ends at the
  // edge of the solar system, and the arrival orbit takes the ship back to its world.
  if (!(p.Length() <= ROCKET_REACH)) {
    LOGE("Rocketship %d left the solar system in its transfer; it turns to its arrival orbit.", s);
    return RS_ARRIVEORBIT;
  }
  m_trfs[s].SetTranslation(p);
  const Vec3 X = m_trfs[s].GetXAxis();
  const Vec3 ctrTo = GetWorld(m_wld_to[s])->m_trf.GetTranslation();
  if (Dot(Normalize(ctrTo - p), X) <= c_transferEndTest) return RS_ARRIVEORBIT;
  if (m_stagetime[s] < c_transferBurnSeconds) {
    const float width = GetWorld(m_wld_fr[s])->m_globe.m_hexw;
    EmitExhaust(s, m_wld_fr[s], X * (c_exhaustBurn * width));
    m_burn[s] = 1.0f;
  } else {
    m_burn[s] = 0.0f;
  }
  return -1;
}

int32_t Rocketships::UpdateArrivalOrbit(int32_t s, float dt) {
  const int32_t world = m_wld_to[s];
  const FlightWorld W = FlightWorldOf(*this, world);
  MoveForward(s, dt);
  SteerToOrbit(s, world);
  const float a = std::min(1.0f, c_latitudePull * m_stagetime[s]);
  const Vec3 n = Normalize(ShipPos(*this, s) - W.ctr);
  const float orbit = W.R + ROCKET_ORBIT_HEIGHT;
  m_trfs[s].SetTranslation({W.ctr.x + n.x * orbit, W.ctr.y + n.y * orbit * (1.0f - a) + a * m_lat_to[s],
                            W.ctr.z + n.z * orbit});
  const float angle = AngleToTile(s, world, m_loc_to[s]);
  if (angle > c_approachWindowLow && angle < c_approachWindowHigh) return RS_APPROACH;
  if (m_stagetime[s] < c_arrivalBurnSeconds) {
    EmitExhaust(s, world, m_trfs[s].GetXAxis() * (c_exhaustBurn * W.width));
    m_burn[s] = 1.0f;
  } else {
    m_burn[s] = 0.0f;
  }
  return -1;
}

int32_t Rocketships::UpdateApproach(int32_t s, float dt) {
  const int32_t world = m_wld_to[s];
  const FlightWorld W = FlightWorldOf(*this, world);
  const float a = AngleToTile(s, world, m_loc_to[s]);
  const float k = std::max(0.0f, std::min(1.0f, 2.0f * (0.5f - a)));  // 0 half a radian out, 1 over the pad
  m_ospeed[s] = std::max(c_approachMinSpeed * W.width, c_maxSpeed * W.width * (1.0f - k));
  const Vec3 o = GetOrbitDirection(s, world);
  const Vec3 dn = Normalize(ShipPos(*this, s) - W.ctr);
  const Vec3 p = W.ctr + (o * (dt * m_ospeed[s]) + dn) * (W.R + ROCKET_ORBIT_HEIGHT);
  // Backwards along the orbit at first (braking), radially up over the pad.
  const Vec3 T = Normalize(o * -(1.0f - k) + dn * k);
  const Vec3 X = m_trfs[s].GetXAxis();
  SetFrame(*this, s, Normalize(T * 0.012f + X * 0.988f), m_trfs[s].GetYAxis(), p);
  if (std::clamp(Dot(T, X), -1.0f, 1.0f) > 0.5f) {
    EmitExhaust(s, world, m_trfs[s].GetXAxis() * (c_exhaustBrake * W.width));
    m_burn[s] = 1.0f;
  } else {
    m_burn[s] = 0.0f;
  }
  return a < c_overPadAngle ? RS_DESCENT : -1;
}

int32_t Rocketships::UpdateDescent(int32_t s, float dt) {
  const int32_t world = m_wld_to[s];
  const FlightWorld W = FlightWorldOf(*this, world);
  const Vec3 d = ShipPos(*this, s) - W.ctr;
  const float dist = d.Length(), alt = dist - W.R;
  // The ship's Y turns to the pad's Y in the last tile width.
  const float padTop = W.width + m_altport_to[s];
  const float q0 = std::max(0.0f, (alt - padTop) / (ROCKET_ORBIT_HEIGHT - padTop));
  const Vec3 n = Normalize(Cross(d, GetOrbitDirection(s, world)));
  const Vec3 ypad = W.w->m_globe.m_trfs[m_loc_to[s]].GetYAxis();
  const Vec3 yHint = n * q0 + ypad * (1.0f - q0);
  const float q = RocketDescentProgress(alt, m_altport_to[s]);
  m_vspeed[s] = std::max(c_descentMinSpeed * W.width, sinf(c_pi * q) * W.width);
  const Vec3 P = W.w->m_globe.GetTilePos(m_loc_to[s]) * (1.0f / W.R);
  const Vec3 T = Normalize(P) * ((W.R + ROCKET_ORBIT_HEIGHT) * q) + P * (1.0f - q);
  const Vec3 dir = Normalize(T * 0.01f + d * 0.99f);
  const Vec3 X = m_trfs[s].GetXAxis();
  SetFrame(*this, s, X, yHint, W.ctr + dir * (dist - m_vspeed[s] * dt));
  EmitExhaust(s, world, X * (-q * W.width));
  m_burn[s] = 1.0f;
  return q <= 0.0f ? RS_LANDED : -1;
}
