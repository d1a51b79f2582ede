// qmgen OUTDIR: writes the generated game data below OUTDIR (data/ in the build tree).
#include "engine/log.h"
#include "tools/gen_planets.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    LOGE("Usage: qmgen OUTDIR");
    return 2;
  }
  const char* outdir = argv[1];
  if (!GenPlanets(outdir)) return 1;
  return 0;
}
