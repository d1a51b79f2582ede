// The mailbox between the simulation and the visualisation halves of a frame. Each half
// collects its text messages ("verb key=value key=value") in one outgoing Packet, posts it
// into the other half's channel, and takes at most one packet per frame from its own channel.
// Everything runs on the main thread; no lock guards the mailbox.
#pragma once
#include <cstdint>

constexpr int PACKET_PAYLOAD = 1400;  // bytes of NUL-terminated messages laid back to back
constexpr int PACKET_RING = 4;        // packets each channel keeps

// Sides: a side receives from the channel of its own number and sends into the other one,
// so channel 0 carries simulation-to-visualisation packets.
constexpr int PACKET_SIDE_VIS = 0;
constexpr int PACKET_SIDE_SIM = 1;

struct Packet {
  int32_t m_readPos;  // payload offset of the next character to read
  int32_t m_size;     // payload bytes in use, each message's NUL included
  uint8_t m_overflow; // set when an append did not fit
  char m_payload[PACKET_PAYLOAD];

  Packet() { Reset(); }
  // Empties the packet for reading and appending; the payload bytes stay as they were.
  void Reset() { m_readPos = m_size = 0, m_overflow = 0; }
  // Stores one message with its NUL (null counts as the empty text). A message that does not
  // fit is not stored: the overflow flag is set and false returned.
  bool Append(const char* text);
  // Copies the next message, up to its NUL or `delimiter`, into buffer and returns its length.
  // A longer message is cut to capacity - 1 characters and its rest skipped. The caller
  // loops while m_readPos < m_size.
  int Read(char* buffer, int capacity, char delimiter);
};

struct PacketChannel {
  Packet packets[PACKET_RING];  // slot = counter % PACKET_RING
  uint32_t read;                // counters only grow; write - read (as int32) packets wait
  uint32_t write;
};

struct PacketQueue {
  PacketChannel channels[2];
};

extern PacketQueue thePacketQueue;

// Posts a copy into the other side's channel. The sender never waits: a fifth unread packet
// overwrites the oldest.
void PacketQueueSend(int side, const Packet& packet);
// Takes the next waiting packet of the side's own channel; false when none waits. A reader
// more than four packets behind skips to the newest four.
bool PacketQueueReceive(int side, Packet* packet);
void PacketQueueReset();  // all counters to 0, at shut-down

// Posts the half's outgoing packet and empties it for the next messages (the read position
// is left alone).
void PacketPost(int side, Packet* packet);
// The sending rule of both halves (the simulation's SimSend, the visualisation's Vis::Send):
// a packet left overflowing by an event that did not fit is posted first; when the message
// does not fit the packet is posted and the message starts the next one, so every message
// arrives exactly once. A message too long for any packet is logged and dropped.
void PacketSendMessage(int side, Packet* packet, const char* text);

// Key readers. A key is searched as plain text after the verb, and its value starts after the
// next '='; no '=' or nothing after it means the key is missing.
int32_t MessageGetInt(const char* message, const char* key);  // missing: INT32_MIN
float MessageGetFloat(const char* message, const char* key);  // missing: -FLT_MAX
// Copies the value up to a NUL, blank or newline, at most capacity - 1 characters, and
// returns its length. A missing key returns 0 and leaves the buffer as it was.
int MessageGetString(const char* message, const char* key, char* buffer, int capacity);
