// The player's guide: one HTML page, data/guide/guide.html, opened from the main menu's GUIDE.
#pragma once
#include <string>

// The page's bytes (the same on every run).
std::string GenGuidePage();
// Writes outDir/guide/guide.html; false when it could not be written.
bool GenGuide(const std::string& outDir);
