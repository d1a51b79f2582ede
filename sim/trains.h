// Trains: the trains of one World, at most 40. Each stands between two track pieces (the piece
// behind, m_src, and the piece ahead, m_dst, with the progress between their middles), serves
// a route of up to 12 stops, carries a cargo matrix, drives on a path from the planning
// service and runs an eight-stage state machine. Trains are created on the track and never
// removed.
//
// Stages and the trains' side of planning are trains.cpp; the saved record is
// trains_record.cpp; movement along
// the track, the choice of the next piece and the drawing frames are trains_move.cpp; route
// editing and the cargo booked between route slots are trains_routes.cpp.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/files.h"
#include "engine/fixedstring.h"
#include "engine/matrix44.h"
#include "sim/rails.h"
#include "sim/trains_pathing.h"

struct World;
struct Trains;

constexpr int MAXTRAINS = PATH_MAXTRAINS;
constexpr int MAXROUTELEN = 12;
static_assert(MAXPATHLEN == 460);
constexpr size_t TRAINS_RECORD_BYTES_PER_TRAIN = 2900;

// Attribute bits (m_attrib).
constexpr uint32_t TA_BLOCKED = 0x2;     // the piece ahead ends at a signal showing stop
constexpr uint32_t TA_PARKED = 0x4;      // a parked train does not drive or leave TS_IDLE
constexpr uint32_t TA_HASLOADED = 0x20;  // first cargo loaded and announced
constexpr uint32_t TA_PLANFAILED = 0x40; // the last plan found no way

// Stages (m_stage); the numbers are saved.
enum TrainStage : int32_t {
  TS_PLAN = 0,      // waits for a path to the current stop
  TS_DRIVE = 1,     // drives until the piece ahead has its middle on the goal tile
  TS_ARRIVE = 2,    // pulls in to the middle of the piece ahead
  TS_UNLOAD = 3,    // 1.2 s
  TS_LOAD = 4,      // 1.2 s
  TS_IDLE = 5,      // as a rule parked
  TS_ONROCKET = 6,  // carried by a rocket
  TS_ROLLOFF = 7,   // rolls back down the launch tower after a flight; logged at the foot
  TS_COUNT = 8
};

struct TrainRouteSlot {
  uint16_t type;    // 1 station stop, 0 empty
  int16_t station;  // -1 none
};

static_assert(sizeof(TrainRouteSlot) == 4);

// What the trains ask of the stations and rockets of their solar system. The stops' tiles and
// the trading at a stop go to the World's Stations; the hooks of what is not built yet stay
// null: no ship waits at a tower and none carries a train.
struct TrainsLinks {
  int32_t (*stationTile)(void* owner, int32_t station) = nullptr;       // its m_loc, or -1
  int32_t (*stationOnTile)(void* owner, int32_t tile) = nullptr;        // station or -1
  int32_t (*unloadTrain)(void* owner, int32_t station, int32_t nr) = nullptr;  // deliveries
  int32_t (*loadTrain)(void* owner, int32_t station, int32_t nr) = nullptr;    // units
  // A ship ready to take a train at the tower on `tile`: waiting on the pad with no payload.
  int32_t (*shipWaitingAt)(void* owner, int32_t world, int32_t tile) = nullptr;
  void (*shipBoard)(void* owner, int32_t ship, int32_t nr) = nullptr;  // its m_payload = nr
  int32_t (*shipByPayload)(void* owner, int32_t nr, int32_t world) = nullptr;
  bool (*shipTransform)(void* owner, int32_t ship, Matrix44* trf) = nullptr;
  void* owner = nullptr;
};

struct Trains {
  World* world;  // Globe, Rails, events, index and age
  TrainsLinks m_links;
  int32_t m_cnt;
  FixedString m_name[MAXTRAINS];  // "Train%02d"
  uint32_t m_attrib[MAXTRAINS];
  int32_t m_stage[MAXTRAINS];
  int32_t m_src[MAXTRAINS];  // piece behind
  int32_t m_dst[MAXTRAINS];  // piece ahead, a successor of m_src
  float m_progress[MAXTRAINS];  // 0 middle of m_src .. 1 middle of m_dst
  float m_speed[MAXTRAINS];     // progress units per second
  float m_tgtspeed[MAXTRAINS];
  int32_t m_routelen[MAXTRAINS];
  TrainRouteSlot m_routes[MAXTRAINS][MAXROUTELEN];
  int32_t m_cargo[MAXTRAINS][MAXROUTELEN][MAXROUTELEN];  // units from slot a to slot b
  int32_t m_routeidx[MAXTRAINS];  // may point past the route after a stop was removed
  double m_routelastvisit[MAXTRAINS][MAXROUTELEN];  // world age at unloading; 0 never
  float m_loaddelay[MAXTRAINS];
  float m_unloaddelay[MAXTRAINS];
  float m_maintdelay[MAXTRAINS];
  int32_t m_path[MAXTRAINS][MAXPATHLEN];
  int32_t m_pathlen[MAXTRAINS];  // -1 after a failed plan
  PathGoal m_pathgoal[MAXTRAINS];  // trains always plan to a tile: mask 0
  int32_t m_pathRequested[MAXTRAINS];   // a plan is wanted and not yet collected
  int32_t m_pathFormulated[MAXTRAINS];  // the planner's result has been handed over
  int32_t m_followingPath[MAXTRAINS];   // steers by m_path at junctions; not saved
  int32_t m_pathCosts[MAXTRAINS];
  float m_coolOffPeriod[MAXTRAINS];  // seconds before a waiting request may be served
  uint8_t m_requestInFlight;         // one request of this object is with the service
  PlanBuffer m_plan;  // the search's input copy and result; not saved
  // Main thread only, not saved: the piece each train last found to be a dead end and the
  // rails' change count then. A train held there looks for a way on only after the track
  // changed, instead of scanning the whole table in every tick.
  int32_t m_deadEndPiece[MAXTRAINS];
  uint32_t m_deadEndChanges[MAXTRAINS];

  explicit Trains(World* w);
  ~Trains();
  Trains(const Trains&) = delete;
  Trains& operator=(const Trains&) = delete;

  // -- Stages and planning (trains.cpp). Callers pass nr below m_cnt.
  // The constructor's state: no trains, routes and cargo all bytes 0xFF, everything else 0.
  void Reset();
  int32_t AddTrain(int32_t tile);  // parked and idle on a piece of the tile; -1 when none
  void SetStage(int32_t nr, int32_t stage);
  void Update(float dt);
  bool Start(int32_t nr);
  void RequestPath(int32_t nr);
  bool CollectPath(int32_t nr);
  int32_t SubmitPathRequest(float dt);  // at most one waiting train to the planner; its nr
  void PlanHandOver();  // takes a published result into its train's path fields
  void PlanCancel(int32_t nr);  // the train wants no plan; one already asked for is dropped
  int32_t FindNearest(const Vec3& point, float maxdist) const;
  int32_t FindByName(const char* text) const;
  int32_t FindOnTile(int32_t tile, int32_t* out, int32_t max) const;
  bool ServesStation(int32_t nr, int32_t station) const;
  void GetInfoLines(int32_t nr, const char** name, const char* lines[4], int32_t* count) const;
  void LoadAtStop(int32_t nr);
  int32_t CurrentTile(int32_t nr) const;  // middle tile of m_dst from p >= 0.5, else of m_src
  // The saved record; the bytes moved. A refused read returns 0 and leaves no trains.
  size_t Serialize(FileHandle file, bool writing);
  // After the whole World was read: the route slots name stations below `stations`.
  bool RoutesCheck(int32_t stations) const;

  // -- Routes and cargo (trains_routes.cpp). A train or station number outside its table is
  // refused with an error line and changes nothing. m_cargo[nr][a][b] holds units of the
  // output product of the station in slot a, meant for the station in slot b.
  void SetRouteSlot(int32_t nr, int32_t routeslot, int32_t station);
  void RemoveRouteSlot(int32_t nr, int32_t idx);
  void ClearRoute(int32_t nr);
  int32_t RouteSlotOf(int32_t nr, int32_t station) const;  // first slot with it, or -1
  int32_t Embark(int32_t nr, int32_t a, int32_t b, int32_t amount);  // units booked a -> b
  int32_t Disembark(int32_t nr, int32_t a, int32_t b);  // units b accepted from a
  // The route for the train panel: points into module buffers that the next call overwrites.
  int32_t GetRouteLines(int32_t nr, const char* lines[MAXROUTELEN]) const;

  // -- Movement (trains_move.cpp).
  void Move(int32_t nr, float dt);
  bool PickNextRail(int32_t nr);
  Vec3 GetPosition(int32_t nr) const;
  Vec3 GetVelocity(int32_t nr) const;
  void GetCurveFrames(int32_t nr, RailFrame* a, RailFrame* b, RailFrame* c,
                      float params[4]) const;

 private:
  int32_t StopTile(int32_t nr, int32_t idx) const;
  int32_t TowerPick(int32_t nr, const int32_t* succ, int32_t count) const;
  void SendEvent(const char* text) const;
};

// Module state of the movement shared by the trains of both worlds; not saved.
extern int32_t brakeSoundIndex;   // the number in the next brake sound's name: 0, 1, 0, ...
extern int32_t signalPassCount;   // trains through a just-green signal since train 0 moved

// The random draw that chooses a new train's first piece; tests replace it.
extern int (*trainsRand)();
