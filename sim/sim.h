// The simulation's half of a game frame and the dispatcher of the player's commands. Commands
// arrive as text from the visualisation through the mailbox; every number a command carries
// is checked against the addressed World before anything acts on it, and a command that is
// not understood, names no World or carries a bad number changes nothing and is reported as
// "ERR Unhandled message: ...".
#pragma once
#include <cstdint>

#include "engine/fixedstring.h"

struct Packet;
struct SolarSystem;

constexpr int SIM_MESSAGE_CAPACITY = 1024;  // a longer command is cut

// One frame: handles the commands of at most one incoming packet, advances the solar system
// by steps ticks of dt seconds and posts the outgoing packet (even when empty). Always true.
bool SimUpdate(Packet* out, int32_t steps, float dt, SolarSystem* solarsystem);
// Handles one command; false when it is not recognised, names no World or is refused.
bool SimHandleMessage(Packet* out, const char* message, SolarSystem* solarsystem);
// Appends one reply with the halves' sending rule ("WRN Sim send packet overflowed.").
void SimSend(Packet* out, const char* text);
// Points the event queue of every World of the solar system at the outgoing packet.
void SimSetEventQueue(Packet* out, SolarSystem* solarsystem);

// The player's commands as the visualisation sends them: each verb with its keys, formatted
// into out, which the call returns. The dispatcher reads the same verbs and keys.
enum SimExtendKey : int32_t {
  SIM_EXTEND_LEFT,
  SIM_EXTEND_RIGHT,
  SIM_EXTEND_FORWARD,
  SIM_EXTEND_BACK
};
const char* SimCmdSimSpeed(FixedString& out, int32_t globe, bool accelerated, bool slowmotion,
                           bool musicff);
const char* SimCmdLeftClick(FixedString& out, int32_t globe, bool down, bool moved, int32_t tile,
                            int32_t edge, bool alt, bool ctl, bool shift);
const char* SimCmdClearTile(FixedString& out, int32_t globe, int32_t tile);
const char* SimCmdExtendRails(FixedString& out, int32_t globe, SimExtendKey key);
const char* SimCmdAddRails(FixedString& out, int32_t globe, int32_t fr, int32_t md, int32_t to);
const char* SimCmdSetRoute(FixedString& out, int32_t globe, int32_t train, int32_t routeslot,
                           int32_t station);
// The panels' buttons write these without a globe; the Vis appends it when it posts them.
const char* SimCmdBuyTrain(FixedString& out, const char* depotName);
const char* SimCmdRouteClear(FixedString& out, const char* trainName);
const char* SimCmdRouteRemove(FixedString& out, const char* trainName, int32_t index);
const char* SimCmdTrainDepart(FixedString& out, const char* trainName);
