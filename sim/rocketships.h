// Rocketships: the rockets of the solar system, at most MAXROCKETS. A rocket stands on the
// launch tower of a spaceport, waits until a planet train has climbed the tower into it, flies
// to the other world, lands on the launch tower there, hands the cargo over (and takes the
// moon's crystals on), flies back and lets the train roll off. A train aboard stays a train
// of the planet's Trains in TS_ONROCKET; the ship names it by its number (m_payload).
//
// Files: rocketships.cpp holds the fleet, the stages with their entry actions, the cargo
// hand-over, the trains' ship hooks and the trail points; rocketships_flight.cpp moves a ship
// through its flying stages and emits the exhaust; rocketships_record.cpp is the saved record
// and its checks. The trail ring is sim/trajectories.h.
//
// Units: positions and frames are in solar-system coordinates. A world's centre is the
// translation of its m_trf, its radius the Globe's m_radius (the moon: 0.5) and its tile
// width the Globe's m_hexw; tile positions are the Globe's own, unscaled.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/files.h"
#include "engine/fixedstring.h"
#include "engine/matrix44.h"
#include "sim/trajectories.h"

struct SolarSystem;
struct World;

constexpr int MAXROCKETS = 2;
constexpr float ROCKET_ORBIT_HEIGHT = 0.17f;  // orbit height above a world's radius
// How far from the solar system's centre a ship may fly (the worlds lie at most 100 from it),
// and the most of its speeds, heights and latitudes: a few units in any real flight. The
// saved record refuses more, and a transfer ends before it takes a ship beyond.
constexpr float ROCKET_REACH = 200.0f;
// Saved bytes per ship (the arrays of the record); the record is 4 + 412 n bytes followed by
// the Trajectories record.
constexpr size_t ROCKETSHIPS_RECORD_BYTES_PER_SHIP = 412;

// Stages (m_stage); the numbers are saved.
enum RocketStage : int32_t {
  RS_WAIT = 0,         // on the departure pad until a train is aboard
  RS_LIFTOFF = 1,      // rises one tile width, rolling towards the world's up
  RS_CLIMB = 2,        // climbs to orbit height, turning into the orbit direction
  RS_DEPARTORBIT = 3,  // circles the departure world until heading for the insertion point
  RS_TRANSFER = 4,     // flies straight to the insertion point
  RS_ARRIVEORBIT = 5,  // circles the arrival world until the pad is half a radian ahead
  RS_APPROACH = 6,     // slows and turns tail down over the pad
  RS_DESCENT = 7,      // sinks onto the pad
  RS_LANDED = 8,       // 10 s on the arrival pad
  RS_TURNAROUND = 9,   // 5 s more at the moon
  RS_COUNT = 10
};

struct Rocketships {
  SolarSystem* solarsystem;  // the worlds are reached through it
  int32_t m_cnt;
  int32_t m_wld_fr[MAXROCKETS];  // world index of departure (0 planet, 1 moon)
  int32_t m_wld_to[MAXROCKETS];  // world index of arrival
  int32_t m_loc_fr[MAXROCKETS];  // departure pad: the launch-tower tile there
  int32_t m_loc_to[MAXROCKETS];  // arrival pad; found anew when the climb begins, -1 before
  float m_lat_fr[MAXROCKETS];    // y of the ship when it reached the departure orbit
  float m_lat_to[MAXROCKETS];    // y offset from the arrival centre of the orbit over the pad
  Vec3 m_eject[MAXROCKETS];      // where the transfer began
  Vec3 m_inject[MAXROCKETS];     // insertion point at the arrival world
  Matrix44 m_trfs[MAXROCKETS];   // X = long axis and direction of flight; translation = position
  float m_ospeed[MAXROCKETS];    // along X, units per second
  float m_vspeed[MAXROCKETS];    // sinking speed in the descent
  int32_t m_stage[MAXROCKETS];
  float m_stagetime[MAXROCKETS];  // seconds in the current stage
  int32_t m_payload[MAXROCKETS];  // planet train aboard, -1 none
  int32_t m_ticks[MAXROCKETS];    // ticks since the last liftoff; paces the exhaust
  float m_altport_fr[MAXROCKETS];  // departure pad's altitude above the departure radius
  // Arrival pad: length of its unscaled tile position minus 1 (see RocketDescentProgress).
  float m_altport_to[MAXROCKETS];
  float m_burn[MAXROCKETS];       // 1 while the engine burns; not saved, 0 after loading
  FixedString m_name[MAXROCKETS];  // "Rocket%02d"
  Vec3 m_ping[MAXROCKETS];        // position at the last trail point
  Trajectories m_trajectories;

  explicit Rocketships(SolarSystem* owner);
  ~Rocketships();
  Rocketships(const Rocketships&) = delete;
  Rocketships& operator=(const Rocketships&) = delete;

  // -- Fleet, stages and hand-over (rocketships.cpp). Ship numbers below m_cnt.
  // A ship standing in RS_WAIT on the launch tower loc_fr of world wld_fr (its entry action is
  // not run); -1 when MAXROCKETS exist. Call it once both worlds and both spaceports stand.
  int32_t AddRocket(int32_t wld_fr, int32_t loc_fr, int32_t wld_to, int32_t loc_to);
  // Stores the stage, zeroes the stage time and runs the entry action; a lift-off and a
  // landing each log one line naming the ship and the world.
  void SetStage(int32_t ship, int32_t stage);
  void Update(float dt);  // one tick of every ship, then the trail
  int32_t UpdateLanded(int32_t ship);  // the next stage or -1
  void DeliverPayload(int32_t ship);   // entry of RS_LANDED
  void EmbarkCrystals(int32_t ship);   // entry of RS_TURNAROUND
  // The lowest-numbered ship in RS_WAIT without payload on that pad, and only while its
  // arrival world has a launch tower to land on; -1 if none.
  int32_t FindWaitingAt(int32_t world, int32_t tile) const;
  int32_t FindAt(int32_t tile, int32_t world) const;  // lowest-numbered on that pad, any stage
  int32_t FindByPayload(int32_t train, int32_t world) const;  // carrying it to or from world
  // The first launch-tower tile of the world's Globe, in tile order; -1 if none.
  int32_t FindLaunchTower(int32_t world) const;
  // Installs the ship hooks on the planet's Trains (moon trains never climb). The solar
  // system calls it once its worlds exist.
  void LinkTrains();
  World* GetWorld(int32_t index) const;  // null for an index that names no world

  // -- Flight (rocketships_flight.cpp). Each step returns the next stage or -1.
  void MoveForward(int32_t ship, float dt);
  Vec3 GetOrbitDirection(int32_t ship, int32_t world) const;
  float AngleToTile(int32_t ship, int32_t world, int32_t tile) const;  // > 0 ahead on the orbit
  Vec3 GetInsertionPoint(int32_t ship) const;
  float SteerToOrbit(int32_t ship, int32_t world);  // the climb progress 0..1
  void EmitExhaust(int32_t ship, int32_t world, Vec3 velocity);
  int32_t UpdateLiftoff(int32_t ship, float dt);
  void UpdateClimb(int32_t ship, float dt);  // sets RS_DEPARTORBIT itself
  int32_t UpdateDepartureOrbit(int32_t ship, float dt);
  int32_t UpdateTransfer(int32_t ship, float dt);
  int32_t UpdateArrivalOrbit(int32_t ship, float dt);
  int32_t UpdateApproach(int32_t ship, float dt);
  int32_t UpdateDescent(int32_t ship, float dt);

  // -- The saved record (rocketships_record.cpp).
  // Writes or reads the record: the count, each field for all ships in turn, then the
  // Trajectories record. Returns the bytes moved (4 + 412 n + 57352). A read refuses a count
  // outside 0..2 (0 in a solar system without a moon), a cut record or a ring head or tail
  // outside 0..2047: it returns 0 and leaves no ships and an empty ring.
  size_t Serialize(FileHandle file, bool writing);
  // After the record and both Worlds were read: false, with one error line, unless every ship
  // has a stage 0..9; world indices 0 and 1 in either order; its departure pad on that Globe
  // with the launch-tower bit; an arrival pad -1 or on that Globe; a payload -1 or a planet
  // train below its Trains' m_cnt in TS_ONROCKET, no two ships sharing one; a sound name; and
  // finite numbers. A refused load must be thrown away whole.
  bool LoadCheck() const;
};

// The descent compares the arrival pad's unscaled altitude (m_altport_to) with the ship's
// scaled one; both sides of that comparison are kept as they fly, in this one helper: the
// descent's progress q, 1 at orbit height and 0 (or less) at the pad.
float RocketDescentProgress(float altitude, float altport);

// The module's own random draws (exhaust directions); neither seeded by generation nor saved.
// Tests put it back to its first state.
void RocketshipsRngReset();
