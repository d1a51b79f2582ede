// Path-planning service: the program's one worker thread, "pathingthread", runs the A*
// searches of the trains of both Worlds so that the simulation never waits for one.
//
// Requests go through a ring of 32 two-word records {plan buffer, train number} guarded by
// one mutex. Each Trains object owns one PlanBuffer and has at most one request in flight.
// The search never touches the live track, the Globe or a train: the main thread copies what
// the search needs into the PlanBuffer just before the push, the thread writes only the
// buffer's result and then sets `ready` with release order, and the main thread takes the
// result after loading `ready` with acquire order.
//
// What the service gives its users (each Trains object owns one PlanBuffer):
//   PathingSubmit serves the waiting trains of one Trains object round-robin after the last
//     submitted train number (one value shared by every user): it does nothing while that
//     object's request is in flight or the service is stopped (-1); else the first waiting
//     train whose cool-off has run out is pushed, and every waiting train looked at before it
//     has its cool-off counted down by dt.
//   PlanBufferTake hands a finished result over (acquire order); the user then clears its
//     in-flight mark, and drops a result that was cancelled or whose train no longer plans.
//   PlanBufferCancel marks a train's request that is out as cancelled.
//   PathChooseSuccessor picks a junction's successor from the path, or the one on the goal
//     tile when the junction stands right in front of the goal.
//   The PlanBuffer's destructor cancels its request (PathingCancel): a Trains object can be
//   destroyed with the service running, and no search reads or writes its memory afterwards.
#pragma once
#include <atomic>
#include <cstdint>

#include "engine/fixedstring.h"
#include "sim/astar.h"
#include "sim/rails.h"

struct Globe;

constexpr int MAXPATHREQUESTS = 32;
constexpr int PATH_MAXTRAINS = 40;        // trains per Trains object, the round-robin's span
constexpr float PATH_COOLOFF = 3.0f;      // seconds a train waits after a failed plan

// A train's goal: a tile, or with tile -1 every bit of `mask` on the goal tile. Saved as it
// stands (16 bytes: i32 tile, 4 reserved bytes, u64 mask).
struct PathGoal {
  int32_t tile;
  uint32_t reserved;
  uint64_t mask;
};
static_assert(sizeof(PathGoal) == 16);

// What one search needs and what it found, one per Trains object. Not saved.
struct PlanBuffer {
  // Input: written on the main thread at submission, read by the search.
  PlanTrack track;
  int32_t nr = -1;     // the train planned for
  int32_t start = -1;  // the piece it is heading into (m_dst) at submission
  PathGoal goal = {-1, 0, 0};
  char name[32] = {};  // the train's name, for the log lines of an attribute goal

  // Result: written by the search, read on the main thread after `ready`.
  int32_t path[MAXPATHLEN];
  int32_t pathlen = 0;
  int32_t cost = -1;
  std::atomic<uint8_t> ready{0};  // stored last with release order

  // Main thread only.
  uint8_t outstanding = 0;  // a request of this buffer is with the service, its result untaken
  uint8_t cancelled = 0;    // the train no longer wants that result
  const Globe* centresGlobe = nullptr;  // whose centres track.centres holds
  uint32_t centresRaise = 0;            // that Globe's m_raisecount when they were copied
  int32_t centresCap = 0;               // tiles allocated in track.centres

  PlanBuffer() = default;
  ~PlanBuffer();  // cancels its request and waits for a search of it to end
  PlanBuffer(const PlanBuffer&) = delete;
  PlanBuffer& operator=(const PlanBuffer&) = delete;
};

// The planning fields of one Trains object, arrays of PATH_MAXTRAINS indexed by train number.
struct PathTrainsView {
  int32_t cnt;
  const int32_t* pathRequested;
  const int32_t* pathFormulated;
  float* coolOffPeriod;
  const int32_t* dst;
  const PathGoal* pathgoal;
  const FixedString* names;
  uint8_t* requestInFlight;
};

// One World's track as the copy takes it: the Rails arrays (slots below cnt, RA_DELETED
// marking a freed slot) and the Globe they lie on.
struct PathTrackView {
  int32_t cnt;
  const uint32_t* attrib;
  const int32_t* frtile;
  const int32_t* mdtile;
  const int32_t* totile;
  const Globe* globe;
};
PathTrackView PathTrackOf(const Rails& rails);

// The train number of the last submitted request, shared by both Worlds; the round-robin
// starts after it. -1 after PathingStart, so train 0 is looked at first. Main thread only.
extern int32_t pathingLastServed;

// Starts the service: with `threaded` the thread "pathingthread" serves requests; without
// it (headless tests) requests wait in the ring until PathingServeNow. Resets the stop flag,
// the ring, the counters and pathingLastServed, so a stopped service can start again.
void PathingStart(bool threaded = true);
// Ends the thread (a running search finishes first) and frees the requests still in the
// ring unserved. Does nothing when stopped.
void PathingStop();
bool PathingRunning();

// Submits at most one train of a Trains object (above). The train number, or -1.
int32_t PathingSubmit(PlanBuffer& plan, const PathTrainsView& trains, const PathTrackView& track,
                      float dt);
// Removes the buffer's queued request and waits while the thread searches for it. Afterwards
// the service holds no reference to the buffer. Nothing while the service is stopped.
void PathingCancel(PlanBuffer* plan);

// Without a thread: serves every queued request on the calling thread; the number served.
int32_t PathingServeNow();
// With a thread: returns once the ring is empty and no search runs.
void PathingWaitIdle();
int32_t PathingQueued();  // requests in the ring
// Tests: called on the serving thread just before each search, with the buffer searched for.
void PathingSetSearchHook(void (*hook)(void* data, const PlanBuffer* plan), void* data);

// The thread body: serves requests until stopped; the number served.
int PathingThreadMain(void* data);
// One search into the buffer's result (not yet published): the cost, or -1 with pathlen 0.
int32_t PlanPath(PlanBuffer& plan, AStarContext& ctx);

// The main thread's side of the result. Take: true once when the result of the buffer's
// request is there (acquire); the buffer's nr, path, pathlen and cost then hold it. Cancel:
// marks train nr's outstanding request as unwanted.
bool PlanBufferTake(PlanBuffer& plan);
void PlanBufferCancel(PlanBuffer& plan, int32_t nr);
// Copies the track (and, for an attribute goal, the middle tiles' attribute words) into the
// buffer; the centres only when the Globe has raised a tile since the last copy.
void PlanBufferFill(PlanBuffer& plan, const PathTrackView& track, int32_t nr, int32_t start,
                    const PathGoal& goal, const char* name);

// At a junction: the last successor in slot order that occurs in path[0..pathlen); else,
// because the path stops before the goal piece, the last successor whose middle tile is the
// goal tile; else -1. mdtile is the Rails' middle-tile array.
int32_t PathChooseSuccessor(const int32_t* path, int32_t pathlen, const int32_t* succ,
                            int32_t nsucc, const int32_t* mdtile, int32_t goaltile);
