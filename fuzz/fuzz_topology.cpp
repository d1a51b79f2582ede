// The topology reader on arbitrary bytes: a header or record it cannot trust must be refused
// with the Globe left empty, and nothing outside the file's records may be read. A grid that
// loads is then given frames from the same bytes taken as a surface model.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/noise.h"
#include "fuzz_quiet.h"
#include "planet/buildings.h"
#include "planet/globe.h"
#include "planet/items.h"
#include "planet/tileframes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzQuiet();
  int fd = memfd_create("topology", 0);
  if (size > 0 && write(fd, data, size) != (ssize_t)size) {
    close(fd);
    return 0;
  }
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  WorldParts parts;
  Globe globe(&parts);
  Items items(&parts);
  Buildings* buildings = new Buildings(&parts);
  parts.globe = &globe;
  parts.items = &items;
  parts.buildings = buildings;
  if (globe.LoadTopology(path) > 0) {
    std::vector<Matrix44> frames(globe.m_sz);
    TileFramesCompute(globe, data, (int64_t)(size / 48), frames.data());
    globe.AddFoundation(globe.m_sz - 1);
  } else if (globe.m_sz != 0 || globe.m_nodes) {
    __builtin_trap();  // a refused file must leave the Globe empty
  }
  delete buildings;
  close(fd);
  return 0;
}
