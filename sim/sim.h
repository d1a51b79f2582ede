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

// The events the simulation sends back, one formatter per verb and shape, formatted into out,
// which the call returns. The visualisation's event table reads the same verbs and keys. The
// key order of each shape is the one the readers of these texts (play-through scripts, tests)
// have always seen; gains print with %g ("0.7", "1").
// "soundeffect name= gain= globe= tile=": a sound at a rail piece's tile, -1 for no tile.
const char* SimEvtSoundEffect(FixedString& out, const char* name, float gain, int32_t globe,
                              int32_t tile);
// "soundeffect name= gain= tile=-1 globe=": a sound of the whole globe.
const char* SimEvtSoundEffectGlobe(FixedString& out, const char* name, float gain,
                                   int32_t globe);
// "soundeffect globe= name= tile=-1": a sound of the whole globe at the Vis's own gain.
const char* SimEvtSoundEffectPlain(FixedString& out, int32_t globe, const char* name);
const char* SimEvtIntStat(FixedString& out, const char* name, int32_t delta);
const char* SimEvtAchievement(FixedString& out, const char* name);
const char* SimEvtScore(FixedString& out, const char* board, int32_t score);
// "newsflash prio= life=30 repeat=0 text=SUBJECT_WORDS.": words are joined by underscores.
const char* SimEvtNewsflash(FixedString& out, int32_t prio, const char* subject,
                            const char* words);
// "showtrain train= focus=": a train just out of its depot, on the sending globe.
const char* SimEvtShowTrainFocus(FixedString& out, int32_t train, bool focus);
// "showtrain globe= train=", and the depot and station forms; -1 deselects.
const char* SimEvtShowTrain(FixedString& out, int32_t globe, int32_t train);
const char* SimEvtShowDepot(FixedString& out, int32_t globe, int32_t depot);
const char* SimEvtShowStation(FixedString& out, int32_t globe, int32_t station);
// "overlay hidden=1 reset=1" and "overlay hidden=0 showstats= reset=1".
const char* SimEvtOverlayHidden(FixedString& out);
const char* SimEvtOverlayShown(FixedString& out, bool showstats);
const char* SimEvtTutorial(FixedString& out, int32_t globe, int32_t start, int32_t end);
