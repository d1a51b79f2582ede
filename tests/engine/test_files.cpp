#include "engine/files.h"

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/fixedstring.h"
#include "tests/support/file_faults.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
  }
  closedir(d);
  return names;
}

// A user folder and a program folder, both fresh and empty, removed afterwards.
class Files : public ::testing::Test {
 protected:
  TempGameFolders folders{"qmfiles"};
  const std::string &root = folders.root(), &user = folders.user(), &program = folders.program();

  void SetUp() override { ASSERT_TRUE(folders); }
};

TEST_F(Files, WriteThenReadRoundTrip) {
  std::string bytes;
  for (int i = 0; i < 70000; ++i) bytes += char(i * 7);
  FileHandle out = FileOpenWrite("autosave.dat", true);
  ASSERT_TRUE(out);
  EXPECT_EQ(FileWrite(out, bytes.data(), bytes.size()), bytes.size());
  FileClose(out);

  EXPECT_TRUE(FileExists("autosave.dat", true));
  EXPECT_FALSE(FileExists("autosave.dat", false));  // the program folder has none
  FileHandle in = FileOpenRead("autosave.dat", true);
  ASSERT_TRUE(in);
  EXPECT_EQ(FileSize(in), bytes.size());
  std::string back(bytes.size() + 10, '\0');
  EXPECT_EQ(FileRead(in, back.data(), back.size()), bytes.size());  // short at the end
  back.resize(bytes.size());
  EXPECT_EQ(back, bytes);
  FileClose(in);
}

TEST_F(Files, WriteTruncatesAnExistingFile) {
  ASSERT_TRUE(FileTextPut(user + "/settings.dat", std::string(500, 'x')));
  FileHandle out = FileOpenWrite("settings.dat", true);
  ASSERT_TRUE(out);
  EXPECT_EQ(FileWrite(out, "abc", 3), 3u);
  FileClose(out);
  FileHandle in = FileOpenRead("settings.dat", true);
  EXPECT_EQ(FileSize(in), 3u);
  FileClose(in);
}

TEST_F(Files, ProgramFolderIsTheOtherFolder) {
  ASSERT_EQ(mkdir((program + "/data").c_str(), 0700), 0);
  ASSERT_TRUE(FileTextPut(program + "/data/pine.geo", "geo "));
  EXPECT_STREQ(FileGetProgramFolder(), program.c_str());
  EXPECT_TRUE(FileExists("data/pine.geo", false));
  EXPECT_FALSE(FileExists("data/pine.geo", true));
}

TEST_F(Files, MissingFileAndNullHandle) {
  FileHandle none = FileOpenRead("missing.dat", true);
  EXPECT_FALSE(none);
  char buf[16];
  EXPECT_EQ(FileRead(none, buf, sizeof buf), 0u);
  EXPECT_EQ(FileWrite(none, buf, sizeof buf), 0u);
  EXPECT_EQ(FileSize(none), 0u);
  FileClose(none);
  EXPECT_FALSE(FileExists("missing.dat", true));
  FileRemove("missing.dat", true);
  // A folder is not a file, though Linux lets one open it for reading.
  ASSERT_EQ(mkdir((user + "/planets").c_str(), 0700), 0);
  EXPECT_FALSE(FileExists("planets", true));
  EXPECT_FALSE(FileOpenWrite("planets", true));
}

TEST_F(Files, RemoveDeletesOnlyTheNamedFile) {
  ASSERT_TRUE(FileTextPut(user + "/autosave.dat", "save"));
  ASSERT_TRUE(FileTextPut(user + "/settings.dat", "keys"));
  FileRemove("autosave.dat", true);
  EXPECT_FALSE(PathExists(user + "/autosave.dat"));
  EXPECT_TRUE(PathExists(user + "/settings.dat"));
}

// A path that does not fit in a FixedString must not be cut into the name of another file.
TEST_F(Files, OverlongPathOpensAndRemovesNothing) {
  std::string name = std::string(300, 'n');
  EXPECT_FALSE(FileOpenWrite(name.c_str(), true));
  EXPECT_FALSE(FileOpenRead(name.c_str(), true));
  EXPECT_FALSE(FileExists(name.c_str(), true));
  FileRemove(name.c_str(), true);
  EXPECT_TRUE(Listing(user).empty());

  // The file that the cut path "folder/nnn...n" would have named survives.
  size_t fit = FixedString::MAXLEN - user.size() - 1;
  std::string victim = user + "/" + name.substr(0, fit);
  ASSERT_TRUE(FileTextPut(victim, "precious"));
  FileRemove(name.c_str(), true);
  EXPECT_TRUE(PathExists(victim));
  EXPECT_FALSE(FileOpenRead(name.c_str(), true));

  // Exactly 254 characters still fit.
  EXPECT_TRUE(FileExists(name.substr(0, fit).c_str(), true));
  EXPECT_FALSE(FileOpenWrite(name.substr(0, fit + 1).c_str(), true));
  EXPECT_EQ(Listing(user).size(), 1u);
}

TEST_F(Files, ClearedUserFolderOpensNothing) {
  FileClearUserFolder();
  EXPECT_FALSE(FileOpenWrite("autosave.dat", true));
  EXPECT_TRUE(Listing(user).empty());
}

// A pipe hands data over in pieces; the read must gather the whole count.
TEST_F(Files, ReadGathersShortPieces) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    for (int i = 0; i < 3; ++i) {
      char piece[100];
      memset(piece, 'a' + i, sizeof piece);
      ASSERT_EQ(write(fds[1], piece, sizeof piece), ssize_t(sizeof piece));
      // The next piece goes in only once the reader has taken this one: each read is short.
      EXPECT_TRUE(WaitFor("the reader to take a piece from the pipe", 20, [&] {
        int queued = -1;
        return ioctl(fds[0], FIONREAD, &queued) == 0 && queued == 0;
      }));
    }
    close(fds[1]);
  });
  char buf[300];
  EXPECT_EQ(FileRead(FileHandle{fds[0]}, buf, sizeof buf), sizeof buf);
  EXPECT_EQ(buf[0], 'a');
  EXPECT_EQ(buf[299], 'c');
  writer.join();
  close(fds[0]);
}

// Whole-file reads take a full path and refuse what is missing, not a file or over the limit.
TEST_F(Files, ReadWholeTakesTheFileUpToItsLimit) {
  std::string bytes;
  for (int i = 0; i < 70000; ++i) bytes += char(i * 13);
  ASSERT_TRUE(FileTextPut(user + "/planet.top", bytes));
  ASSERT_TRUE(FileTextPut(user + "/empty.top", ""));
  std::vector<uint8_t> got = {1, 2, 3};
  ASSERT_TRUE(FileReadWhole((user + "/planet.top").c_str(), bytes.size(), &got));
  EXPECT_EQ(std::string(got.begin(), got.end()), bytes);
  EXPECT_TRUE(FileReadWhole((user + "/empty.top").c_str(), 0, &got));
  EXPECT_TRUE(got.empty());

  const struct {
    const char* what;
    std::string path;
    size_t limit;
  } refused[] = {
      {"one byte over the limit", user + "/planet.top", bytes.size() - 1},
      {"a missing file", user + "/missing.top", SIZE_MAX},
      {"a folder", user, SIZE_MAX},
  };
  for (const auto& r : refused) {
    got = {1, 2, 3};
    EXPECT_FALSE(FileReadWhole(r.path.c_str(), r.limit, &got)) << r.what;
    EXPECT_TRUE(got.empty()) << r.what;
  }
}

// A reader sizes its tables from what is left after the position, and a stream has no size.
TEST_F(Files, BytesLeftFollowTheReadPosition) {
  ASSERT_TRUE(FileTextPut(user + "/autosave.dat", std::string(1000, 'x')));
  FileHandle in = FileOpenRead("autosave.dat", true);
  size_t left = 7;
  ASSERT_TRUE(FileBytesLeft(in, &left));
  EXPECT_EQ(left, 1000u);
  char buf[300];
  ASSERT_EQ(FileRead(in, buf, sizeof buf), sizeof buf);
  ASSERT_TRUE(FileBytesLeft(in, &left));
  EXPECT_EQ(left, 700u);
  FileClose(in);

  left = 7;
  EXPECT_FALSE(FileBytesLeft(FileHandle{}, &left));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(FileBytesLeft(FileHandle{fds[0]}, &left));
  EXPECT_EQ(left, 7u);
  close(fds[0]);
  close(fds[1]);
}

TEST_F(Files, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporary) {
  EXPECT_TRUE(FileWriteAtomic("autosave.dat", true, "first", 5, nullptr));  // a new file
  EXPECT_EQ(FileText(user + "/autosave.dat"), "first");
  std::string big(300000, 'b');
  EXPECT_TRUE(FileWriteAtomic("autosave.dat", true, big.data(), big.size(), nullptr));
  EXPECT_EQ(FileText(user + "/autosave.dat"), big);
  EXPECT_TRUE(FileWriteAtomic("autosave.dat", true, "", 0, nullptr));  // shorter: no tail
  EXPECT_TRUE(PathExists(user + "/autosave.dat"));
  EXPECT_EQ(FileText(user + "/autosave.dat"), "");
  // A temporary file left by an earlier crash is simply replaced.
  ASSERT_TRUE(FileTextPut(user + "/settings.dat.tmp", "stale"));
  EXPECT_TRUE(FileWriteAtomic("settings.dat", true, "new", 3, nullptr));
  EXPECT_EQ(Listing(user).size(), 2u);
  EXPECT_EQ(FileText(user + "/settings.dat"), "new");
}

// Every failure keeps the old bytes, removes the temporary file and names the failed step.
TEST_F(Files, FailedAtomicWriteKeepsTheOldFile) {
  const std::string old(5000, 'o');
  const std::string fresh(9000, 'n');
  struct Case {
    const char* what;
    const char* step;
    std::function<bool(FixedString*)> write;
  };
  auto attempt = [&](FixedString* failure) {
    return FileWriteAtomic("autosave.dat", true, fresh.data(), fresh.size(), failure);
  };
  const Case cases[] = {
      {"disk full at the start", "write", [&](FixedString* f) {
         FileSizeLimit limit(0);
         return attempt(f);
       }},
      {"disk full part way", "write", [&](FixedString* f) {
         FileSizeLimit limit(4096);
         return attempt(f);
       }},
      {"disk full one byte short", "write", [&](FixedString* f) {
         FileSizeLimit limit(fresh.size() - 1);
         return attempt(f);
       }},
      {"target is a folder", "rename", [&](FixedString* f) {
         return FileWriteAtomic("folder", true, fresh.data(), fresh.size(), f);
       }},
  };
  ASSERT_EQ(mkdir((user + "/folder").c_str(), 0700), 0);
  for (const Case& c : cases) {
    ASSERT_TRUE(FileTextPut(user + "/autosave.dat", old));
    FixedString failure;
    EXPECT_FALSE(c.write(&failure)) << c.what;
    EXPECT_EQ(std::string(failure.text).rfind(c.step, 0), 0u) << c.what << ": " << failure.text;
    EXPECT_EQ(FileText(user + "/autosave.dat"), old) << c.what;
    EXPECT_TRUE(IsDirectory(user + "/folder")) << c.what;
    EXPECT_EQ(Listing(user).size(), 2u) << c.what;  // the old file and the folder, no .tmp
  }
}

TEST_F(Files, AtomicWriteIntoAReadOnlyOrMissingFolderFails) {
  ASSERT_TRUE(FileTextPut(user + "/autosave.dat", "old"));
  ASSERT_EQ(chmod(root.c_str(), 0711), 0);  // the child below must reach the folder
  int child = RunWithReadOnlyFolder(user, [] {
    FixedString failure;
    bool ok = FileWriteAtomic("autosave.dat", true, "new", 3, &failure);
    return !ok && strncmp(failure.text, "create", 6) == 0 ? 0 : 1;
  });
  EXPECT_EQ(child, 0);
  EXPECT_EQ(FileText(user + "/autosave.dat"), "old");
  EXPECT_EQ(Listing(user).size(), 1u);

  FileSetFolders((root + "/gone").c_str(), program.c_str());
  FixedString failure;
  EXPECT_FALSE(FileWriteAtomic("autosave.dat", true, "new", 3, &failure));
  EXPECT_NE(strstr(failure.text, "autosave.dat.tmp"), nullptr) << failure.text;
  FileClearUserFolder();
  EXPECT_FALSE(FileWriteAtomic("autosave.dat", true, "new", 3, &failure));  // no folder set
  EXPECT_FALSE(PathExists(root + "/gone"));
}

// Generated planets are written by full path; what stands there and is no file (a device, a
// pipe, a socket, a folder, or a link to one) is never replaced. Each stands in this test's
// own folder, so a write that wrongly went ahead would harm nothing else.
TEST_F(Files, AtomicWriteByPathReplacesOnlyFiles) {
  const std::string path = user + "/planet5.top";
  EXPECT_TRUE(FileWriteAtomicPath(path.c_str(), "surface", 7, nullptr));
  EXPECT_EQ(FileText(path), "surface");
  EXPECT_EQ(Listing(user).size(), 1u);

  const std::string pipe = user + "/pipe", folder = user + "/folder";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_TRUE(SocketFileMake(user + "/socket"));
  ASSERT_EQ(symlink(pipe.c_str(), (user + "/link").c_str()), 0);
  const struct {
    const char* name;
    const char* step;  // the failure names it first
    mode_t type;       // what the name must still be afterwards (as lstat sees it)
  } cases[] = {
      {"pipe", "replace", S_IFIFO},
      {"socket", "replace", S_IFSOCK},
      {"link", "replace", S_IFLNK},
      {"folder", "rename", S_IFDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = user + "/" + c.name;
    FixedString failure;
    EXPECT_FALSE(FileWriteAtomicPath(target.c_str(), "x", 1, &failure));
    EXPECT_EQ(std::string(failure.text).rfind(c.step, 0), 0u) << failure.text;
    struct stat st;
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.type);
    EXPECT_FALSE(PathExists(target + ".tmp"));
  }
  struct stat st;
  ASSERT_EQ(stat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Listing(user).size(), 5u);  // the file and the four that stayed what they were
  FixedString failure;
  EXPECT_FALSE(FileWriteAtomicPath((user + "/" + std::string(260, 'n')).c_str(), "x", 1,
                                   &failure));
}

TEST_F(Files, MemoryFileReadsBackFromAnyOffset) {
  FileHandle mem = FileOpenMemory();
  ASSERT_TRUE(mem);
  EXPECT_EQ(FileWrite(mem, "0123456789", 10), 10u);
  EXPECT_EQ(FileSize(mem), 10u);
  char buf[16] = {};
  EXPECT_EQ(FileReadAt(mem, 3, buf, 16), 7u);  // short at the end
  EXPECT_STREQ(buf, "3456789");
  EXPECT_EQ(FileWrite(mem, "ab", 2), 2u);  // the position stayed at the end
  EXPECT_EQ(FileSize(mem), 12u);
  EXPECT_EQ(FileReadAt(FileHandle{}, 0, buf, 4), 0u);
  FileClose(mem);
}

TEST(FilesFolders, ProgramFolderHoldsTheRunningExecutable) {
  FixedString folder;
  ASSERT_TRUE(FileProgramFolderFind(&folder));
  EXPECT_EQ(folder.text[0], '/');
  EXPECT_TRUE(PathExists(std::string(folder.text) + "/test_engine"));
}

// Each case runs with its own environment; the folder must exist afterwards.
class UserFolder : public Files {
 protected:
  std::string savedHome, savedXdg;
  bool hadHome = false, hadXdg = false;
  void SetUp() override {
    Files::SetUp();
    if (const char* h = getenv("HOME")) hadHome = true, savedHome = h;
    if (const char* x = getenv("XDG_DATA_HOME")) hadXdg = true, savedXdg = x;
  }
  void TearDown() override {
    if (hadHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
    if (hadXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1); else unsetenv("XDG_DATA_HOME");
    Files::TearDown();
  }
};

TEST_F(UserFolder, ChosenFromEnvironmentAndCreated) {
  struct Case {
    const char* xdg;  // null: unset
    std::string want;
  };
  const std::string home = root + "/home";
  const Case cases[] = {
      {nullptr, home + "/.local/share/quellmoor"},
      {"", home + "/.local/share/quellmoor"},
      {"relative/data", home + "/.local/share/quellmoor"},  // not absolute: ignored
  };
  setenv("HOME", home.c_str(), 1);
  for (const Case& c : cases) {
    if (c.xdg) setenv("XDG_DATA_HOME", c.xdg, 1); else unsetenv("XDG_DATA_HOME");
    FixedString folder;
    ASSERT_TRUE(FileUserFolderMake(&folder)) << (c.xdg ? c.xdg : "unset");
    EXPECT_EQ(folder.text, c.want);
    EXPECT_TRUE(IsDirectory(c.want));
  }
  std::string xdg = root + "/xdg/deeper";
  setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  FixedString folder;
  ASSERT_TRUE(FileUserFolderMake(&folder));
  EXPECT_EQ(folder.text, xdg + "/quellmoor");
  EXPECT_TRUE(IsDirectory(xdg + "/quellmoor"));
  // Making it again finds it in place.
  ASSERT_TRUE(FileUserFolderMake(&folder));
}

TEST_F(UserFolder, RefusesWhatCannotBeMade) {
  // Too long for a FixedString: nothing is created.
  std::string deep = root + "/" + std::string(250, 'd');
  setenv("XDG_DATA_HOME", deep.c_str(), 1);
  FixedString folder;
  folder.Assign("unchanged");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(FileUserFolderMake(&folder));
  // A file stands where a folder must be.
  ASSERT_TRUE(FileTextPut(root + "/blocked", ""));
  setenv("XDG_DATA_HOME", (root + "/blocked").c_str(), 1);
  EXPECT_FALSE(FileUserFolderMake(&folder));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ERR The user data folder under"), std::string::npos) << out;
  EXPECT_NE(out.find("ERR Cannot create the user data folder"), std::string::npos) << out;
  EXPECT_STREQ(folder.text, "unchanged");
  EXPECT_FALSE(PathExists(deep));
}

TEST_F(UserFolder, SaysWhyAFolderIsRefusedAndLeavesRoomForTheLongestName) {
  FixedString folder, tooDeep, blocked, unused;
  folder.Assign("unchanged");
  // The folder itself fits, but not with a 32-character file name in it.
  std::string base = root + "/" + std::string(230 - root.size(), 'd');
  ASSERT_TRUE(FileTextPut(root + "/blocked", ""));
  testing::internal::CaptureStdout();
  setenv("XDG_DATA_HOME", base.c_str(), 1);
  bool deepMade = FileUserFolderMake(&folder, 32, &tooDeep);
  bool deepExists = PathExists(base);
  setenv("XDG_DATA_HOME", (root + "/blocked/below").c_str(), 1);
  bool blockedMade = FileUserFolderMake(&folder, 32, &blocked);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(deepMade);
  EXPECT_FALSE(deepExists);
  EXPECT_NE(std::string(tooDeep.text).find("The folder is too deep for the game's files"), std::string::npos) << tooDeep.text;
  EXPECT_FALSE(blockedMade);
  EXPECT_EQ(std::string(blocked.text),
            "The folder cannot be created (Not a directory): " + root + "/blocked/below/quellmoor");
  EXPECT_STREQ(folder.text, "unchanged");

  setenv("XDG_DATA_HOME", base.c_str(), 1);
  EXPECT_TRUE(FileUserFolderMake(&folder, 8, &unused));
  EXPECT_EQ(folder.text, base + "/quellmoor");
}

}  // namespace
