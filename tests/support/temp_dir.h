// Temporary folders for tests, fuzz targets and benchmarks: every file they make lives in one,
// and the folder goes with everything in it when they are done, so a run leaves nothing
// behind in the system's temporary folder. Tests of the normal and sanitizer builds run side
// by side: each folder is made fresh by mkdtemp under $TMPDIR (else /tmp).
#pragma once
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/files.h"

class TempDir {
 public:
  explicit TempDir(const std::string& tag = "qm") : owner_(getpid()) {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/" + tag + ".XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (mkdtemp(buf.data())) path_ = buf.data();
  }
  // Only the process that made the folder removes it: a death test's forked child leaves
  // through the same destructors while its parent still uses the folder.
  ~TempDir() {
    if (!path_.empty() && getpid() == owner_) {
      nftw(path_.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  explicit operator bool() const { return !path_.empty(); }
  const std::string& path() const { return path_; }  // empty when it could not be made
  const char* c_str() const { return path_.c_str(); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  static int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;  // go on: one file that will not go must not keep the rest
  }
  std::string path_;
  pid_t owner_;
};

// One folder for the whole test program, for helpers that hand out file names; removed when
// the program ends.
inline const TempDir& TempDirShared() {
  static TempDir dir("qm-tests");
  return dir;
}

// The build's program folder: the one holding data/ as the build's tools made it.
inline std::string TestProgramFolder() { return std::string(QM_TEST_DATA_DIR) + "/.."; }

// Sets the game's user and program folders while it lives, then puts the previous ones back.
class FileFoldersScope {
 public:
  FileFoldersScope(const std::string& user, const std::string& program)
      : user_(FileGetUserFolder()), program_(FileGetProgramFolder()) {
    FileSetFolders(user.c_str(), program.c_str());
  }
  ~FileFoldersScope() { FileSetFolders(user_.c_str(), program_.c_str()); }
  FileFoldersScope(const FileFoldersScope&) = delete;
  FileFoldersScope& operator=(const FileFoldersScope&) = delete;

 private:
  std::string user_, program_;
};

// A fresh, empty user folder and program folder side by side in a temporary folder, set as
// the game's folders while it lives; the game forgets its user folder again at the end.
class TempGameFolders {
 public:
  explicit TempGameFolders(const std::string& tag) : dir_(tag) {
    if (!dir_ || mkdir(user_.c_str(), 0700) != 0 || mkdir(program_.c_str(), 0700) != 0) return;
    made_ = FileSetFolders(user_.c_str(), program_.c_str());
  }
  ~TempGameFolders() { FileClearUserFolder(); }
  TempGameFolders(const TempGameFolders&) = delete;
  TempGameFolders& operator=(const TempGameFolders&) = delete;

  explicit operator bool() const { return made_; }
  const std::string& root() const { return dir_.path(); }
  const std::string& user() const { return user_; }
  const std::string& program() const { return program_; }

 private:
  TempDir dir_;
  std::string user_ = dir_ / "user", program_ = dir_ / "program";
  bool made_ = false;
};
