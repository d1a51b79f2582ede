/*
 * These tests pin down how text messages are packed into a packet, carried between the Sim and Vis
 * sides and picked apart by key. Local packets show how NUL-terminated messages are appended and
 * read back under the size limit. The mailbox tests send through the global thePacketQueue and
 * drain the opposite side, so they share state that has to be reset around each one. The last
 * tests need no packet: they look up integer, float and string values directly in message texts.
 */
#include "engine/packet.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Chars(int n, char c = 'm') { return std::string(size_t(n), c); }

// Takes the packet by value, so reading it out leaves the caller's m_readPos alone. An empty
// message still uses up its NUL, so each pass moves forward and the loop ends at m_size.
std::vector<std::string> Messages(Packet p) {
  std::vector<std::string> out;
  // Messages longer than 1023 characters come back cut to that length, which the longest-message
  // test below relies on.
  char buf[1024];
  while (p.m_readPos < p.m_size) {
    p.Read(buf, sizeof buf, 0);
    out.push_back(buf);
  }
  return out;
}

// Every packet waiting for `side`, each as its list of messages.
std::vector<std::vector<std::string>> ReceiveAll(int side) {
  std::vector<std::vector<std::string>> out;
  Packet p;
  while (PacketQueueReceive(side, &p)) out.push_back(Messages(p));
  return out;
}

// The queue is one global object, so packets left by one test would show up in the next. Resetting
// on both sides of a test also covers one that stops early at a failed ASSERT.
class Mailbox : public ::testing::Test {
 protected:
  void SetUp() override { PacketQueueReset(); }
  void TearDown() override { PacketQueueReset(); }
};

TEST(Packet, AppendFillsExactlyToCapacity) {
  Packet p;
  ASSERT_TRUE(p.Append(Chars(1389).c_str()));  // 1390 bytes with the NUL
  EXPECT_EQ(p.m_size, 1390);
  // A refused append sets m_overflow but writes no partial message: m_size stays at 1390, so the
  // shorter text after it can still use the last 10 bytes.
  EXPECT_FALSE(p.Append(Chars(10).c_str()));  // 11 bytes: one too many
  EXPECT_EQ(p.m_overflow, 1);
  EXPECT_EQ(p.m_size, 1390);
  EXPECT_TRUE(p.Append(Chars(9).c_str()));  // 10 bytes fit exactly
  EXPECT_EQ(p.m_size, PACKET_PAYLOAD);
  EXPECT_FALSE(p.Append(nullptr));  // even the empty text needs its NUL
  EXPECT_EQ(p.m_size, PACKET_PAYLOAD);

  Packet q;
  // A null text is stored as an empty message of one NUL byte, and it comes back as a message of
  // its own.
  EXPECT_TRUE(q.Append(nullptr));
  EXPECT_TRUE(q.Append("intstat name=s_tracks delta=1"));
  EXPECT_EQ(Messages(q), (std::vector<std::string>{"", "intstat name=s_tracks delta=1"}));
}

TEST(Packet, ReadCutsLongMessageAndResumesAtTheNext) {
  Packet p;
  std::string longOne = Chars(1100, 'L');
  ASSERT_TRUE(p.Append(longOne.c_str()));
  ASSERT_TRUE(p.Append("music play=1"));
  char buf[1024];
  // The filler makes a missing terminator visible, because the comparison would then run on into
  // the '#' bytes.
  memset(buf, '#', sizeof buf);
  // The 1024-byte buffer takes 1023 characters plus the NUL. The other 77 characters are skipped,
  // not kept for the next call, so the second read starts cleanly at "music play=1".
  EXPECT_EQ(p.Read(buf, sizeof buf, 0), 1023);
  EXPECT_EQ(std::string(buf), Chars(1023, 'L'));
  EXPECT_EQ(p.Read(buf, sizeof buf, 0), 12);
  EXPECT_STREQ(buf, "music play=1");
  EXPECT_EQ(p.m_readPos, p.m_size);
  // Past the end a read yields the empty text.
  EXPECT_EQ(p.Read(buf, sizeof buf, 0), 0);
  EXPECT_STREQ(buf, "");
}

TEST(Packet, ReadStopsAtDelimiterAndKeepsHighBytes) {
  Packet p;
  ASSERT_TRUE(p.Append("newsflash text=caf\xc3\xa9_\xff"));
  char buf[64];
  // The delimiter is consumed but not stored: the next read begins at "text=", not at the blank.
  EXPECT_EQ(p.Read(buf, sizeof buf, ' '), 9);
  EXPECT_STREQ(buf, "newsflash");
  EXPECT_EQ(p.Read(buf, sizeof buf, ' '), 12);
  // As a signed char, 0xff equals -1, so code that used -1 to signal the end would lose this last
  // byte.
  EXPECT_STREQ(buf, "text=caf\xc3\xa9_\xff");  // 0xff is a byte, not the end mark
  // A tiny buffer still gets a terminated, cut text.
  Packet q;
  ASSERT_TRUE(q.Append("abc"));
  char small[2];
  EXPECT_EQ(q.Read(small, sizeof small, 0), 1);
  EXPECT_STREQ(small, "a");
  EXPECT_EQ(q.m_readPos, q.m_size);
}

TEST(Packet, ResetKeepsPayloadButEmptiesPacket) {
  Packet p;
  p.Append("one");
  p.m_overflow = 1;
  p.Reset();
  EXPECT_EQ(p.m_size, 0);
  EXPECT_EQ(p.m_readPos, 0);
  EXPECT_EQ(p.m_overflow, 0);
  // Only the counters go back to zero. The old bytes remain, so m_size and not the payload tells
  // what a packet holds.
  EXPECT_STREQ(p.m_payload, "one");
}

TEST_F(Mailbox, SixSendsLeaveTheNewestFour) {
  for (uint32_t start : {0u, UINT32_MAX - 2}) {  // also with counters about to wrap
    // Equal counters mean an empty channel, whatever their value. From UINT32_MAX - 2, six sends
    // carry write past zero to 3, so the code must work on differences and not on which counter is
    // larger.
    thePacketQueue.channels[0].read = thePacketQueue.channels[0].write = start;
    for (int i = 1; i <= 6; ++i) {
      Packet p;
      p.Append(std::to_string(i).c_str());
      PacketQueueSend(PACKET_SIDE_SIM, p);
    }
    std::vector<std::vector<std::string>> got = ReceiveAll(PACKET_SIDE_VIS);
    ASSERT_EQ(got.size(), 4u) << start;
    // Messages 1 and 2 were overwritten, so the reader gets 3, 4, 5 and 6, oldest first.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], std::vector<std::string>{std::to_string(i + 3)});
    // The reader's counter also moves past the two lost packets: 2 skipped and 4 received make
    // start + 6.
    EXPECT_EQ(thePacketQueue.channels[0].read, start + 6);
  }
}

TEST_F(Mailbox, EachSideReceivesOnlyWhatTheOtherSent) {
  Packet toVis, toSim;
  toVis.Append("soundeffect name=newtrack gain=0.7 globe=0 tile=12");
  toSim.Append("addrails globe=0 fr=1 md=2 to=3");
  PacketQueueSend(PACKET_SIDE_SIM, toVis);
  PacketQueueSend(PACKET_SIDE_VIS, toSim);
  Packet got;
  ASSERT_TRUE(PacketQueueReceive(PACKET_SIDE_SIM, &got));
  EXPECT_EQ(Messages(got), std::vector<std::string>{"addrails globe=0 fr=1 md=2 to=3"});
  EXPECT_FALSE(PacketQueueReceive(PACKET_SIDE_SIM, &got));
  ASSERT_TRUE(PacketQueueReceive(PACKET_SIDE_VIS, &got));
  EXPECT_EQ(Messages(got),
            std::vector<std::string>{"soundeffect name=newtrack gain=0.7 globe=0 tile=12"});
  EXPECT_FALSE(PacketQueueReceive(PACKET_SIDE_VIS, &got));

  PacketQueueSend(PACKET_SIDE_SIM, toVis);
  PacketQueueReset();
  EXPECT_FALSE(PacketQueueReceive(PACKET_SIDE_VIS, &got));
}

// Events appended without the sending rule fill the packet until one is lost; the next
// reply through the rule must arrive once, after everything already in the packet.
TEST_F(Mailbox, SendAfterLostEventArrivesOnce) {
  Packet out;
  std::string event = "intstat name=s_tracks delta=1";
  int appended = 0;
  while (out.Append(event.c_str())) ++appended;
  // An event takes 30 bytes with its NUL, so 46 fit (1380 bytes) and the 47th is lost, leaving 20
  // bytes free.
  ASSERT_EQ(out.m_overflow, 1);
  // The reply is short enough to fit in the room the lost event left.
  const char* reply = "showtrain train=3";
  // The reply needs 18 bytes and would fit in those 20. The new packet is therefore forced by the
  // overflow mark alone, not by lack of room.
  ASSERT_LE(out.m_size + int(strlen(reply)) + 1, PACKET_PAYLOAD);

  testing::internal::CaptureStdout();
  PacketSendMessage(PACKET_SIDE_SIM, &out, reply);
  std::string log = testing::internal::GetCapturedStdout();
  // Comparing the whole output proves that the warning is logged exactly once.
  EXPECT_EQ(log, "WRN Sim send packet overflowed.\n");
  PacketPost(PACKET_SIDE_SIM, &out);

  std::vector<std::vector<std::string>> got = ReceiveAll(PACKET_SIDE_VIS);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::vector<std::string>(size_t(appended), event));
  EXPECT_EQ(got[1], std::vector<std::string>{reply});
}

TEST_F(Mailbox, FullPacketIsPostedAndMessageStartsTheNext) {
  Packet out;
  std::string msg = "addrails globe=1 fr=100 md=101 to=102 " + Chars(60, 'x');
  // Each message takes 99 bytes, so 14 fill 1386 of the 1400 bytes. The 35-byte message sent later
  // cannot fit in the remaining 14.
  int perPacket = PACKET_PAYLOAD / int(msg.size() + 1);
  testing::internal::CaptureStdout();
  for (int i = 0; i < perPacket; ++i) PacketSendMessage(PACKET_SIDE_VIS, &out, msg.c_str());
  std::string quiet = testing::internal::GetCapturedStdout();
  EXPECT_EQ(quiet, "");
  EXPECT_EQ(out.m_overflow, 0);

  testing::internal::CaptureStdout();
  PacketSendMessage(PACKET_SIDE_VIS, &out, "buytrain depotname=Depot01 globe=1");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "WRN Vis send packet overflowed.\n");
  EXPECT_EQ(out.m_overflow, 0);
  // PacketSendMessage posts only the packet that was full; the message that started the next one
  // waits in out until this call.
  PacketPost(PACKET_SIDE_VIS, &out);

  std::vector<std::vector<std::string>> got = ReceiveAll(PACKET_SIDE_SIM);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].size(), size_t(perPacket));
  EXPECT_EQ(got[1], std::vector<std::string>{"buytrain depotname=Depot01 globe=1"});
}

TEST_F(Mailbox, MessageTooLongForAnyPacketIsDropped) {
  Packet out;
  out.Append("music play=1");
  // Marked as overflowed, the packet would normally be posted by the next send. A message that can
  // never fit must instead leave the pending packet unsent and its contents intact, with only the
  // mark cleared.
  out.m_overflow = 1;
  std::string huge = Chars(1400, 'h');  // 1401 bytes with its NUL
  testing::internal::CaptureStdout();
  PacketSendMessage(PACKET_SIDE_SIM, &out, huge.c_str());
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("ERR Sim send dropped a message of 1400 characters"), std::string::npos) << log;
  EXPECT_EQ(out.m_overflow, 0);
  EXPECT_EQ(Messages(out), std::vector<std::string>{"music play=1"});
  Packet got;
  EXPECT_FALSE(PacketQueueReceive(PACKET_SIDE_VIS, &got));

  // The longest message that fits (1400 bytes with its NUL) goes out alone in a packet.
  std::string longest = Chars(1399, 'k');
  testing::internal::CaptureStdout();
  PacketSendMessage(PACKET_SIDE_SIM, &out, longest.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "WRN Sim send packet overflowed.\n");
  EXPECT_EQ(out.m_size, PACKET_PAYLOAD);
  PacketPost(PACKET_SIDE_SIM, &out);
  std::vector<std::vector<std::string>> all = ReceiveAll(PACKET_SIDE_VIS);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], std::vector<std::string>{"music play=1"});
  ASSERT_EQ(all[1].size(), 1u);
  EXPECT_EQ(all[1][0].size(), 1023u);  // the program's readers take 1023 characters
}

TEST(MessageKeys, IntAndStringTable) {
  struct Case {
    const char* message;
    const char* key;
    int32_t wantInt;
    const char* wantString;  // null: missing, the buffer stays untouched
  };
  // One text serves several keys, so a lookup has to end each value at the next blank.
  const char* order = "trainorder trainname=Train03 park=0 halt=0 depart=1";
  const Case cases[] = {
      {order, "depart", 1, "1"},
      {order, "park", 0, "0"},
      {order, "trainname", 0, "Train03"},  // atoi of a word is 0
      {order, "speed", INT_MIN, nullptr},
      {"showtrain train=5 focus=0", "train", 5, "5"},  // not found inside the verb
      {"addrails globe=0 fr=-12 md=7 to=8", "fr", -12, "-12"},
      {"setname name=a_train_x id=3 train=9", "train", 3, "3"},  // plain text search
      {"trainorder depart=", "depart", INT_MIN, nullptr},        // '=' at the end
      {"trainorder depart", "depart", INT_MIN, nullptr},         // no '=' at all
      {"trainorder depart= 5", "depart", 5, ""},                 // atoi skips the blank
      {"savegame", "globe", INT_MIN, nullptr},                   // a verb alone
      {"savegame", "savegame", INT_MIN, nullptr},
      {"newsflash\ntext=line_two id=4", "text", 0, "line_two"},
      {"help text=first\nsecond", "text", 0, "first"},
      {"intstat name=s_tracks delta=99999999999", "delta", INT_MAX, "99999999999"},
      {"intstat name=s_tracks delta=-99999999999", "delta", INT_MIN, "-99999999999"},
      {"", "key", INT_MIN, nullptr},
      {nullptr, "key", INT_MIN, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message ? c.message : "(null)") + " / " + c.key);
    EXPECT_EQ(MessageGetInt(c.message, c.key), c.wantInt);
    char buf[32];
    strcpy(buf, "untouched");
    // A missing key and an empty value both return length 0. Only the buffer tells them apart: it
    // is left alone for the first and set to "" for the second.
    int n = MessageGetString(c.message, c.key, buf, sizeof buf);
    EXPECT_STREQ(buf, c.wantString ? c.wantString : "untouched");
    EXPECT_EQ(n, int(strlen(c.wantString ? c.wantString : "")));
  }
}

// A missing value gives -FLT_MAX, while a number too large for a float gives an infinity, so
// "gain=-1e300" stays distinct from an absent gain.
TEST(MessageKeys, FloatTable) {
  struct Case {
    const char* message;
    float want;
  };
  const Case cases[] = {
      {"soundeffect name=newtrack gain=0.7 globe=0 tile=3", 0.7f},
      {"soundeffect gain=-2.5e1", -25.0f},
      {"soundeffect gain=loud", 0.0f},
      {"soundeffect gain= 1.5", 1.5f},
      {"soundeffect gain=", -FLT_MAX},
      {"soundeffect name=x", -FLT_MAX},
      {"soundeffect gain=1e300", HUGE_VALF},
      {"soundeffect gain=-1e300", -HUGE_VALF},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageGetFloat(c.message, "gain"), c.want) << c.message;
  EXPECT_EQ(-FLT_MAX, -3.4028235e38f);
}

TEST(MessageKeys, StringRespectsCapacity) {
  const char* msg = "buytrain depotname=Depot01 globe=0";
  char buf[8];
  memset(buf, '#', sizeof buf);
  // A capacity of 4 leaves room for "Dep" and the NUL, and the byte after them must stay '#'. A
  // capacity of 1 holds just the NUL, and with 0 nothing may be written at all.
  EXPECT_EQ(MessageGetString(msg, "depotname", buf, 4), 3);
  EXPECT_STREQ(buf, "Dep");
  EXPECT_EQ(buf[4], '#');
  EXPECT_EQ(MessageGetString(msg, "depotname", buf, 1), 0);
  EXPECT_STREQ(buf, "");
  buf[0] = '#';
  EXPECT_EQ(MessageGetString(msg, "depotname", buf, 0), 0);
  EXPECT_EQ(buf[0], '#');
}

}  // namespace
