// The World record reader on damaged saves. A whole saved World is hundreds of kilobytes, too
// much for random bytes to reach its later records, so most inputs are edits of a real one:
// first byte even, the rest is read as it is; odd, the input is a list of edits to the saved
// record of a generated world with track and puffs: a 4-byte length to cut it to, then
// 5-byte (offset, value) pokes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sim/wld.h"
#include "tests/sim/world_build.h"

static int fuzzFd = memfd_create("world", 0);

static void FuzzFileSet(const uint8_t* bytes, size_t size) {
  if (ftruncate(fuzzFd, 0) != 0) return;
  if (size > 0 && pwrite(fuzzFd, bytes, size, 0) != (ssize_t)size) return;
  lseek(fuzzFd, 0, SEEK_SET);
}

static const std::vector<uint8_t>& FuzzGoodRecord() {
  static std::vector<uint8_t> good = [] {
    World w(WORLD_PLANET, "plntx", nullptr);
    WorldBuildGlobe(w, 2, 5);
    WorldBuildCover(w, 3);
    for (int32_t md = 100; md < 140; md += 3) {
      int32_t fr = w.m_globe.m_nodes[md].neighbours[0];
      int32_t to = w.m_globe.GetRotatedNeighbour(md, fr, 3);
      w.m_rails.AddPiece(fr, md, to);
      w.m_rails.AddPiece(to, md, fr);
    }
    for (int i = 0; i < 30; i++) w.m_billows.Add({(float)i, 0, 0}, {0, 1, 0});
    FuzzFileSet(nullptr, 0);
    w.Serialize(FileHandle{fuzzFd}, true);
    std::vector<uint8_t> b((size_t)lseek(fuzzFd, 0, SEEK_END));
    if (pread(fuzzFd, b.data(), b.size(), 0) != (ssize_t)b.size()) b.clear();
    return b;
  }();
  return good;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* w = new World(WORLD_PLANET, "plntx", nullptr);
  const std::vector<uint8_t>& good = FuzzGoodRecord();
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) {
    FuzzFileSet(data + 1, size - 1);
  } else {
    std::vector<uint8_t> edited = good;
    size_t at = 1;
    if (size >= at + 4) {
      uint32_t cut;
      memcpy(&cut, data + at, 4);
      if (cut < edited.size()) edited.resize(cut);
      at += 4;
    }
    for (; at + 5 <= size && !edited.empty(); at += 5) {
      uint32_t offset;
      memcpy(&offset, data + at, 4);
      edited[offset % edited.size()] = data[at + 4];
    }
    FuzzFileSet(edited.data(), edited.size());
  }
  w->Serialize(FileHandle{fuzzFd}, false);
  return 0;
}
