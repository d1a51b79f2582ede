/*
 * Each callback drops its leading void pointer and hands the other arguments unchanged to the
 * store helper, so the binding keeps no state.
 */
#include "app/storelinks.h"

#include "engine/steamhelper.h"
#include "vis/vis.h"

static void MainLinkIntStat(void*, const char* name, int32_t val, int32_t delta, bool sync) {
  SteamIntStat(name, val, delta, sync);
}

static void MainLinkAchievement(void*, const char* name, bool sync) {
  SteamAchievement(name, sync);
}

static void MainLinkScore(void*, const char* board, int32_t score, bool sync) {
  SteamScore(board, score, sync);
}

// Writes these three members alone; links must not be null.
void MainStoreLinksBind(VisLinks* links) {
  links->intStat = MainLinkIntStat;
  links->achievement = MainLinkAchievement;
  links->score = MainLinkScore;
}
