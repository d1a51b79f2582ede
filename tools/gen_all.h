// Every generator of the game's data, in the order qmgen runs them.
#pragma once
#include <string>

// Writes the whole generated data tree below outDir; false when any file failed.
bool GenAll(const std::string& outDir);
