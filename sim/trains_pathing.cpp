#include "sim/trains_pathing.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/concurrent.h"
#include "engine/log.h"
#include "planet/globe.h"

static_assert(MAXPLANPIECES == MAXRAILS, "the track copy holds the whole Rails table");

// One request: made on the main thread at submission, freed by whoever takes it out of the
// ring (the serving thread, PathingCancel or PathingStop).
struct PathRequest {
  PlanBuffer* plan;
  int32_t nr;
};

// The service state. The ring, its counters and pathingServing are guarded by pathingMutex;
// the handles and pathingLastServed belong to the main thread.
static PathRequest* pathRequests[MAXPATHREQUESTS];
static int32_t pathRequestCount;
static int32_t pathRequestWrite;
static int32_t pathRequestRead;
static std::atomic<bool> pathingStop{false};
static Mutex* pathingMutex;
static Cond* pathingNotEmpty;
static Cond* pathingNotFull;
// Signalled after each result is published; its one waiter is the main thread, in
// PathingCancel or PathingWaitIdle.
static Cond* pathingServed;
static Thread* pathingThread;
// The buffer being searched for, between the pop and the publication of its result.
static PlanBuffer* pathingServing;
int32_t pathingLastServed = -1;

// The search lists exist once: only one search runs at a time.
static AStarContext* pathingContext;
static void (*pathingSearchHook)(void* data, const PlanBuffer* plan);
static void* pathingSearchHookData;

PlanBuffer::~PlanBuffer() {
  PathingCancel(this);
  delete[] track.centres;
}

bool PathingRunning() { return pathingMutex != nullptr; }

int32_t PathingQueued() {
  if (!PathingRunning()) return 0;
  pathingMutex->Lock();
  int32_t n = pathRequestCount;
  pathingMutex->Unlock();
  return n;
}

void PathingSetSearchHook(void (*hook)(void* data, const PlanBuffer* plan), void* data) {
  pathingSearchHook = hook;
  pathingSearchHookData = data;
}

// ---- the search side

int32_t PlanPath(PlanBuffer& plan, AStarContext& ctx) {
  plan.pathlen = 0;
  const PathGoal& goal = plan.goal;
  if (goal.tile == -1 && goal.mask == 0) {
    LOGE("Cannot plan a path to unkown location.");
    return -1;
  }
  int32_t len = MAXPATHLEN;
  int32_t cost = AStarSearch(ctx, plan.track, plan.start, goal.tile, goal.mask, plan.path, &len);
  char attribs[256] = "";
  if (goal.mask != 0) Globe::FormatAttrib(goal.mask, attribs, sizeof attribs);
  if (cost >= 0) {
    plan.pathlen = len;
    if (goal.mask != 0) {
      LOGI("%s found a path of length %d, cost %d to tile attrib %s", plan.name, len, cost,
           attribs);
    }
    return cost;
  }
  if (goal.mask != 0) LOGI("Could not find a path from %d to %s", plan.start, attribs);
  plan.pathlen = 0;
  return -1;
}

// Searches, then publishes: every result field is written before `ready`.
static void PlanServe(PlanBuffer& plan) {
  if (pathingSearchHook) pathingSearchHook(pathingSearchHookData, &plan);
  plan.cost = PlanPath(plan, *pathingContext);
  plan.ready.store(1, std::memory_order_release);
}

// Under pathingMutex, with a request in the ring.
static PathRequest* RingPop() {
  PathRequest* r = pathRequests[pathRequestRead];
  pathRequests[pathRequestRead] = nullptr;
  pathRequestRead = (pathRequestRead + 1) % MAXPATHREQUESTS;
  pathRequestCount--;
  pathingNotFull->Signal();
  return r;
}

// Under pathingMutex. Takes out every request of `plan`, keeping the others in their order.
static int32_t RingRemove(const PlanBuffer* plan) {
  int32_t kept = 0, removed = 0;
  PathRequest* keep[MAXPATHREQUESTS];
  for (int32_t i = 0; i < pathRequestCount; i++) {
    int32_t at = (pathRequestRead + i) % MAXPATHREQUESTS;
    PathRequest* r = pathRequests[at];
    pathRequests[at] = nullptr;
    if (r->plan == plan) {
      delete r;
      removed++;
    } else {
      keep[kept++] = r;
    }
  }
  for (int32_t i = 0; i < kept; i++) pathRequests[(pathRequestRead + i) % MAXPATHREQUESTS] = keep[i];
  pathRequestCount = kept;
  pathRequestWrite = (pathRequestRead + kept) % MAXPATHREQUESTS;
  if (removed > 0) pathingNotFull->Signal();
  return removed;
}

int PathingThreadMain(void*) {
  int served = 0;
  if (pathingStop.load()) return 0;
  pathingMutex->Lock();
  while (!pathingStop.load()) {
    if (pathRequestCount == 0) {
      int waitresult = pathingNotEmpty->Wait(*pathingMutex);
      ASSERT(!waitresult);
      continue;  // re-checks the stop flag and the ring
    }
    PathRequest* r = RingPop();
    pathingServing = r->plan;
    pathingMutex->Unlock();

    PlanServe(*r->plan);
    delete r;
    served++;

    pathingMutex->Lock();
    pathingServing = nullptr;
    pathingServed->Signal();
  }
  pathingMutex->Unlock();
  return served;
}

// ---- the main thread's side

void PathingStart(bool threaded) {
  if (!ASSERT(!PathingRunning())) return;
  pathingStop.store(false);
  memset(pathRequests, 0, sizeof pathRequests);
  pathRequestCount = pathRequestWrite = pathRequestRead = 0;
  pathingServing = nullptr;
  pathingLastServed = -1;
  if (!pathingContext) pathingContext = new AStarContext;
  pathingMutex = new Mutex;
  pathingNotEmpty = new Cond;
  pathingNotFull = new Cond;
  pathingServed = new Cond;
  if (threaded) pathingThread = new Thread(PathingThreadMain, "pathingthread", nullptr);
  LOGI("Started path-planning service.");
}

void PathingStop() {
  if (!PathingRunning()) return;
  LOGI("Stopping path-planning service.");
  pathingMutex->Lock();
  pathingStop.store(true);
  pathingNotEmpty->Signal();
  pathingMutex->Unlock();
  delete pathingThread;  // waits for the thread to end
  pathingThread = nullptr;
  // Left unserved. Their buffers live on (a buffer cancels its requests when destroyed), so
  // they are told that nothing of theirs is with the service any more.
  for (int32_t i = 0; i < pathRequestCount; i++) {
    PathRequest*& r = pathRequests[(pathRequestRead + i) % MAXPATHREQUESTS];
    r->plan->outstanding = 0;
    delete r;
    r = nullptr;
  }
  pathRequestCount = pathRequestWrite = pathRequestRead = 0;
  delete pathingServed;
  delete pathingNotFull;
  delete pathingNotEmpty;
  delete pathingMutex;
  pathingServed = pathingNotFull = pathingNotEmpty = nullptr;
  pathingMutex = nullptr;
  delete pathingContext;
  pathingContext = nullptr;
}

void PathingCancel(PlanBuffer* plan) {
  if (!PathingRunning()) return;
  pathingMutex->Lock();
  RingRemove(plan);
  while (pathingServing == plan) {
    int waitresult = pathingServed->Wait(*pathingMutex);
    ASSERT(!waitresult);
  }
  pathingMutex->Unlock();
  plan->outstanding = 0;
}

void PathingWaitIdle() {
  if (!PathingRunning() || !pathingThread) return;
  pathingMutex->Lock();
  while (pathRequestCount > 0 || pathingServing) {
    int waitresult = pathingServed->Wait(*pathingMutex);
    ASSERT(!waitresult);
  }
  pathingMutex->Unlock();
}

int32_t PathingServeNow() {
  if (!PathingRunning() || pathingThread) return 0;
  int32_t served = 0;
  for (;;) {
    pathingMutex->Lock();
    PathRequest* r = pathRequestCount > 0 ? RingPop() : nullptr;
    pathingMutex->Unlock();
    if (!r) return served;
    PlanServe(*r->plan);
    delete r;
    served++;
  }
}

// The round-robin after pathingLastServed: the first waiting train whose cool-off has run
// out. Waiting trains looked at before it have theirs counted down; -1 when none is due.
static int32_t PathTrainChoose(const PathTrainsView& t, float dt) {
  for (int32_t k = 0; k < PATH_MAXTRAINS; k++) {
    int32_t i = (pathingLastServed + 1 + k) % PATH_MAXTRAINS;
    if (i < 0 || i >= t.cnt || !t.pathRequested[i] || t.pathFormulated[i]) continue;
    if (t.coolOffPeriod[i] <= 0.0f) return i;
    t.coolOffPeriod[i] -= dt;
  }
  return -1;
}

static void CentresRefresh(PlanBuffer& plan, const Globe& globe) {
  PlanTrack& t = plan.track;
  if (plan.centresGlobe == &globe && plan.centresRaise == globe.m_raisecount &&
      t.m_sz == globe.m_sz) {
    return;
  }
  if (plan.centresCap < globe.m_sz) {
    delete[] t.centres;
    t.centres = new Vec3[globe.m_sz];
    plan.centresCap = globe.m_sz;
  }
  for (int32_t i = 0; i < globe.m_sz; i++) t.centres[i] = globe.m_nodes[i].pos;
  t.m_sz = globe.m_sz;
  t.m_hexw = globe.m_hexw;
  plan.centresGlobe = &globe;
  plan.centresRaise = globe.m_raisecount;
}

PathTrackView PathTrackOf(const Rails& rails) {
  return {rails.m_cnt,    rails.m_attrib, rails.m_frtile,
          rails.m_mdtile, rails.m_totile, rails.world->globe};
}

void PlanBufferFill(PlanBuffer& plan, const PathTrackView& v, int32_t nr, int32_t start,
                    const PathGoal& goal, const char* name) {
  PlanTrack& t = plan.track;
  CentresRefresh(plan, *v.globe);
  int32_t cnt = v.cnt;
  if (!ASSERT(cnt >= 0 && cnt <= MAXPLANPIECES, "%d pieces", cnt)) cnt = cnt < 0 ? 0 : MAXPLANPIECES;
  t.m_cnt = cnt;
  size_t bytes = (size_t)cnt * sizeof(int32_t);
  if (cnt > 0) {
    memcpy(t.fr, v.frtile, bytes);
    memcpy(t.md, v.mdtile, bytes);
    memcpy(t.to, v.totile, bytes);
  }
  for (int32_t s = 0; s < cnt; s++) t.live[s] = !RA_TEST(v.attrib[s], RA_DELETED);
  if (goal.mask != 0) {
    for (int32_t s = 0; s < cnt; s++) {
      bool on = t.live[s] && t.md[s] >= 0 && t.md[s] < t.m_sz;
      t.mdattrib[s] = on ? v.globe->m_nodes[t.md[s]].attrib : 0;
    }
  }
  plan.nr = nr;
  plan.start = start;
  plan.goal = goal;
  snprintf(plan.name, sizeof plan.name, "%s", name ? name : "");
}

// Pushes under the mutex. Without a thread nothing would ever empty a full ring, so the
// request is then refused instead of waited on.
static bool RingPush(PathRequest* r) {
  pathingMutex->Lock();
  while (pathRequestCount == MAXPATHREQUESTS) {
    if (!pathingThread) {
      pathingMutex->Unlock();
      LOGE("Path request ring full: %d requests", MAXPATHREQUESTS);
      return false;
    }
    int waitresult = pathingNotFull->Wait(*pathingMutex);
    ASSERT(!waitresult);
  }
  pathRequests[pathRequestWrite] = r;
  pathRequestWrite = (pathRequestWrite + 1) % MAXPATHREQUESTS;
  pathRequestCount++;
  pathingNotEmpty->Signal();
  pathingMutex->Unlock();
  return true;
}

int32_t PathingSubmit(PlanBuffer& plan, const PathTrainsView& trains, const PathTrackView& track,
                      float dt) {
  if (!PathingRunning()) return -1;
  // The buffer's own mark also guards it when the caller's flag was dropped too early: the
  // thread may still be writing the last result.
  if (*trains.requestInFlight || plan.outstanding) return -1;
  int32_t i = PathTrainChoose(trains, dt);
  if (i < 0) return -1;
  PlanBufferFill(plan, track, i, trains.dst[i], trains.pathgoal[i], trains.names[i].text);
  plan.ready.store(0, std::memory_order_relaxed);
  plan.cancelled = 0;
  if (!RingPush(new PathRequest{&plan, i})) return -1;
  plan.outstanding = 1;
  pathingLastServed = i;
  *trains.requestInFlight = 1;
  return i;
}

bool PlanBufferTake(PlanBuffer& plan) {
  if (!plan.outstanding || !plan.ready.load(std::memory_order_acquire)) return false;
  plan.ready.store(0, std::memory_order_relaxed);
  plan.outstanding = 0;
  return true;
}

void PlanBufferCancel(PlanBuffer& plan, int32_t nr) {
  if (plan.outstanding && plan.nr == nr) plan.cancelled = 1;
}

int32_t PathChooseSuccessor(const int32_t* path, int32_t pathlen, const int32_t* succ,
                            int32_t nsucc, const int32_t* mdtile, int32_t goaltile) {
  int32_t chosen = -1;
  for (int32_t i = 0; i < nsucc; i++) {
    for (int32_t k = 0; k < pathlen; k++) {
      if (path[k] == succ[i]) {
        chosen = succ[i];
        break;
      }
    }
  }
  if (chosen >= 0 || goaltile < 0) return chosen;
  for (int32_t i = 0; i < nsucc; i++) {
    if (succ[i] >= 0 && mdtile[succ[i]] == goaltile) chosen = succ[i];
  }
  return chosen;
}
