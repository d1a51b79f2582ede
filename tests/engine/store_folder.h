// A fresh user data folder (and a program folder beside it) for the store's tests, removed
// afterwards; the store starts empty and the helper is gone at both ends.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/files.h"
#include "engine/steamhelper.h"
#include "engine/store.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"

class StoreFolder : public ::testing::Test {
 protected:
  TempGameFolders folders{"qmstore"};
  const std::string &root = folders.root(), &user = folders.user(), &program = folders.program();

  void SetUp() override {
    ASSERT_TRUE(folders);
    StoreShutdown();
  }
  void TearDown() override {
    SteamDestroyHelper();
    StoreShutdown();
  }

  std::string UserFile(const char* name) const { return user + "/" + name; }
  static int32_t Stat(const char* name) {
    int32_t v = -12345;
    EXPECT_TRUE(StoreGetStat(name, &v)) << name;
    return v;
  }
};
