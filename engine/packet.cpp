#include "engine/packet.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/log.h"

// Static storage is zeroed before any constructor runs, so every counter is 0 however early
// another module's start-up touches the mailbox.
PacketQueue thePacketQueue;

bool Packet::Append(const char* text) {
  if (!text) text = "";
  size_t n = strlen(text) + 1;
  if (size_t(m_size) + n > size_t(PACKET_PAYLOAD)) {
    m_overflow = 1;
    return false;
  }
  memcpy(m_payload + m_size, text, n);
  m_size += int32_t(n);
  return true;
}

int Packet::Read(char* buffer, int capacity, char delimiter) {
  const int endMark = -1;
  int stored = 0;
  for (;;) {
    // Bytes are taken unsigned, so no payload byte can pass for the end mark.
    int c = m_readPos >= 0 && m_readPos < m_size ? (unsigned char)m_payload[m_readPos] : endMark;
    ++m_readPos;
    if (c == 0 || c == (unsigned char)delimiter || c == endMark) break;
    if (stored < capacity - 1) buffer[stored++] = char(c);
  }
  if (capacity > 0) buffer[stored] = 0;
  return stored;
}

static PacketChannel* PacketChannelOf(int channel) {
  if (!ASSERT(channel == 0 || channel == 1, "channel %d", channel)) return nullptr;
  return &thePacketQueue.channels[channel];
}

void PacketQueueSend(int side, const Packet& packet) {
  PacketChannel* ch = PacketChannelOf(side == PACKET_SIDE_SIM ? 0 : 1);
  if (!ch) return;
  ch->packets[ch->write % PACKET_RING] = packet;
  ++ch->write;
}

bool PacketQueueReceive(int side, Packet* packet) {
  PacketChannel* ch = PacketChannelOf(side);
  if (!ch) return false;
  // The counters wrap; their difference as a signed number is the backlog.
  if (int32_t(ch->write - ch->read) > PACKET_RING) ch->read = ch->write - PACKET_RING;
  if (int32_t(ch->write - ch->read) <= 0) return false;
  *packet = ch->packets[ch->read % PACKET_RING];
  ++ch->read;
  return true;
}

void PacketQueueReset() {
  for (PacketChannel& ch : thePacketQueue.channels) ch.read = ch.write = 0;
}

void PacketPost(int side, Packet* packet) {
  PacketQueueSend(side, *packet);
  packet->m_size = 0;
  packet->m_overflow = 0;
}

static void PacketPostOverflowed(int side, Packet* packet) {
  LOGW("%s send packet overflowed.", side == PACKET_SIDE_SIM ? "Sim" : "Vis");
  PacketPost(side, packet);
}

void PacketSendMessage(int side, Packet* packet, const char* text) {
  size_t len = text ? strlen(text) : 0;
  if (len + 1 > size_t(PACKET_PAYLOAD)) {
    LOGE("%s send dropped a message of %zu characters, too long for a packet: %.40s",
         side == PACKET_SIDE_SIM ? "Sim" : "Vis", len, text);
    packet->m_overflow = 0;
    return;
  }
  // An event that did not fit left the flag set: post what is there before adding to it.
  if (packet->m_overflow) PacketPostOverflowed(side, packet);
  if (packet->Append(text)) return;
  PacketPostOverflowed(side, packet);
  packet->Append(text);
}

// The value of `key` in message, or null when the key is missing.
static const char* MessageFindValue(const char* message, const char* key) {
  if (!message || !key) return nullptr;
  const char* afterVerb = message + strcspn(message, " \n");
  const char* match = strstr(afterVerb, key);
  if (!match) return nullptr;
  const char* equals = strchr(match, '=');
  if (!equals || equals[1] == 0) return nullptr;
  return equals + 1;
}

int32_t MessageGetInt(const char* message, const char* key) {
  const char* value = MessageFindValue(message, key);
  if (!value) return INT32_MIN;
  // Read as atoi would, but a number beyond 32 bits is clamped instead of undefined.
  long v = strtol(value, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

float MessageGetFloat(const char* message, const char* key) {
  const char* value = MessageFindValue(message, key);
  if (!value) return -FLT_MAX;
  // Read as atof would; a value beyond float range becomes an infinity, as the hardware
  // narrowing gives, without the undefined conversion.
  double v = strtod(value, nullptr);
  if (v > FLT_MAX) return HUGE_VALF;
  if (v < -FLT_MAX) return -HUGE_VALF;
  return float(v);
}

int MessageGetString(const char* message, const char* key, char* buffer, int capacity) {
  const char* value = MessageFindValue(message, key);
  if (!value) return 0;
  if (capacity < 2) {
    if (capacity == 1) buffer[0] = 0;
    return 0;
  }
  int n = 0;
  while (n < capacity - 1 && value[n] && value[n] != ' ' && value[n] != '\n') {
    buffer[n] = value[n];
    ++n;
  }
  buffer[n] = 0;
  return n;
}
