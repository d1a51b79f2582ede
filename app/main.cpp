#include "engine/log.h"

int main() {
  LOGI("Quellmoor: the game window is not there yet; this build has no game to show.");
  return 0;
}
