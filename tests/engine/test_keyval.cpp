#include "engine/keyval.h"

#include "engine/files.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct SetCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> sets;  // key, value in order
  const char* text;
};

TEST(KeyVal, SetsReplaceMoveAndRemovePairs) {
  const SetCase cases[] = {
      {"first set", {{"VidVsync", "1"}}, "\\VidVsync\\1"},
      {"set again replaces", {{"VidVsync", "1"}, {"VidVsync", "0"}}, "\\VidVsync\\0"},
      {"reset moves to the end",
       {{"VidVsync", "1"}, {"Debug", "0"}, {"VidVsync", "0"}},
       "\\Debug\\0\\VidVsync\\0"},
      {"empty value removes", {{"Debug", "0"}, {"VidVsync", "1"}, {"Debug", ""}}, "\\VidVsync\\1"},
      {"null value removes", {{"Debug", "0"}, {"Debug", nullptr}}, ""},
      {"removing a missing key changes nothing", {{"A", "1"}, {"B", ""}}, "\\A\\1"},
      {"key that is a suffix of another", {{"Sync", "1"}, {"VidSync", "2"}, {"Sync", "3"}},
       "\\VidSync\\2\\Sync\\3"},
      {"key equal to another's value", {{"A", "B"}, {"B", "7"}, {"B", "8"}}, "\\A\\B\\B\\8"},
      {"backslash in a value is refused", {{"A", "1"}, {"A", "x\\y"}}, "\\A\\1"},
      {"backslash in a key is refused", {{"A\\B", "1"}}, ""},
  };
  for (const SetCase& c : cases) {
    KeyVal kv;
    for (auto& [key, value] : c.sets) kv.SetString(key, value);
    EXPECT_STREQ(kv.Text(), c.text) << c.name;
  }
}

TEST(KeyVal, TypedSettersFormatAndGettersReadBack) {
  KeyVal kv;
  kv.SetFloat("AudMusic", 0.38f);
  kv.SetFloat("AudVolume", 1.0f);
  kv.SetInt("UIScale", -1);
  EXPECT_STREQ(kv.Text(), "\\AudMusic\\0.38\\AudVolume\\1\\UIScale\\-1");
  EXPECT_EQ(kv.GetFloat("AudMusic", 0.0f), 0.38f);
  EXPECT_EQ(kv.GetFloat("AudVolume", 0.0f), 1.0f);
  EXPECT_EQ(kv.GetInt("UIScale", 5), -1);
  EXPECT_EQ(kv.GetInt("Debug", 5), 5);
  EXPECT_EQ(kv.GetFloat("SunCycle", 0.25f), 0.25f);
}

TEST(KeyVal, GetStringCutsToTheOutputAndFallsBackToTheDefault) {
  KeyVal kv;
  kv.SetString("Name", "12345");
  char out[4];
  EXPECT_TRUE(kv.GetString("Name", out, sizeof out, "zz"));
  EXPECT_STREQ(out, "123");
  EXPECT_FALSE(kv.GetString("Other", out, sizeof out, "defaults"));
  EXPECT_STREQ(out, "def");
  EXPECT_FALSE(kv.GetString("Other", out, sizeof out, nullptr));
  EXPECT_STREQ(out, "");
}

TEST(KeyVal, UnreadableValuesReadAsZero) {
  KeyVal kv;
  kv.SetString("Debug", "yes");
  EXPECT_EQ(kv.GetInt("Debug", 7), 0);
  EXPECT_EQ(kv.GetFloat("Debug", 7.0f), 0.0f);
}

// Pairs of 10 characters ("\Kxxx\vvvv") until the text is `length` long.
std::string PairsOf(int length) {
  std::string text;
  for (int i = 0; int(text.size()) + 10 <= length; i++) {
    char pair[32];
    snprintf(pair, sizeof pair, "\\K%03d\\vvvv", i);
    text += pair;
  }
  return text;
}

TEST(KeyVal, FullBufferRefusesThePairThatWouldReachTheLimit) {
  KeyVal kv;
  std::string base = PairsOf(1010);  // 1010 characters
  strcpy(kv.m_buffer, base.c_str());

  // "\Last\" + 7 characters makes 1023: the text and its terminator just fit.
  kv.SetString("Last", "1234567");
  EXPECT_EQ(strlen(kv.Text()), 1023u);
  EXPECT_EQ(kv.GetInt("Last", -5), 1234567);

  // One character more would make 1024: the pair is refused and the key is gone.
  testing::internal::CaptureStdout();
  kv.SetString("Last", "12345678");
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("ASSERT FAILED"), std::string::npos) << log;
  EXPECT_STREQ(kv.Text(), base.c_str());
  EXPECT_EQ(kv.GetInt("Last", -5), -5);

  // A pair far longer than the buffer is refused whole, never cut into a shorter value.
  std::string huge(3000, '9');
  testing::internal::CaptureStdout();
  kv.SetString("K000", huge.c_str());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(kv.GetInt("K000", -5), -5);
  EXPECT_EQ(strlen(kv.Text()), 1000u);
}

// Text a settings file may carry after a hand edit or a cut write.
TEST(KeyVal, KeysAreMatchedOnlyAtPairStarts) {
  KeyVal kv;
  strcpy(kv.m_buffer, "\\A\\B\\C");  // A=B, then a key C without its value
  char out[16];
  EXPECT_FALSE(kv.GetString("B", out, sizeof out, "none"));
  EXPECT_FALSE(kv.GetString("C", out, sizeof out, "none"));
  EXPECT_TRUE(kv.GetString("A", out, sizeof out, ""));
  EXPECT_STREQ(out, "B");

  // Setting B must neither cut A's pair nor let the dangling C swallow the new key.
  kv.SetString("B", "2");
  EXPECT_STREQ(kv.Text(), "\\A\\B\\B\\2");
  EXPECT_EQ(kv.GetInt("B", -1), 2);
  kv.SetString("B", "");
  EXPECT_STREQ(kv.Text(), "\\A\\B");
}

TEST(KeyVal, TextBeforeTheFirstPairIsKeptButNeverMatched) {
  KeyVal kv;
  strcpy(kv.m_buffer, "Debug\\Debug\\1\\\\x");  // junk, Debug=1, an empty key with value x
  EXPECT_EQ(kv.GetInt("Debug", 9), 1);
  kv.SetInt("Debug", 0);
  EXPECT_STREQ(kv.Text(), "Debug\\\\x\\Debug\\0");
  EXPECT_EQ(kv.GetInt("Debug", 9), 0);
}

// A fresh user data folder holding nothing but what a test writes.
class KeyValFile : public ::testing::Test {
 protected:
  TempDir dir{"qmkeyval"};
  std::string folder = dir.path();

  void SetUp() override {
    ASSERT_TRUE(dir);
    FileSetFolders(folder.c_str(), ".");
  }
  void TearDown() override { FileClearUserFolder(); }
  void Put(const std::string& bytes) { ASSERT_TRUE(FileTextPut(folder + "/settings.dat", bytes)); }
  std::string Get() { return FileText(folder + "/settings.dat"); }
};

TEST_F(KeyValFile, WriteStoresTextAndTerminatorAndReadsBack) {
  KeyVal out;
  out.SetInt("VidVsync", 1);
  out.SetFloat("AudMusic", 0.38f);
  ASSERT_TRUE(out.WriteFile("settings.dat"));
  EXPECT_EQ(Get(), std::string("\\VidVsync\\1\\AudMusic\\0.38", 26));

  KeyVal in;
  ASSERT_TRUE(in.ReadFile("settings.dat"));
  EXPECT_STREQ(in.Text(), out.Text());
  EXPECT_EQ(in.GetFloat("AudMusic", 1.0f), 0.38f);
}

TEST_F(KeyValFile, SettingAKeyTheFileHoldsTwiceReplacesBoth) {
  Put("\\AudMusic\\0.38\\Debug\\0\\AudMusic\\0.2");
  KeyVal kv;
  ASSERT_TRUE(kv.ReadFile("settings.dat"));
  EXPECT_EQ(kv.GetFloat("AudMusic", 1.0f), 0.38f);  // the first pair counts
  kv.SetFloat("AudMusic", 0.5f);
  EXPECT_STREQ(kv.Text(), "\\Debug\\0\\AudMusic\\0.5");
  EXPECT_EQ(kv.GetFloat("AudMusic", 1.0f), 0.5f);
}

TEST_F(KeyValFile, FullFileWithoutTerminatorIsCutAtTheLastByte) {
  std::string bytes = PairsOf(1020) + "\\Tai";  // 1024 bytes, no NUL anywhere
  ASSERT_EQ(bytes.size(), 1024u);
  Put(bytes);
  KeyVal kv;
  ASSERT_TRUE(kv.ReadFile("settings.dat"));
  EXPECT_EQ(std::string(kv.Text()), bytes.substr(0, 1023));
  // What was cut is a key without its value: not a setting, and a new pair still lands whole.
  kv.SetInt("K000", 5);
  EXPECT_EQ(kv.GetInt("K000", -1), 5);
}

TEST_F(KeyValFile, ShortFileWithoutTerminatorLeavesNothingOfTheOldBuffer) {
  std::string bytes = "\\Debug\\1\\VidVsync\\0x";  // 20 bytes, no NUL
  ASSERT_EQ(bytes.size(), 20u);
  Put(bytes);
  KeyVal kv;
  memset(kv.m_buffer, 'x', sizeof kv.m_buffer);
  ASSERT_TRUE(kv.ReadFile("settings.dat"));
  EXPECT_EQ(std::string(kv.Text()), bytes);
  EXPECT_EQ(kv.GetInt("Debug", -1), 1);
}

TEST_F(KeyValFile, EmptyMissingAndNulCarryingFiles) {
  KeyVal kv;
  kv.SetInt("Debug", 1);
  Put("");
  EXPECT_TRUE(kv.ReadFile("settings.dat"));
  EXPECT_STREQ(kv.Text(), "");

  kv.SetInt("Debug", 1);
  EXPECT_FALSE(kv.ReadFile("missing.dat"));
  EXPECT_STREQ(kv.Text(), "");
  EXPECT_EQ(kv.GetInt("Debug", 7), 7);

  Put(std::string("\\A\\1\0\\B\\2", 9));
  EXPECT_TRUE(kv.ReadFile("settings.dat"));
  EXPECT_STREQ(kv.Text(), "\\A\\1");
}

TEST_F(KeyValFile, WriteToAnUncreatableFileFails) {
  KeyVal kv;
  kv.SetInt("Debug", 1);
  ASSERT_EQ(mkdir((folder + "/settings.dat").c_str(), 0700), 0);  // a folder in the way
  testing::internal::CaptureStdout();
  EXPECT_FALSE(kv.WriteFile("settings.dat"));
  EXPECT_NE(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
