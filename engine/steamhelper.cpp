/*
 * Passes the game's achievements, statistics and scores to the store and logs what the store
 * answers. The single helper registers itself as the owner of a set of plain functions; when
 * SteamRunCallbacks pumps the store, queued results go through those functions to the helper's
 * On... methods. The functions taking an event text read its keys and call the forms with plain
 * arguments, which do nothing while there is no helper. StoreInit has to run before the helper is
 * created, because Init gives up when the store is not logged on. Board handles arrive only with
 * the pump, so a score sent before then is refused.
 */
#include "engine/steamhelper.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/files.h"
#include "engine/fixedstring.h"
#include "engine/log.h"
#include "engine/packet.h"
#include "engine/storepage.h"
#include "engine/webpage.h"

SteamHelper* theSteamHelper = nullptr;

static constexpr int c_nameCapacity = 80;       // names and boards: at most 79 characters
static constexpr int c_pageNameCapacity = 128;  // the leaderboard page's board name

// ---- the store's results, routed to the helper --------------------------------------------

static SteamHelper* Helper(void* owner) { return static_cast<SteamHelper*>(owner); }

// The store holds plain function pointers, so each link gets the helper back as `owner`, the
// `this` that the constructor put into StoreLinks.
static void LinkStatsReceived(void* owner, uint64_t gameId, int result) {
  Helper(owner)->OnUserStatsReceived(gameId, result);
}
static void LinkStatsStored(void* owner, int result) { Helper(owner)->OnUserStatsStored(result); }
static void LinkAchievementStored(void* owner, const char*) {
  Helper(owner)->OnAchievementStored();
}
static void LinkInventoryReady(void* owner, int count) {
  Helper(owner)->OnInventoryResultReady(count);
}

// A call result is handled only while it is the one pending in its slot.
static void LinkLeaderboardFound(void* owner, StoreCall call, StoreBoard board, bool found,
                                 bool ioFailure) {
  SteamHelper* h = Helper(owner);
  // An empty slot also holds 0, so without this test a result with no call number would match a
  // slot where nothing is pending.
  if (call == 0) return;
  if (call == h->m_findProductionCall) {
    // Emptied before the result is handled, so the same call number cannot match a second time.
    h->m_findProductionCall = 0;
  } else if (call == h->m_findServiceCall) {
    h->m_findServiceCall = 0;
  } else {
    return;
  }
  h->OnLeaderboardFound(board, found, ioFailure);
}

static void LinkScoreUploaded(void* owner, StoreCall call, int result, bool ioFailure) {
  SteamHelper* h = Helper(owner);
  // If uploads 3 and 4 start before the pump runs, the slot holds 4: the answer to 3 is ignored
  // here and the answer to 4 is handled.
  if (call == 0 || call != h->m_uploadCall) return;
  h->m_uploadCall = 0;
  h->OnScoreUploaded(result, ioFailure);
}

// ---- members ------------------------------------------------------------------------------

SteamHelper::SteamHelper()
    : m_findProductionCall(0),
      m_findServiceCall(0),
      m_uploadCall(0),
      m_productionBoard(0),
      m_serviceBoard(0),
      m_haveUser(false),
      m_haveStats(false),
      m_achieved{} {
  // Filled by position, so the functions must stand in the order of the fields of StoreLinks.
  StoreLinks links = {this,
                      LinkStatsReceived,
                      LinkStatsStored,
                      LinkAchievementStored,
                      LinkInventoryReady,
                      LinkLeaderboardFound,
                      LinkScoreUploaded};
  StoreSetLinks(&links);
  // Init's requests only queue their results, so the handlers run from a later SteamRunCallbacks
  // and not inside this constructor.
  Init();
}

SteamHelper::~SteamHelper() {
  m_haveUser = m_haveStats = false;
  m_findProductionCall = m_findServiceCall = m_uploadCall = 0;
  // Results may still be queued for this object. With the links cleared StoreDeliver drops them
  // instead of calling into a deleted helper.
  StoreSetLinks(nullptr);
}

bool SteamHelper::Init() {
  // The local store is the user and the statistics at once; before StoreInit there is none.
  m_haveUser = StoreLoggedOn();
  // m_haveUser stays false here, which makes StoreStats and SteamHasStats refuse until an Init
  // succeeds.
  if (!m_haveUser) return false;
  LOGI("User %s logged on to steam.", StoreLoggedOn() ? "is" : "is not");
  m_haveStats = true;
  LOGI("We %s stats for user.", m_haveStats ? "have" : "have no");
  bool ok = StoreRequestCurrentStats();
  LOGI("Current Stats were %s.", ok ? "requested" : "not requested");
  // Only call numbers come back at once. The handles follow through OnLeaderboardFound, and
  // calling Init again replaces both pending calls.
  m_findProductionCall = StoreFindLeaderboard("lb_production");
  m_findServiceCall = StoreFindLeaderboard("lb_service");
  StoreGetAllItems();
  return ok;
}

void SteamHelper::StoreStats() {
  if (!m_haveUser || !m_haveStats) return;
  if (!StoreStoreStats()) LOGI("StoreStats() failed.");
}

void SteamHelper::OnUserStatsReceived(uint64_t gameId, int result) {
  if (!m_haveStats) {
    LOGE("No stats, yet we got a UserStatsReceived callback?");
    return;
  }
  LOGI("Received stats for gameid %d", int(uint32_t(gameId)));
  if (result != STORE_RESULT_OK) {
    LOGI("UserStats failed to be received (%d).", result);
    return;
  }
  LOGI("Received %d achievements.", StoreAchievementCount());
  char mark[STORE_ACHIEVEMENTS];
  for (int i = 0; i < STORE_ACHIEVEMENTS; i++) {
    // Preset so that a failed lookup counts as not achieved.
    bool achieved = false;
    StoreGetAchievement(storeAchievementNames[i], &achieved, nullptr);
    m_achieved[i] = achieved;
    mark[i] = achieved ? 'X' : ' ';
  }
  char line[256];
  // The labels are written out in the order of storeAchievementNames; a change to that table has
  // to be made here too, or marks stand beside the wrong names.
  snprintf(line, sizeof line,
           "millennialbuilder[%c] millennialgemologist[%c] tutorial[%c] pentdrive [%c] "
           "coaster[%c] moonlanding[%c] fulleconomy[%c] universalservice[%c]",
           mark[0], mark[1], mark[2], mark[3], mark[4], mark[5], mark[6], mark[7]);
  LOGI("%s", line);
  int32_t v[STORE_STATS];
  for (int i = 0; i < STORE_STATS; i++) {
    // A failed lookup is logged as -1, which also leaves no element of v unset. The labels below
    // follow the order of storeStatNames.
    if (!StoreGetStat(storeStatNames[i], &v[i])) v[i] = -1;
  }
  LOGI("tracks %d, pentdrives %d, coasterrides %d, deliveries %d, flights %d, crystals %d, "
       "trees %d",
       v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
}

void SteamHelper::OnUserStatsStored(int result) {
  if (result == STORE_RESULT_OK) {
    LOGI("stats successfully stored on server.");
  } else {
    LOGE("stats failed to be stored on server (%d).", result);
  }
}

void SteamHelper::OnAchievementStored() { LOGI("OnAchievementStored()"); }

void SteamHelper::OnInventoryResultReady(int itemCount) {
  LOGI("Received %d inventory items.", itemCount);
}

void SteamHelper::OnLeaderboardFound(StoreBoard board, bool found, bool ioFailure) {
  if (!found || ioFailure) {
    LOGE("Failed to find leaderboard.");
    return;
  }
  const char* name = StoreLeaderboardName(board);
  LOGI("Found leaderboard with handle %llu, name '%s'.", (unsigned long long)board, name);
  // The board is recognised by its name and not by the call that found it, so the two answers may
  // come in either order.
  if (strcmp(name, "lb_production") == 0) m_productionBoard = board;
  if (strcmp(name, "lb_service") == 0) m_serviceBoard = board;
}

void SteamHelper::OnScoreUploaded(int, bool ioFailure) {
  if (ioFailure) LOGE("Failed to upload score.");
}

// ---- free functions -----------------------------------------------------------------------

void SteamCreateHelper() {
  if (!theSteamHelper) theSteamHelper = new SteamHelper();
}

void SteamDestroyHelper() {
  delete theSteamHelper;
  // The free functions test this pointer, so clearing it turns later calls into no-ops.
  theSteamHelper = nullptr;
}

void SteamSyncStats() {
  if (theSteamHelper) theSteamHelper->StoreStats();
}

static bool SteamHasStats() {
  return theSteamHelper && theSteamHelper->m_haveUser && theSteamHelper->m_haveStats;
}

void SteamSetAchievement(const char* message) {
  char name[c_nameCapacity] = "";
  MessageGetString(message, "name", name, sizeof name);
  // A missing key reads as INT32_MIN, which is below 1, so an event without sync only changes
  // memory.
  SteamAchievement(name, MessageGetInt(message, "sync") >= 1);
}

void SteamAchievement(const char* name, bool sync) {
  if (!theSteamHelper) return;
  // Unlocking an achievement that is already unlocked succeeds; the error is for missing
  // statistics or an unknown name. The sync below runs either way.
  if (!SteamHasStats() || !StoreSetAchievement(name))
    LOGE("Failed to unlock achievement '%s'", name);
  if (sync) theSteamHelper->StoreStats();
}

void SteamUpdateIntStat(const char* message) {
  char name[c_nameCapacity] = "";
  MessageGetString(message, "name", name, sizeof name);
  SteamIntStat(name, MessageGetInt(message, "val"), MessageGetInt(message, "delta"),
               MessageGetInt(message, "sync") > INT32_MIN);
}

void SteamIntStat(const char* name, int32_t val, int32_t delta, bool sync) {
  if (!theSteamHelper) return;
  int32_t old = 0;
  // val replaces the statistic and delta then adds to it: with 5 stored, val=10 and delta=3 leave
  // 13. INT32_MIN means absent, so neither can carry that value.
  if (val > INT32_MIN && SteamHasStats()) {
    if (!StoreGetStat(name, &old)) old = 0;
    if (old != val && !StoreSetStat(name, val)) LOGE("Unknown statistic '%s'.", name);
  }
  if (delta > INT32_MIN) {
    if (!SteamHasStats()) {
      LOGE("No stats.");
    } else {
      // Read again because the val step may just have changed it.
      if (!StoreGetStat(name, &old)) old = 0;
      // Totals stop at the largest value rather than wrapping to a negative count.
      long long sum = (long long)old + delta;
      // With 2147483000 stored, a delta of 1000 sums to 2147484000 in 64 bits and is kept as
      // 2147483647.
      int32_t now = sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : int32_t(sum);
      if (!StoreSetStat(name, now)) LOGE("Unknown statistic '%s'.", name);
    }
  }
  if (sync) theSteamHelper->StoreStats();
}

void SteamUploadScore(const char* message) {
  char board[c_nameCapacity] = "";
  MessageGetString(message, "board", board, sizeof board);
  SteamScore(board, MessageGetInt(message, "score"), MessageGetInt(message, "sync") >= 1);
}

void SteamScore(const char* board, int32_t score, bool sync) {
  SteamHelper* h = theSteamHelper;
  if (!h) return;
  StoreBoard handle = 0;
  if (strcmp(board, "lb_production") == 0) handle = h->m_productionBoard;
  if (strcmp(board, "lb_service") == 0) handle = h->m_serviceBoard;
  // 0 means an unknown board name or one whose handle has not arrived yet. The score is dropped,
  // not kept for later, and the sync is skipped as well.
  if (handle == 0) {
    LOGE("Failed to upload score.");
    return;
  }
  // A new upload replaces the pending one: only its answer is handled.
  h->m_uploadCall = StoreUploadScore(handle, score);
  // The upload changes the best score in memory only; this is what writes it to the file.
  if (sync) h->StoreStats();
}

void SteamShowLeaderboard(const char* message) {
  char name[c_pageNameCapacity] = "";
  MessageGetString(message, "name", name, sizeof name);
  LOGI("Showing leader board %s", name);
  FixedString path;
  // The name serves only the log line above; the page is written without it, and nothing opens
  // when writing fails.
  if (StorePageWrite(&path)) WebPageOpen(path.text);
}

void SteamShowGuide() {
  FixedString relative;
  relative.Format("%s/data/guide/guide.html", FileGetProgramFolder());
  char path[4096];
  // Makes the path absolute and fails when the page does not exist. realpath may write up to
  // PATH_MAX bytes, which is 4096 on Linux, so the buffer must not shrink.
  if (!realpath(relative.text, path)) {
    LOGE("The guide page %s is missing.", relative.text);
    return;
  }
  WebPageOpen(path);
}

bool SteamIsOverlayEnabled() { return WebPageAvailable(); }

void SteamRunCallbacks() {
  StoreRunCallbacks();
  WebPageReap();
}
