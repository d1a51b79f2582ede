#include "engine/fixedstring.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

// The invariant every operation must keep: saved games and strlen-based callers rely on it.
void ExpectValid(const FixedString& s) {
  ASSERT_LE(s.length, FixedString::MAXLEN);
  EXPECT_EQ(s.text[s.length], 0);
  EXPECT_EQ(strlen(s.text), size_t(s.length));
}

std::string Chars(int n, char c = 'a') { return std::string(size_t(n), c); }

TEST(FixedString, ZeroRecordAndNewStringAreEmpty) {
  FixedString made;
  ExpectValid(made);
  EXPECT_STREQ(made.text, "");
  FixedString raw;
  memset(static_cast<void*>(&raw), 0, sizeof raw);  // as a zero-filled saved record
  ExpectValid(raw);
}

TEST(FixedString, AssignCutsAt254) {
  struct Case {
    const char* src;
    std::string want;
  };
  std::string s254 = Chars(254), s255 = Chars(255, 'b'), s300 = Chars(300, 'c');
  const Case cases[] = {
      {nullptr, ""},
      {"", ""},
      {"Train03", "Train03"},
      {s254.c_str(), s254},
      {s255.c_str(), Chars(254, 'b')},
      {s300.c_str(), Chars(254, 'c')},
  };
  for (const Case& c : cases) {
    FixedString s;
    s.Assign("old text that must go");
    s.Assign(c.src);
    ExpectValid(s);
    EXPECT_EQ(s.text, c.want);
    // Bytes after the text are zero, so a saved record does not depend on history.
    for (int i = s.length; i < 255; ++i) ASSERT_EQ(s.text[i], 0) << i;
  }
}

TEST(FixedString, AppendKeepsOnlyWhatFits) {
  FixedString s;
  s.Assign(Chars(250).c_str());
  s.Append("0123456789");
  ExpectValid(s);
  EXPECT_EQ(s.length, 254);
  EXPECT_EQ(std::string(s.text + 250), "0123");
  s.Append("more");
  ExpectValid(s);
  EXPECT_EQ(s.length, 254);

  FixedString t;
  t.Assign("Depot");
  t.Append(nullptr);
  t.Append("");
  t.Append("07");
  ExpectValid(t);
  EXPECT_STREQ(t.text, "Depot07");
}

TEST(FixedString, FormatSetsLengthFromResult) {
  FixedString s;
  EXPECT_STREQ(s.Format("Train%02d", 3), "Train03");
  EXPECT_EQ(s.length, 7);

  std::string s254 = Chars(254), s300 = Chars(300, 'z');
  s.Format("%s", s254.c_str());
  ExpectValid(s);
  EXPECT_EQ(s.text, s254);
  s.Format("%sX", s254.c_str());  // 255 characters: cut
  ExpectValid(s);
  EXPECT_EQ(s.text, s254);
  s.Format("%s", s300.c_str());
  ExpectValid(s);
  EXPECT_EQ(s.text, Chars(254, 'z'));
}

TEST(FixedString, FormatErrorLeavesEmptyText) {
  // In the C locale a wide character outside ASCII cannot be converted, and the formatter
  // reports an error.
  ASSERT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
  FixedString s;
  s.Assign("stale");
  const wchar_t wide[] = {wchar_t(0x263A), 0};
  s.Format("%ls", wide);
  ExpectValid(s);
  EXPECT_STREQ(s.text, "");
}

TEST(FixedString, OperationsOnOwnTextAreSafe) {
  FixedString s;
  s.Assign("quellmoor");
  s.Format("%s/%s", s.text, "autosave.dat");
  ExpectValid(s);
  EXPECT_STREQ(s.text, "quellmoor/autosave.dat");

  s.Assign(s.text + 10);
  ExpectValid(s);
  EXPECT_STREQ(s.text, "autosave.dat");

  s.Append(s.text);
  ExpectValid(s);
  EXPECT_STREQ(s.text, "autosave.datautosave.dat");

  s.Assign("data/props/pine.geo");
  s.AssignStem(s.text);
  ExpectValid(s);
  EXPECT_STREQ(s.text, "pine");

  // Doubling a long text through its own buffer still cuts at 254.
  s.Assign(Chars(200).c_str());
  s.Append(s.text);
  ExpectValid(s);
  EXPECT_EQ(s.text, Chars(254));
}

TEST(FixedString, Truncate) {
  struct Case {
    int n;
    const char* want;
  };
  const Case cases[] = {{0, "abcdef"}, {2, "abcd"}, {6, ""}, {7, ""}, {1000, ""}, {-2, "abcdef"}};
  for (const Case& c : cases) {
    FixedString s;
    s.Assign("abcdef");
    s.Truncate(c.n);
    ExpectValid(s);
    EXPECT_STREQ(s.text, c.want) << "n=" << c.n;
  }
  // A negative count must not grow the string over the stale bytes left by a cut.
  FixedString s;
  s.Assign("abcdef");
  s.Truncate(3);
  s.Truncate(-2);
  ExpectValid(s);
  EXPECT_STREQ(s.text, "abc");
}

TEST(FixedString, BaseNameAndStem) {
  struct Case {
    const char* path;
    const char* base;
    const char* stem;
  };
  const Case cases[] = {
      {"data/props/pine.geo", "pine.geo", "pine"},
      {"data/props/pine", "pine", "pine"},
      {"pine.geo", "pine.geo", "pine"},
      {"data.v2/props/pine", "pine", "pine"},  // the only '.' is in a folder name
      {"saves/.hidden", ".hidden", ""},        // the name begins with its only '.'
      {"a/b.tar.gz", "b.tar.gz", "b.tar"},
      {"data/planets/", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    FixedString s;
    s.Assign(c.path);
    EXPECT_STREQ(s.GetBaseName(), c.base) << c.path;
    FixedString stem;
    stem.Assign("previous");
    stem.AssignStem(c.path);
    ExpectValid(stem);
    EXPECT_STREQ(stem.text, c.stem) << c.path;
  }
  std::string longName = "dir/" + Chars(300) + ".geo";
  FixedString stem;
  stem.AssignStem(longName.c_str());
  ExpectValid(stem);
  EXPECT_EQ(stem.length, 254);
}

// A name loaded raw from a corrupt saved game: any length byte, any text bytes.
TEST(FixedString, RepairRestoresInvariantOfRawRecords) {
  struct Case {
    uint8_t length;
    int nulAt;  // -1: no NUL anywhere in the text
    int want;
  };
  const Case cases[] = {
      {255, -1, 254},  // length past the array and no terminator
      {254, -1, 254},
      {10, -1, 10},
      {200, 3, 3},     // the text ends before the stored length
      {5, 20, 5},
      {0, -1, 0},
  };
  for (const Case& c : cases) {
    FixedString s;
    memset(s.text, 'x', sizeof s.text);
    s.length = c.length;
    if (c.nulAt >= 0) s.text[c.nulAt] = 0;
    s.Repair();
    ExpectValid(s);
    EXPECT_EQ(s.length, c.want) << int(c.length) << " " << c.nulAt;
    s.Append("tail");
    ExpectValid(s);
  }
}

// Even a record that skipped the repair must not be written past its end.
TEST(FixedString, UnrepairedRecordIsNotOverrun) {
  struct Holder {
    FixedString s;
    char guard[8];
  } h;
  memset(h.guard, 'G', sizeof h.guard);
  memset(h.s.text, 'x', sizeof h.s.text);
  h.s.length = 255;
  h.s.Append("more");
  h.s.length = 255;
  h.s.Truncate(0);
  for (char g : h.guard) EXPECT_EQ(g, 'G');
}

TEST(FixedString, CopiesAreIndependentValues) {
  FixedString a;
  a.Assign("Rocket01");
  FixedString b = a;
  b.Append("x");
  EXPECT_STREQ(a.text, "Rocket01");
  EXPECT_STREQ(b.text, "Rocket01x");
}

}  // namespace
