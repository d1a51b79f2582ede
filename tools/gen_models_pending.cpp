// Kinds whose generators have not been written yet give no models.
#include "tools/gen_models.h"
std::vector<GenModelDef> GenItemModels() { return {}; }
std::vector<GenModelDef> GenVehicleModels() { return {}; }
std::vector<GenModelDef> GenAnnotationModels() { return {}; }
std::vector<GenModelDef> GenCityModels() { return {}; }
