/*
 * Keeps the player's statistics, achievements and best scores in memory and in a small text file,
 * while answering its callers like an asynchronous service. The setters change only `store`;
 * StoreStoreStats writes the file. Requests queue a result, and StoreRunCallbacks later hands the
 * queued results to the functions given to StoreSetLinks. StoreInit comes first: it loads the file
 * and sets loggedOn, without which setters and requests refuse. Names are turned into indexes of
 * three tables, and those indexes address the arrays of the state. That state is one static
 * without locks, so calls belong on one thread.
 */
#include "engine/store.h"

#include <errno.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/files.h"
#include "engine/fixedstring.h"
#include "engine/log.h"

// The position here is the index into achieved, unlockTime and achievementStored. The file stores
// names, so reordering keeps old files readable, while renaming an entry makes its old line
// malformed.
const char* const storeAchievementNames[STORE_ACHIEVEMENTS] = {
    "a_millennialbuilder", "a_millennialgemologist", "a_tutorial",        "a_pentdrive",
    "a_coaster",           "a_moonlanding",          "a_fulleconomy",     "a_universalservice"};
const char* const storeStatNames[STORE_STATS] = {"s_tracks",   "s_pentdrives", "s_coasterrides",
                                                 "s_deliveries", "s_flights", "s_crystals",
                                                 "s_trees"};
// A board's handle is its index plus 1, so that 0 can mean no board: "lb_production" is 1 and
// "lb_service" is 2.
const char* const storeBoardNames[STORE_BOARDS] = {"lb_production", "lb_service"};

static const char* const c_storeFileName = "storestats.txt";
static const char* const c_storeRejectedName = "storestats.rejected.txt";
// Compared exactly with the file's first line; changing it makes every file written before be
// refused.
static const char* const c_storeVersionLine = "quellmoor storestats 1";
static constexpr uint64_t c_storeGameId = 111;
static constexpr size_t c_storeFileLimit = 64 * 1024;  // far above what the tables can fill

enum StoreResultKind {
  STORE_STATS_RECEIVED,
  STORE_STATS_STORED,
  STORE_ACHIEVEMENT_STORED,
  STORE_INVENTORY_READY,
  STORE_LEADERBOARD_FOUND,
  STORE_SCORE_UPLOADED,
};

// One answer waiting for the pump. Which fields count depends on the kind; call is 0 for answers
// that belong to no call number.
struct StoreResult {
  StoreResultKind kind;
  StoreCall call;
  int result;  // OK/FAIL, or the achievement's index
  StoreBoard board;
  bool found;
};

// Cleared with memset, so it must stay plain data without constructors or owning members.
struct StoreState {
  bool loggedOn;
  int32_t stats[STORE_STATS];
  bool achieved[STORE_ACHIEVEMENTS];
  int64_t unlockTime[STORE_ACHIEVEMENTS];
  // Keeps StoreStoreStats from announcing the same achievement at every store.
  bool achievementStored[STORE_ACHIEVEMENTS];  // in the file as of the last store
  bool hasScore[STORE_BOARDS];
  int32_t bestScore[STORE_BOARDS];
  int64_t bestScoreTime[STORE_BOARDS];
  StoreResult pending[STORE_PENDING];
  // The entries from 0 up to this count are waiting, oldest first.
  int pendingCount;
  StoreCall lastCall;
  StoreLinks links;
};

static StoreState store;

static int StoreIndex(const char* const* names, int count, const char* name) {
  if (!name) return -1;
  for (int i = 0; i < count; i++) {
    if (strcmp(names[i], name) == 0) return i;
  }
  return -1;
}

static void StoreQueue(StoreResultKind kind, StoreCall call, int result, StoreBoard board,
                       bool found) {
  // The newest result is the one lost. Its caller may already hold a call number, whose answer
  // then does not come.
  if (store.pendingCount == STORE_PENDING) {
    LOGW("Store: %d results wait for delivery; one more is dropped.", STORE_PENDING);
    return;
  }
  store.pending[store.pendingCount++] = StoreResult{kind, call, result, board, found};
}

// Incremented before use, so the first number after StoreInit is 1 and 0 stays free to mean no
// call.
static StoreCall StoreNextCall() { return ++store.lastCall; }

static int32_t StoreSaturate(long long v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

// ---- the file ----------------------------------------------------------------------------

// One whole decimal number filling the word, saturated at the int64 range.
static bool StoreParseNumber(const char* word, long long* value) {
  if (!word || !*word) return false;
  char* end = nullptr;
  *value = strtoll(word, &end, 10);
  // The number must reach the end of the word: "12" passes, while "12x" stops at 'x' and is
  // refused.
  return end && *end == 0 && end != word;
}

// Splits a line into at most five blank-separated words; returns the count (6 when more).
static int StoreSplit(char* line, char* words[5]) {
  // strtok_r writes zeros into the line and the words point into it, so they last only as long as
  // the line's buffer. A run of blanks counts as one separator.
  int n = 0;
  for (char* save = nullptr, *w = strtok_r(line, " \t\r", &save); w;
       w = strtok_r(nullptr, " \t\r", &save)) {
    if (n == 5) return 6;
    words[n++] = w;
  }
  return n;
}

// "stat NAME VALUE", "achievement NAME UNLOCKTIME", "score BOARD SCORE TIME".
static bool StoreParseLine(char* line) {
  char* w[5];
  int n = StoreSplit(line, w);
  long long a = 0, b = 0;
  // Each form checks all its words before it stores anything, so a malformed line changes nothing.
  // When a name occurs twice the later line wins.
  if (n == 3 && strcmp(w[0], "stat") == 0) {
    int i = StoreIndex(storeStatNames, STORE_STATS, w[1]);
    if (i < 0 || !StoreParseNumber(w[2], &a)) return false;
    // A value outside the 32-bit range is clamped rather than refused: 3000000000 becomes
    // 2147483647.
    store.stats[i] = StoreSaturate(a);
    return true;
  }
  if (n == 3 && strcmp(w[0], "achievement") == 0) {
    int i = StoreIndex(storeAchievementNames, STORE_ACHIEVEMENTS, w[1]);
    if (i < 0 || !StoreParseNumber(w[2], &a) || a < 0) return false;
    // It came from the file, so it is marked stored too and the next store does not announce it as
    // new.
    store.achieved[i] = store.achievementStored[i] = true;
    store.unlockTime[i] = a;
    return true;
  }
  if (n == 4 && strcmp(w[0], "score") == 0) {
    int i = StoreIndex(storeBoardNames, STORE_BOARDS, w[1]);
    if (i < 0 || !StoreParseNumber(w[2], &a) || !StoreParseNumber(w[3], &b) || b < 0) return false;
    store.hasScore[i] = true;
    store.bestScore[i] = StoreSaturate(a);
    store.bestScoreTime[i] = b;
    return true;
  }
  return false;
}

static bool StoreUserPath(FixedString* path, const char* name) {
  const char* folder = FileGetUserFolder();
  // The 1 is for the '/'. A path that would not fit is refused, so a shortened name is not used
  // for another file.
  if (!folder[0] || strlen(folder) + 1 + strlen(name) > size_t(FixedString::MAXLEN)) return false;
  path->Format("%s/%s", folder, name);
  return true;
}

// The refused file stays beside the store, replacing an older refused one, so a player can
// still recover what it held.
static void StoreKeepRejected() {
  FixedString from, to;
  if (!StoreUserPath(&from, c_storeFileName) || !StoreUserPath(&to, c_storeRejectedName)) return;
  // link fails when its target exists, so the older refused file has to go first.
  unlink(to.text);
  // A hard link is a second name for the same file and copies nothing. The old contents survive
  // only if the store's own name is later replaced, not rewritten in place.
  if (link(from.text, to.text) != 0)
    LOGW("Cannot keep the refused %s: %s", from.text, strerror(errno));
}

static void StoreParse(char* text, size_t size) {
  // The buffer needs room for size + 1 bytes. Parsing also overwrites the newlines, so the text is
  // used up afterwards.
  text[size] = 0;
  char* lineEnd = strchr(text, '\n');
  if (lineEnd) *lineEnd = 0;
  // The whole file is refused on a wrong first line, an empty file included, and the state stays
  // as it was before the call.
  if (size == 0 || strcmp(text, c_storeVersionLine) != 0) {
    LOGE("Refused %s: its first line is not '%s'.", c_storeFileName, c_storeVersionLine);
    StoreKeepRejected();
    return;
  }
  int bad = 0, firstBad = 0, number = 1;
  for (char* line = lineEnd ? lineEnd + 1 : text + size; line < text + size; number++) {
    char* end = strchr(line, '\n');
    if (end) *end = 0;
    bool blank = line[strspn(line, " \t\r")] == 0;
    // bad++ runs only for a malformed line, so firstBad is set at the first one and kept.
    if (!blank && !StoreParseLine(line) && bad++ == 0) firstBad = number + 1;
    line = end ? end + 1 : text + size;
  }
  if (bad > 0) {
    LOGW("Skipped %d malformed lines of %s, the first at line %d.", bad, c_storeFileName,
         firstBad);
  }
}

void StoreLoadText(const char* bytes, size_t size) {
  static char text[c_storeFileLimit + 1];
  if (size > c_storeFileLimit) {
    LOGE("Refused %s: it is longer than %zu bytes.", c_storeFileName, c_storeFileLimit);
    StoreKeepRejected();
    return;
  }
  // Copied because the parser writes into its text while the caller's bytes are const; the array's
  // extra byte takes the terminator.
  memcpy(text, bytes, size);
  StoreParse(text, size);
}

static void StoreRead() {
  FileHandle file = FileOpenRead(c_storeFileName, true);
  // No file, as on a first start, leaves the zeroed state and is not an error.
  if (!file) return;
  static char bytes[c_storeFileLimit + 1];  // one byte over the limit tells a longer file
  size_t got = FileRead(file, bytes, sizeof bytes);
  FileClose(file);
  StoreLoadText(bytes, got);
}

// snprintf returns the length it wanted to write, so n reaches capacity as soon as something was
// cut. The loop tests then stop before capacity - n can wrap, and -1 tells the caller not to write
// a partial file.
static int StoreFormat(char* out, size_t capacity) {
  size_t n = size_t(snprintf(out, capacity, "%s\n", c_storeVersionLine));
  for (int i = 0; i < STORE_STATS && n < capacity; i++)
    n += size_t(snprintf(out + n, capacity - n, "stat %s %d\n", storeStatNames[i], store.stats[i]));
  for (int i = 0; i < STORE_ACHIEVEMENTS && n < capacity; i++) {
    if (!store.achieved[i]) continue;
    n += size_t(snprintf(out + n, capacity - n, "achievement %s %lld\n", storeAchievementNames[i],
                         (long long)store.unlockTime[i]));
  }
  for (int i = 0; i < STORE_BOARDS && n < capacity; i++) {
    if (!store.hasScore[i]) continue;
    n += size_t(snprintf(out + n, capacity - n, "score %s %d %lld\n", storeBoardNames[i],
                         store.bestScore[i], (long long)store.bestScoreTime[i]));
  }
  return n < capacity ? int(n) : -1;
}

// ---- the interface -------------------------------------------------------------------------

bool StoreInit() {
  // The links survive the reset, so a helper registered earlier keeps getting results. Waiting
  // results and the call numbering start afresh.
  StoreLinks links = store.links;
  memset(&store, 0, sizeof store);
  store.links = links;
  StoreRead();
  // Set even when the file was missing or refused; the player then starts from zeros.
  store.loggedOn = true;
  return true;
}

// Writes nothing, so changes since the last StoreStoreStats are lost. The links go too, unlike in
// StoreInit.
void StoreShutdown() { memset(&store, 0, sizeof store); }

void StoreSetLinks(const StoreLinks* links) {
  if (links) {
    store.links = *links;
  } else {
    memset(&store.links, 0, sizeof store.links);
  }
}

uint64_t StoreGameId() { return c_storeGameId; }
bool StoreLoggedOn() { return store.loggedOn; }

bool StoreRequestCurrentStats() {
  if (!store.loggedOn) return false;
  // The values are in memory already; the queued result only tells the caller so, at the next
  // pump.
  StoreQueue(STORE_STATS_RECEIVED, 0, STORE_RESULT_OK, 0, false);
  return true;
}

int StoreAchievementCount() { return STORE_ACHIEVEMENTS; }

bool StoreGetAchievement(const char* name, bool* achieved, int64_t* unlockTime) {
  int i = StoreIndex(storeAchievementNames, STORE_ACHIEVEMENTS, name);
  if (i < 0) return false;
  if (achieved) *achieved = store.achieved[i];
  if (unlockTime) *unlockTime = store.unlockTime[i];
  return true;
}

bool StoreSetAchievement(const char* name) {
  int i = StoreIndex(storeAchievementNames, STORE_ACHIEVEMENTS, name);
  if (i < 0 || !store.loggedOn) return false;
  // A repeated unlock succeeds and keeps the time of the first one.
  if (!store.achieved[i]) {
    store.achieved[i] = true;
    store.unlockTime[i] = int64_t(time(nullptr));
  }
  return true;
}

bool StoreGetStat(const char* name, int32_t* value) {
  int i = StoreIndex(storeStatNames, STORE_STATS, name);
  if (i < 0) return false;
  *value = store.stats[i];
  return true;
}

bool StoreSetStat(const char* name, int32_t value) {
  int i = StoreIndex(storeStatNames, STORE_STATS, name);
  if (i < 0 || !store.loggedOn) return false;
  store.stats[i] = value;
  return true;
}

bool StoreStoreStats() {
  if (!store.loggedOn) return false;
  static char text[4096];
  int size = StoreFormat(text, sizeof text);
  FixedString failure;
  bool ok = size > 0 && FileWriteAtomic(c_storeFileName, true, text, size_t(size), &failure);
  if (!ok) LOGE("Cannot write %s: %s", c_storeFileName, failure.text);
  StoreQueue(STORE_STATS_STORED, 0, ok ? STORE_RESULT_OK : STORE_RESULT_FAIL, 0, false);
  // After a failed write nothing is marked, so the next successful store still announces these
  // achievements.
  for (int i = 0; ok && i < STORE_ACHIEVEMENTS; i++) {
    if (!store.achieved[i] || store.achievementStored[i]) continue;
    store.achievementStored[i] = true;
    // Here result carries the achievement's index, which StoreDeliver turns back into a name.
    StoreQueue(STORE_ACHIEVEMENT_STORED, 0, i, 0, false);
  }
  return ok;
}

StoreCall StoreFindLeaderboard(const char* name) {
  if (!store.loggedOn) return 0;
  int i = StoreIndex(storeBoardNames, STORE_BOARDS, name);
  StoreCall call = StoreNextCall();
  // An unknown name gets a call number too, and its answer comes with found false and board 0.
  StoreQueue(STORE_LEADERBOARD_FOUND, call, 0, i < 0 ? 0 : StoreBoard(i + 1), i >= 0);
  return call;
}

const char* StoreLeaderboardName(StoreBoard board) {
  return board >= 1 && board <= STORE_BOARDS ? storeBoardNames[board - 1] : "";
}

StoreCall StoreUploadScore(StoreBoard board, int32_t score) {
  if (!store.loggedOn || board < 1 || board > STORE_BOARDS) return 0;
  int i = int(board - 1);
  // Only a better score replaces the old one: with 80 stored, 75 or another 80 changes neither
  // score nor time, yet the answer is still OK. hasScore lets a first score of 0 or less count.
  if (!store.hasScore[i] || score > store.bestScore[i]) {
    store.hasScore[i] = true;
    store.bestScore[i] = score;
    store.bestScoreTime[i] = int64_t(time(nullptr));
  }
  StoreCall call = StoreNextCall();
  StoreQueue(STORE_SCORE_UPLOADED, call, STORE_RESULT_OK, board, true);
  return call;
}

bool StoreGetBestScore(StoreBoard board, int32_t* score, int64_t* when) {
  // The range test must come first, since board - 1 indexes the array.
  if (board < 1 || board > STORE_BOARDS || !store.hasScore[board - 1]) return false;
  if (score) *score = store.bestScore[board - 1];
  if (when) *when = store.bestScoreTime[board - 1];
  return true;
}

void StoreGetAllItems() {
  if (store.loggedOn) StoreQueue(STORE_INVENTORY_READY, 0, STORE_RESULT_OK, 0, false);
}

static void StoreDeliver(const StoreResult& r) {
  // A reference, so a callback that changes or clears the links affects the rest of the batch at
  // once.
  const StoreLinks& l = store.links;
  switch (r.kind) {
    case STORE_STATS_RECEIVED:
      if (l.statsReceived) l.statsReceived(l.owner, c_storeGameId, r.result);
      break;
    case STORE_STATS_STORED:
      if (l.statsStored) l.statsStored(l.owner, r.result);
      break;
    case STORE_ACHIEVEMENT_STORED:
      if (l.achievementStored) l.achievementStored(l.owner, storeAchievementNames[r.result]);
      break;
    case STORE_INVENTORY_READY:
      if (l.inventoryReady) l.inventoryReady(l.owner, 0);
      break;
    case STORE_LEADERBOARD_FOUND:
      if (l.leaderboardFound) l.leaderboardFound(l.owner, r.call, r.board, r.found, false);
      break;
    case STORE_SCORE_UPLOADED:
      if (l.scoreUploaded) l.scoreUploaded(l.owner, r.call, r.result, false);
      break;
  }
}

void StoreRunCallbacks() {
  // Take the batch first: a callback may queue new results, which wait for the next pump.
  StoreResult batch[STORE_PENDING];
  int count = store.pendingCount;
  memcpy(batch, store.pending, sizeof(StoreResult) * size_t(count));
  // Emptied before delivery; doing it after the loop would discard what the callbacks had queued.
  store.pendingCount = 0;
  for (int i = 0; i < count; i++) StoreDeliver(batch[i]);
}
