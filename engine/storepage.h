// The player's own leaderboard page: best scores with their dates, achievements and
// statistics from the local store, written as "leaderboard.html" in the user data folder.
#pragma once
#include <string>

struct FixedString;

// Appends text with &, <, >, " and ' written as entities.
void HtmlEscapeAppend(std::string* out, const char* text);
// The page's HTML for the store as it is now.
std::string StorePageBuild();
// Writes the page; its absolute path into `path`. False, with a log line, when it fails.
bool StorePageWrite(FixedString* path);
