// The local store: the player's statistics, achievements (with the time each was unlocked)
// and best scores, kept in "storestats.txt" in the user data folder. It answers the way a
// store service does: the user is always logged on, requests queue their results, and
// StoreRunCallbacks, once per frame on the main thread, delivers them through the links. The
// file is written (atomically) only by StoreStoreStats; everything else changes memory.
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int STORE_ACHIEVEMENTS = 8;
constexpr int STORE_STATS = 7;
constexpr int STORE_BOARDS = 2;
constexpr int STORE_PENDING = 64;  // results waiting for the pump; more are dropped with a line

// The only names the store knows, in table order.
extern const char* const storeAchievementNames[STORE_ACHIEVEMENTS];
extern const char* const storeStatNames[STORE_STATS];
extern const char* const storeBoardNames[STORE_BOARDS];  // "lb_production", "lb_service"

constexpr int STORE_RESULT_OK = 1;
constexpr int STORE_RESULT_FAIL = 2;  // the file could not be written

typedef uint64_t StoreCall;   // one asynchronous request; 0 when none was started
typedef uint64_t StoreBoard;  // a found leaderboard: its index + 1; 0 none

// Where the results go. A null function drops its kind of result.
struct StoreLinks {
  void* owner;
  void (*statsReceived)(void* owner, uint64_t gameId, int result);
  void (*statsStored)(void* owner, int result);
  void (*achievementStored)(void* owner, const char* name);
  void (*inventoryReady)(void* owner, int itemCount);
  void (*leaderboardFound)(void* owner, StoreCall call, StoreBoard board, bool found,
                           bool ioFailure);
  void (*scoreUploaded)(void* owner, StoreCall call, int result, bool ioFailure);
};

// Reads "storestats.txt" from the user data folder (a missing file is an empty store); a bad
// version line refuses the file with one line and keeps it as "storestats.rejected.txt", and
// malformed lines are skipped with one warning. Drops all pending results.
bool StoreInit();
// The same for the file's bytes already in memory (the store is not emptied first).
void StoreLoadText(const char* bytes, size_t size);
void StoreShutdown();  // forgets everything in memory and every pending result
void StoreSetLinks(const StoreLinks* links);  // copied; null clears
uint64_t StoreGameId();

bool StoreLoggedOn();  // true between StoreInit and StoreShutdown
// Queues the statistics' arrival (statsReceived).
bool StoreRequestCurrentStats();
int StoreAchievementCount();
// False for a name outside the tables. An achievement keeps its first unlock time; setting it
// again changes nothing.
bool StoreGetAchievement(const char* name, bool* achieved, int64_t* unlockTime);
bool StoreSetAchievement(const char* name);
bool StoreGetStat(const char* name, int32_t* value);
bool StoreSetStat(const char* name, int32_t value);
// Writes the file and queues statsStored (OK or FAIL) and, for every achievement unlocked
// since the last successful store, achievementStored. False when the write failed; the old
// file is then as it was.
bool StoreStoreStats();

// Queues leaderboardFound: found for "lb_production" and "lb_service", not found otherwise.
StoreCall StoreFindLeaderboard(const char* name);
const char* StoreLeaderboardName(StoreBoard board);  // "" for no board
// Keeps the better of the old and the new score, with the time it was made; queues
// scoreUploaded. 0 (no call) for an unknown board.
StoreCall StoreUploadScore(StoreBoard board, int32_t score);
// False when the board has no score yet.
bool StoreGetBestScore(StoreBoard board, int32_t* score, int64_t* when);
void StoreGetAllItems();  // queues inventoryReady; the local store holds no items

// Delivers the queued results in the order they were queued. A result queued by a callback
// waits for the next pump.
void StoreRunCallbacks();
