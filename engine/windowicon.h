// The game's own window icon, drawn by code so the program carries no image file for it.
#pragma once
#include <cstdint>

constexpr int c_windowIconSize = 128;  // pixels on each side

// Fills c_windowIconSize x c_windowIconSize words 0xAARRGGBB, rows from the top: a planet
// of sea and land tiles with a railway across it, and its moon. The same on every call.
void WindowIconBuild(uint32_t* pixels);
