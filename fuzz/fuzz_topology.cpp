// The topology reader on arbitrary bytes: a header or record it cannot trust must be refused
// with the Globe left empty, and nothing outside the file's records may be read. A grid that
// loads is a grid the saved game takes: given unit frames at its tile tops, its record saves,
// loads again and saves to the same bytes. It is then given frames from the same bytes taken
// as a surface model, and raised.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/noise.h"
#include "fuzz_quiet.h"
#include "fuzz_record_input.h"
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
    for (int32_t t = 0; t < globe.m_sz; t++) {
      const Vec3 z = Normalize(globe.m_nodes[t].pos);
      frames[t] = Matrix44::MakeFrameZY(fabsf(z.y) < 0.5f ? Vec3{0, 1, 0} : Vec3{1, 0, 0}, z);
      frames[t].SetTranslation(globe.m_nodes[t].pos);
    }
    globe.SetTileTransforms(frames.data());
    static int recordFd = memfd_create("globe", 0);
    FuzzRoundTripCheck(
        recordFd, [&] { globe.Serialize(FileHandle{recordFd}, true); },
        [&] { return globe.Serialize(FileHandle{recordFd}, false); });
    TileFramesCompute(globe, data, (int64_t)(size / 48), frames.data());
    globe.AddFoundation(globe.m_sz - 1);
  } else if (globe.m_sz != 0 || globe.m_nodes) {
    __builtin_trap();  // a refused file must leave the Globe empty
  }
  delete buildings;
  close(fd);
  return 0;
}
