// What the new-game benchmarks start from: the build's program folder with the data the tools
// made, and the settings of a game of one size, always of the same variant so that each run
// measures the same planets.
#pragma once
#include <cstdint>
#include <string>

#include "sim/solarsys.h"

inline std::string BenchProgramFolder() { return std::string(QM_TEST_DATA_DIR) + "/.."; }

inline NewGameSettings BenchNewGameSettings(int32_t size) {
  NewGameSettings settings;
  settings.size = size;
  settings.variant = 5;
  return settings;
}
