// A temporary folder that removes itself and everything in it, and a scope that points the
// game's two folders somewhere for a while. For tests, fuzz targets and benchmarks.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/files.h"

// A fresh folder under $TMPDIR (or /tmp), removed with its contents when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* prefix = "qmtest") {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/" + prefix + ".XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (mkdtemp(buf.data())) path_ = buf.data();
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }  // empty when none could be made
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// One scratch folder for the whole process, made on first use.
inline const ScratchFolder& ProcessScratchFolder() {
  static ScratchFolder folder("qmproc");
  return folder;
}

// Sets the user and program folders while it lives, then puts the previous ones back.
class FileFoldersScope {
 public:
  FileFoldersScope(const std::string& user, const std::string& program)
      : user_(FileGetUserFolder()), program_(FileGetProgramFolder()) {
    FileSetFolders(user.c_str(), program.c_str());
  }
  ~FileFoldersScope() {
    FileSetFolders(user_.c_str(), program_.c_str());
  }
  FileFoldersScope(const FileFoldersScope&) = delete;
  FileFoldersScope& operator=(const FileFoldersScope&) = delete;

 private:
  std::string user_, program_;
};
