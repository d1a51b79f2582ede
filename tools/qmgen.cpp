// qmgen OUTDIR: writes the generated game data below OUTDIR (data/ in the build tree).
#include "engine/log.h"
#include "tools/gen_all.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    LOGE("Usage: qmgen OUTDIR");
    return 2;
  }
  return GenAll(argv[1]) ? 0 : 1;
}
