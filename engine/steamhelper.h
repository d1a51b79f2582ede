// The game's side of the store services: statistics, achievements and leaderboard scores
// arrive as event texts ("intstat name=s_tracks delta=1", "achievement name=a_tutorial sync=1",
// "score board=lb_service score=80") from the visualisation, which hands each unchanged to
// the matching free function here; the function reads its keys, asks the local store and
// logs the outcome. The store's answers come back through SteamRunCallbacks, once per frame.
// The menu's GUIDE and LEADERBOARD pages open in the desktop's browser. Main thread only.
#pragma once
#include <cstdint>

#include "engine/store.h"

class SteamHelper {
 public:
  SteamHelper();  // links itself to the store, then Init
  ~SteamHelper();

  bool Init();        // logs the user and stats lines, requests the stats, finds both boards
  void StoreStats();  // writes the store's file; "StoreStats() failed." when it could not

  void OnUserStatsReceived(uint64_t gameId, int result);
  void OnUserStatsStored(int result);
  void OnAchievementStored();
  void OnInventoryResultReady(int itemCount);
  void OnLeaderboardFound(StoreBoard board, bool found, bool ioFailure);
  void OnScoreUploaded(int result, bool ioFailure);

  // Pending calls: only the answer to the call last started in each slot is handled.
  StoreCall m_findProductionCall;
  StoreCall m_findServiceCall;
  StoreCall m_uploadCall;
  StoreBoard m_productionBoard;  // 0 until found
  StoreBoard m_serviceBoard;
  bool m_haveUser;
  bool m_haveStats;
  uint8_t m_achieved[STORE_ACHIEVEMENTS];  // as last received, in table order
};

extern SteamHelper* theSteamHelper;  // null until SteamCreateHelper

void SteamCreateHelper();
void SteamDestroyHelper();
void SteamSyncStats();
void SteamSetAchievement(const char* message);  // "achievement name=.. [sync=n]"
void SteamUpdateIntStat(const char* message);   // "intstat name=.. [val=n] [delta=n] [sync=n]"
void SteamUploadScore(const char* message);     // "score board=.. score=n [sync=n]"
// The same with the keys already read: a missing val or delta is INT32_MIN; sync stores the
// statistics afterwards (an "intstat" stores with any sync value, the others with 1 or more).
void SteamAchievement(const char* name, bool sync);
void SteamIntStat(const char* name, int32_t val, int32_t delta, bool sync);
void SteamScore(const char* board, int32_t score, bool sync);
// "showboard name=..": logs the name, writes "leaderboard.html" in the user data folder and
// opens it.
void SteamShowLeaderboard(const char* message);
void SteamShowGuide();  // opens the guide page of the data folder
// Whether the pages can be opened at all; the menu dims GUIDE and LEADERBOARD when not.
bool SteamIsOverlayEnabled();
// The pump: the store's results, then the page openers that have ended.
void SteamRunCallbacks();
