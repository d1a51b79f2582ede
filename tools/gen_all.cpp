/*
 * Runs the data generators one after another; the && chain stops at the first failure, leaving
 * later ones unrun.
 */
#include "tools/gen_all.h"

#include "tools/gen_guide.h"
#include "tools/gen_models.h"
#include "tools/gen_planets.h"
#include "tools/gen_props.h"
#include "tools/gen_sounds.h"
#include "tools/genfile.h"

bool GenAll(const std::string& outDir) {
  return GenMakeDir(outDir) && GenPlanets(outDir.c_str()) && GenSounds(outDir) &&
         GenProps(outDir) && GenModels(outDir) && GenGuide(outDir);
}
