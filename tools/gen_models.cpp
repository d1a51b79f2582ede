/*
 * Joins the kinds' model lists into one table and writes its entries in that order.
 */
#include "tools/gen_models.h"

#include "engine/log.h"

const std::vector<GenModelDef>& GenModelList() {
  // Built on the first call only, then kept, so returned references stay valid.
  static const std::vector<GenModelDef> list = [] {
    std::vector<GenModelDef> all;
    for (auto kind : {GenTreeRockModels, GenItemModels, GenVehicleModels, GenRailModels,
                      GenAnnotationModels, GenBuildingModels, GenCityModels}) {
      std::vector<GenModelDef> some = kind();
      all.insert(all.end(), some.begin(), some.end());
    }
    return all;
  }();
  return list;
}

bool GenModels(const std::string& outDir) {
  for (const GenModelDef& def : GenModelList()) {
    // The first failure ends the run; nothing here removes models already written.
    if (!GenWriteModel(outDir, def)) return false;
  }
  LOGI("Wrote %d models to %s", int(GenModelList().size()), outDir.c_str());
  return true;
}
