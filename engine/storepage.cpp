/*
 * Renders the store's current contents as one HTML page and saves it. StorePageWrite checks the
 * folder, then takes the finished text from StorePageBuild and hands it to the atomic writer in a
 * single piece. StorePageBuild walks the store's tables by index, pairs each entry with a title
 * from here and passes it through StorePageRow.
 */
#include "engine/storepage.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/files.h"
#include "engine/fixedstring.h"
#include "engine/log.h"
#include "engine/store.h"

static const char* const c_storePageName = "leaderboard.html";

// What the player reads for each name of the store's tables, in table order.
static const char* const storePageAchievementTitles[STORE_ACHIEVEMENTS] = {
    "Millennial builder", "Millennial gemologist", "Tutorial completed", "Pentagon drive",
    "Coaster",            "Moon landing",          "Full economy",       "Universal service"};
// Titles are matched to the store's names by index alone: a new order there needs the same order
// here. An entry left out would be a null pointer, which HtmlEscapeAppend would read through.
static const char* const storePageStatTitles[STORE_STATS] = {
    "Track pieces laid", "Pentagon drives", "Coaster rides", "Deliveries",
    "Rocket flights",    "Moon crystals",   "Trees felled"};
static const char* const storePageBoardTitles[STORE_BOARDS] = {"Production", "Service"};

// Works byte by byte, so UTF-8 sequences pass through unchanged. Text that is already escaped gets
// escaped again: "&lt;" becomes "&amp;lt;".
void HtmlEscapeAppend(std::string* out, const char* text) {
  for (const char* p = text; *p; p++) {
    switch (*p) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      case '"': *out += "&quot;"; break;
      case '\'': *out += "&#39;"; break;
      default: *out += *p;
    }
  }
}

static void StorePageDate(std::string* out, int64_t when) {
  time_t t = time_t(when);
  struct tm local;
  char text[64];
  // Local time, not UTC. When strftime returns 0 the contents of the array are undefined, so they
  // must not be used.
  if (localtime_r(&t, &local) && strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) > 0) {
    HtmlEscapeAppend(out, text);
  } else {
    *out += "unknown";
  }
}

// Only the title is escaped. The value and date go in as they are, because a value may carry its
// own span, so callers must pass finished HTML.
static void StorePageRow(std::string* out, const char* title, const std::string& value,
                         const std::string& date) {
  *out += "<tr><td>";
  HtmlEscapeAppend(out, title);
  *out += "</td><td class=\"n\">" + value + "</td><td>" + date + "</td></tr>\n";
}

static const char* const c_storePageHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<title>Quellmoor: your records</title>\n<style>\n"
    "body{font-family:sans-serif;background:#10141c;color:#dde3ea;margin:2em auto;max-width:44em}\n"
    "h1{color:#f0c060}h2{color:#9cc8f0;border-bottom:1px solid #3a4658}\n"
    "table{border-collapse:collapse;width:100%}td{padding:.25em .6em}\n"
    "tr:nth-child(even){background:#182030}.n{text-align:right}.no{color:#6a7686}\n"
    "</style>\n</head>\n<body>\n<h1>Quellmoor: your records</h1>\n";

std::string StorePageBuild() {
  std::string out = c_storePageHead;
  out += "<h2>Best scores</h2>\n<table>\n";
  for (int i = 0; i < STORE_BOARDS; i++) {
    int32_t score = 0;
    int64_t when = 0;
    std::string value, date;
    // A board's handle is its index + 1, since 0 means no board: index 0 asks for handle 1.
    // Without a score the date stays empty and its cell is blank.
    if (StoreGetBestScore(StoreBoard(i + 1), &score, &when)) {
      value = std::to_string(score);
      StorePageDate(&date, when);
    } else {
      value = "<span class=\"no\">none yet</span>";
    }
    StorePageRow(&out, storePageBoardTitles[i], value, date);
  }
  out += "</table>\n<h2>Achievements</h2>\n<table>\n";
  for (int i = 0; i < STORE_ACHIEVEMENTS; i++) {
    bool achieved = false;
    int64_t when = 0;
    // The result can be ignored: the name comes from the store's own table, and the starting
    // values would read as locked.
    StoreGetAchievement(storeAchievementNames[i], &achieved, &when);
    std::string date;
    if (achieved) StorePageDate(&date, when);
    StorePageRow(&out, storePageAchievementTitles[i],
                 achieved ? "unlocked" : "<span class=\"no\">locked</span>", date);
  }
  out += "</table>\n<h2>Statistics</h2>\n<table>\n";
  for (int i = 0; i < STORE_STATS; i++) {
    int32_t value = 0;
    StoreGetStat(storeStatNames[i], &value);
    StorePageRow(&out, storePageStatTitles[i], std::to_string(value), "");
  }
  out += "</table>\n</body>\n</html>\n";
  return out;
}

bool StorePageWrite(FixedString* path) {
  const char* folder = FileGetUserFolder();
  // Counts the folder, one slash and the 16 characters of the file name, so that the path fits
  // before Format runs. On this failure the caller's path is left untouched.
  if (!folder[0] || strlen(folder) + 1 + strlen(c_storePageName) > size_t(FixedString::MAXLEN)) {
    LOGE("Cannot write %s: no user data folder.", c_storePageName);
    return false;
  }
  path->Format("%s/%s", folder, c_storePageName);
  std::string page = StorePageBuild();
  FixedString failure;
  // The writer gets the bare file name; the full path is only for the caller, and it stays filled
  // in even when this write fails.
  bool ok = FileWriteAtomic(c_storePageName, true, page.data(), page.size(), &failure);
  if (!ok) LOGE("Cannot write %s: %s", c_storePageName, failure.text);
  return ok;
}
