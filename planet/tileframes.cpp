#include "planet/tileframes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/log.h"
#include "planet/globe.h"

// Tile tops come first in a generated world's model: 3 triangles (9 vertices) for each of the
// 12 pentagons, then 4 (12 vertices) per hexagon.
static int64_t TileFirstVertex(int32_t t) {
  return t < 12 ? 9 * (int64_t)t : 108 + 12 * (int64_t)(t - 12);
}

int TileFramesCompute(const Globe& globe, const void* vertices, int64_t triangles,
                      Matrix44* frames) {
  int32_t sz = globe.m_sz;
  if (sz < 12 || triangles < 36 + 4 * (int64_t)(sz - 12)) {
    LOGE("Surface model with %lld triangles does not cover a globe of %d tiles.",
         (long long)triangles, sz);
    return -1;
  }
  const uint8_t* bytes = (const uint8_t*)vertices;
  auto position = [bytes](int64_t v) {
    Vec3 p;
    memcpy(&p, bytes + 16 * v, sizeof p);
    return p;
  };
  for (int32_t t = 0; t < sz; t++) {
    int64_t v = TileFirstVertex(t);
    Vec3 yHint = Normalize(position(v) - position(v + 1));
    Vec3 centre = globe.m_nodes[t].pos;
    frames[t] = Matrix44::MakeFrameZY(yHint, Normalize(centre));
    frames[t].SetTranslation(centre);
  }
  return 1;
}

static bool ReadAll(int fd, void* buffer, size_t count) {
  size_t got = 0;
  while (got < count) {
    ssize_t n = read(fd, (char*)buffer + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += (size_t)n;
  }
  return true;
}

int TileFramesLoad(const Globe& globe, const char* path, Matrix44* frames) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    LOGE("Cannot open surface model '%s'.", path);
    return -1;
  }
  char magic[4];
  int32_t counts[2];
  int result = -1;
  if (!ReadAll(fd, magic, 4) || memcmp(magic, "geo ", 4) != 0 || !ReadAll(fd, counts, 8) ||
      counts[0] < 0 || counts[1] < 0) {
    LOGE("Surface model '%s' is not a geometry file.", path);
  } else {
    // Only the tile tops are read: the first triangles, as many as the globe's tiles need.
    int64_t tops = globe.m_sz < 12 ? 0 : 36 + 4 * (int64_t)(globe.m_sz - 12);
    if (tops > counts[0]) tops = counts[0];
    struct stat st;
    bool whole = fstat(fd, &st) == 0 && st.st_size >= 12 + 48 * tops;
    uint8_t* vertices = whole ? new uint8_t[(size_t)(48 * tops) + 1] : nullptr;
    if (!whole || !ReadAll(fd, vertices, (size_t)(48 * tops))) {
      LOGE("Surface model '%s' ends before its tile tops.", path);
    } else {
      result = TileFramesCompute(globe, vertices, tops, frames);
    }
    delete[] vertices;
  }
  close(fd);
  return result;
}
