// qmgen OUTDIR: writes the generated game data below OUTDIR (data/ in the build tree).
#include "engine/log.h"


int main(int argc, char**) {
  if (argc != 2) {
    LOGE("Usage: qmgen OUTDIR");
    return 2;
  }
  return 0;
}
