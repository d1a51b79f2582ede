// Whole files as text for tests, fuzz targets and benchmarks: what a writer left on disk,
// a fixture's bytes put in place, and whether a path is there at all.
#pragma once
#include <sys/stat.h>

#include <fstream>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// The whole file at `path`; empty when it cannot be read.
inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The whole file at `path` as bytes; empty when it cannot be read.
inline std::vector<uint8_t> FileBytes(const std::string& path) {
  const std::string text = FileText(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Creates or truncates the file at `path` with `bytes`; false when it cannot be written.
inline bool FileTextPut(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return bool(out.flush());
}

// True when a file or folder is at `path` (a link counts by what it points to).
inline bool PathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}
