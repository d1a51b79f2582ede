// A fresh user data folder (and a program folder beside it) for the store's tests, removed
// afterwards; the store starts empty and the helper is gone at both ends.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/steamhelper.h"
#include "engine/store.h"
#include "tests/support/temp_dir.h"

class StoreFolder : public ::testing::Test {
 protected:
  TempDir dir{"qmstore"};
  std::string root = dir.path(), user, program;

  void SetUp() override {
    ASSERT_TRUE(dir);
    user = root + "/user";
    program = root + "/program";
    ASSERT_EQ(mkdir(user.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(program.c_str(), 0700), 0);
    FileSetFolders(user.c_str(), program.c_str());
    StoreShutdown();
  }
  void TearDown() override {
    SteamDestroyHelper();
    StoreShutdown();
    FileClearUserFolder();
  }

  std::string UserFile(const char* name) const { return user + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }
  static int32_t Stat(const char* name) {
    int32_t v = -12345;
    EXPECT_TRUE(StoreGetStat(name, &v)) << name;
    return v;
  }
};
