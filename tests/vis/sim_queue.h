// What the Vis posted to the simulation, read the way the simulation's side reads it.
#pragma once
#include <string>
#include <vector>

#include "engine/packet.h"

// Every command line waiting in the queue to the simulation, in order, taken off the queue.
inline std::vector<std::string> SimQueueTake() {
  std::vector<std::string> out;
  Packet p;
  while (PacketQueueReceive(PACKET_SIDE_SIM, &p)) {
    char text[1024];
    while (p.m_readPos < p.m_size) {
      p.Read(text, sizeof text, 0);
      out.push_back(text);
    }
  }
  return out;
}
