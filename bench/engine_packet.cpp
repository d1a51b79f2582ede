// The mailbox's hot paths in a busy frame: filling a packet with typical events, reading it
// back, and reading keys out of commands.
#include <benchmark/benchmark.h>

#include "engine/packet.h"

namespace {

const char* const typicalMessages[] = {
    "soundeffect name=newtrack gain=0.7 globe=0 tile=1234",
    "intstat name=s_tracks delta=1",
    "addrails globe=0 fr=10240 md=10241 to=10242",
    "newsflash text=Train03_delivered_40_units_of_Coal_to_Smelter-02",
    "setroute globe=1 train=12 routeslot=7 station=31",
};
constexpr int typicalCount = sizeof typicalMessages / sizeof typicalMessages[0];

void BM_PacketFillAndRead(benchmark::State& state) {
  Packet p;
  char buf[1024];
  int messages = 0;
  for (auto _ : state) {
    p.Reset();
    // The loop has no bound of its own: it ends when Append returns zero, so the five messages
    // repeat in order (i = 5 is the first again) until one is refused.
    for (int i = 0; p.Append(typicalMessages[i % typicalCount]); ++i) {}
    // Ends only if Read moves m_readPos forward to m_size; messages are counted here because how
    // many fit depends on Append.
    while (p.m_readPos < p.m_size) {
      p.Read(buf, sizeof buf, 0);
      ++messages;
    }
    benchmark::DoNotOptimize(buf[0]);
  }
  state.SetItemsProcessed(messages);
  // The last round's m_size stands for all of them, since each starts from Reset with message 0.
  state.SetBytesProcessed(int64_t(state.iterations()) * p.m_size);
}
BENCHMARK(BM_PacketFillAndRead);

void BM_PacketSendAndReceive(benchmark::State& state) {
  // The queue outlives this function, so it is emptied before and after the run.
  PacketQueueReset();
  Packet out, in;
  for (auto _ : state) {
    for (int i = 0; i < typicalCount; ++i) PacketSendMessage(PACKET_SIDE_VIS, &out, typicalMessages[i]);
    PacketPost(PACKET_SIDE_VIS, &out);
    // One receive per post keeps packets from piling up between iterations.
    benchmark::DoNotOptimize(PacketQueueReceive(PACKET_SIDE_SIM, &in));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * typicalCount);
  PacketQueueReset();
}
BENCHMARK(BM_PacketSendAndReceive);

void BM_MessageKeys(benchmark::State& state) {
  const char* cmd = "trainorder trainname=Train03 park=0 halt=0 depart=1 globe=0";
  const char* sound = typicalMessages[0];
  char name[80];
  for (auto _ : state) {
    // Summing the results lets one DoNotOptimize keep all five calls.
    int sum = MessageGetInt(cmd, "globe") + MessageGetInt(cmd, "depart") +
              MessageGetInt(cmd, "park") + MessageGetString(cmd, "trainname", name, sizeof name) +
              MessageGetInt(sound, "tile");
    float gain = MessageGetFloat(sound, "gain");
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(gain);
  }
  // Four integers, one string and one float make 6 lookups per pass.
  state.SetItemsProcessed(int64_t(state.iterations()) * 6);
}
BENCHMARK(BM_MessageKeys);

}  // namespace
