// Message key readers and the packet's append/read path on arbitrary bytes. Input layout:
// byte 0 the string capacity, byte 1 the read delimiter, then "key\0message"; the message is
// also cut at each '\n' into messages for one packet.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/packet.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The sending rule logs every overflow to standard output.
  if (!freopen("/dev/null", "w", stdout)) return 0;
  return 0;
}

static void Check(bool ok) {
  if (!ok) __builtin_trap();
}

static void FuzzKeys(const std::string& key, const std::string& message, int capacity) {
  MessageGetInt(message.c_str(), key.c_str());
  MessageGetFloat(message.c_str(), key.c_str());
  // Guard bytes around the buffer catch a write past the given capacity.
  std::vector<char> buf(size_t(capacity) + 16, '#');
  int n = MessageGetString(message.c_str(), key.c_str(), buf.data() + 8, capacity);
  Check(n >= 0 && (capacity < 1 || n <= capacity - 1));
  for (int i = 0; i < 8; ++i) Check(buf[size_t(i)] == '#');
  for (size_t i = size_t(capacity) + 8; i < buf.size(); ++i) Check(buf[i] == '#');
  if (capacity >= 1 && buf[8] != '#') Check(buf[8 + size_t(n)] == 0);
}

static void FuzzPacket(const std::string& message, int capacity, char delimiter) {
  std::vector<std::string> stored;
  Packet p;
  size_t start = 0;
  while (start <= message.size()) {
    size_t end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    std::string one = message.substr(start, end - start);
    if (p.Append(one.c_str())) stored.push_back(one.c_str());
    start = end + 1;
  }
  Check(p.m_size <= PACKET_PAYLOAD);

  // Read back whole: every stored message returns unchanged.
  Packet whole = p;
  char big[PACKET_PAYLOAD + 1];
  for (const std::string& s : stored) {
    Check(whole.m_readPos < whole.m_size);
    int n = whole.Read(big, sizeof big, 0);
    Check(size_t(n) == s.size() && s == big);
  }
  Check(whole.m_readPos == whole.m_size);

  // Read with the fuzzed capacity and delimiter: bounded and terminated.
  std::vector<char> buf(size_t(capacity) + 1, '#');
  while (p.m_readPos < p.m_size) {
    int n = p.Read(buf.data(), capacity, delimiter);
    Check(n >= 0 && (capacity < 1 || n <= capacity - 1));
    Check(buf[size_t(capacity)] == '#');
  }

  // The sending rule on the same messages: whatever happens, the packet stays within bounds.
  Packet out;
  for (const std::string& s : stored) {
    PacketSendMessage(PACKET_SIDE_SIM, &out, s.c_str());
    Check(out.m_size > 0 && out.m_size <= PACKET_PAYLOAD && out.m_overflow == 0);
  }
  Packet in;
  while (PacketQueueReceive(PACKET_SIDE_VIS, &in)) Check(in.m_size <= PACKET_PAYLOAD);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int capacity = data[0] % 64;
  char delimiter = char(data[1]);
  std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  size_t nul = rest.find('\0');
  std::string key = nul == std::string::npos ? std::string("key") : rest.substr(0, nul);
  std::string message = nul == std::string::npos ? rest : rest.substr(nul + 1);
  FuzzKeys(key, message, capacity);
  FuzzPacket(message, capacity, delimiter);
  return 0;
}
