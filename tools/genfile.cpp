/*
 * Makes folders, writes whole files and appends raw values to byte vectors; a folder or file that
 * fails is logged and reported as false.
 */
#include "tools/genfile.h"

#include "engine/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

bool GenMakeDir(const std::string& path) {
  for (size_t i = 1; i <= path.size(); i++) {
    // Cuts the path before each '/' and at its end: "a/b" makes "a", then "a/b". Starting at 1
    // keeps a leading '/' from giving an empty part.
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      LOGE("Cannot create folder '%s': %s", part.c_str(), strerror(errno));
      return false;
    }
  }
  return true;
}

bool GenWriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  bool ok = f && fwrite(data, 1, size, f) == size;
  // Buffered bytes may fail to reach the disk only when fclose flushes them.
  if (f && fclose(f) != 0) ok = false;
  if (!ok) LOGE("Cannot write '%s'", path.c_str());
  return ok;
}

bool GenWriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  return GenWriteFile(path, bytes.data(), bytes.size());
}

void GenPutBytes(std::vector<uint8_t>* out, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + n);
}

void GenPutU16(std::vector<uint8_t>* out, uint16_t v) { GenPutBytes(out, &v, 2); }
void GenPutU32(std::vector<uint8_t>* out, uint32_t v) { GenPutBytes(out, &v, 4); }
void GenPutF32(std::vector<uint8_t>* out, float v) { GenPutBytes(out, &v, 4); }
