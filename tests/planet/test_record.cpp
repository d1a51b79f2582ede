#include "planet/record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "planet_fixture.h"
#include "tests/engine/log_capture.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

// A name read raw is used only when its text ends where its length byte says. The last name
// of a table has nothing of its own after text[254]: a length of 255 must be refused by the
// length alone, whatever byte follows the table.
TEST(FixedStringIsSound, RefusesANameThatDoesNotEndWhereItsLengthSays) {
  struct Table {
    FixedString names[2];
    uint8_t after;  // the byte just past the last name's text
  };
  static_assert(offsetof(Table, after) == 2 * sizeof(FixedString));
  const struct {
    const char* what;
    int length;    // written to the last name's length byte
    int nulAt;     // where its text holds its one NUL, -1 for none
    bool sound;
  } cases[] = {
      {"a short name", 5, 5, true},
      {"the empty name", 0, 0, true},
      {"the longest name", FixedString::MAXLEN, FixedString::MAXLEN, true},
      {"a length past the NUL", 6, 5, false},
      {"a length before the NUL", 4, 5, false},
      {"length 254 without a NUL", FixedString::MAXLEN, -1, false},
      {"length 255 without a NUL, then a 0 byte", 255, -1, false},
  };
  for (const auto& c : cases) {
    Table t;
    t.after = 0;
    FixedString& last = t.names[1];
    memset(last.text, 'a', sizeof last.text);
    if (c.nulAt >= 0) last.text[c.nulAt] = 0;
    last.length = uint8_t(c.length);
    EXPECT_EQ(FixedStringIsSound(last), c.sound) << c.what;
  }
}

// A table of two int32 fields, as the game's tables save themselves.
struct PairTable {
  static constexpr int MAX = 4;
  int32_t m_cnt = 0;
  int32_t m_a[MAX] = {};
  int32_t m_b[MAX] = {};
  const char* fault = nullptr;  // what the checker reports
  int checked = 0;              // times the checker ran

  size_t Serialize(FileHandle file, bool writing) {
    RecordIo io(file, writing, "pairs");
    int32_t cnt = m_cnt;
    io.Value(cnt, "written == sizeof(m_cnt)");
    if (RecordTableCount(io, cnt, MAX, 8, "pair")) {
      m_cnt = cnt;
      RECORD_TABLE_ARRAY(io, m_a, (size_t)cnt);
      RECORD_TABLE_ARRAY(io, m_b, (size_t)cnt);
    }
    if (!RecordTableSound(io, [this](FixedString*) {
          checked++;
          return fault;
        })) {
      m_cnt = 0;
      return 0;
    }
    return io.bytes;
  }
};

TEST(RecordTable, WritesCountThenEachArrayAndReadsThemBack) {
  PairTable t;
  t.m_cnt = 2;
  t.m_a[0] = 1, t.m_a[1] = 2, t.m_b[0] = 3, t.m_b[1] = 4;
  const std::vector<uint8_t> bytes = RecordBytes([&](FileHandle f) { t.Serialize(f, true); });
  const std::vector<int32_t> expected = {2, 1, 2, 3, 4};
  ASSERT_EQ(bytes.size(), expected.size() * 4);
  EXPECT_EQ(memcmp(bytes.data(), expected.data(), bytes.size()), 0);
  EXPECT_EQ(t.checked, 0);  // writing asks no checker

  PairTable back;
  MemFile m;
  m.Set(bytes);
  EXPECT_EQ(back.Serialize(m.Handle(), false), bytes.size());
  EXPECT_EQ(back.m_cnt, 2);
  EXPECT_EQ(back.m_b[1], 4);
  EXPECT_EQ(back.checked, 1);
}

// A save that fails part way (a full disk) reports it and leaves the table it was saving as
// it was: the game goes on with it.
TEST(RecordTable, FailedWriteKeepsTheTable) {
  const TempDir dir("qm-record");
  const FileFoldersScope folders(dir.path(), ".");
  for (size_t limit : {0, 4, 10}) {
    PairTable t;
    t.m_cnt = 3;
    t.m_a[2] = 5, t.m_b[2] = 6;
    LogCapture log;
    FileHandle f = FileOpenWrite("pairs.dat", true);
    ASSERT_TRUE(f);
    {
      FileSizeLimit full(limit);
      t.Serialize(f, true);
    }
    FileClose(f);
    EXPECT_EQ(log.asserts.size(), 1u) << limit;
    EXPECT_EQ(t.m_cnt, 3) << limit;
    EXPECT_EQ(t.m_a[2], 5) << limit;
    EXPECT_EQ(t.m_b[2], 6) << limit;
  }
}

// Each refusal names its reason once, and the checker never meets a table half read.
TEST(RecordTable, RefusesBadCountsShortFilesAndFaultsWithOneLine) {
  const struct {
    const char* what;
    std::vector<int32_t> words;
    const char* fault;  // the checker's answer
    const char* line;   // the one log line
    int checked;
  } cases[] = {
      {"count -1", {-1}, nullptr, "Refused saved pairs record: the pair count is outside 0..4.", 0},
      {"count past the table", {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr,
       "Refused saved pairs record: the pair count is outside 0..4.", 0},
      {"a count the file cannot fill", {3, 1, 2, 3, 4, 5}, nullptr,
       "Saved pairs record ends early: 20 bytes left of 24.", 0},
      {"a fault in what was read", {1, 7, 8}, "a pair points nowhere",
       "Refused saved pairs record: a pair points nowhere.", 1},
  };
  for (const auto& c : cases) {
    PairTable t;
    t.m_cnt = 3;
    t.fault = c.fault;
    MemFile m;
    m.Set(std::vector<uint8_t>((const uint8_t*)c.words.data(),
                               (const uint8_t*)(c.words.data() + c.words.size())));
    LogCapture log;
    EXPECT_EQ(t.Serialize(m.Handle(), false), 0u) << c.what;
    EXPECT_EQ(t.m_cnt, 0) << c.what;
    EXPECT_EQ(t.checked, c.checked) << c.what;
    ASSERT_EQ(log.lines.size(), 1u) << c.what;
    EXPECT_EQ(log.lines[0], c.line) << c.what;
  }
}

}  // namespace
