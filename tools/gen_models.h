// Every static model the game draws, gathered from the generator of each kind, and the
// writer that puts them below data/. The model units of each kind follow how the drawing
// scales it: props and buildings stand on z = 0 with z up; track and trains run along x.
#pragma once
#include <string>
#include <vector>

#include "tools/genmesh.h"

std::vector<GenModelDef> GenTreeRockModels();   // trees, rocks and mineral fields
std::vector<GenModelDef> GenItemModels();       // items lying on tiles and the smoke puff
std::vector<GenModelDef> GenVehicleModels();    // the train and the rocket
std::vector<GenModelDef> GenRailModels();       // track pieces and signals
std::vector<GenModelDef> GenAnnotationModels(); // markers and signs
std::vector<GenModelDef> GenBuildingModels();   // stations, industries, depots, foundations
std::vector<GenModelDef> GenCityModels();       // houses, streets and building sites

// All of the above, in a fixed order.
const std::vector<GenModelDef>& GenModelList();
// Writes every model below outDir; false when any file failed.
bool GenModels(const std::string& outDir);
