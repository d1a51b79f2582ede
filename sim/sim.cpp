#include "sim/sim.h"

#include <climits>
#include <cstring>

#include "engine/fixedstring.h"
#include "engine/log.h"
#include "engine/packet.h"
#include "sim/solarsys.h"

// "leftclick": a control-click released without dragging raises the tile by one foundation
// step. The visualisation sends every press and release, with tile -1 when no tile is under
// the mouse; a tile number outside the grid, or none at all, is refused.
static bool SimLeftClick(Packet*, World& w, const char* message) {
  int32_t tile = MessageGetInt(message, "tile");
  if (tile != -1 && !w.IsTile(tile)) return false;
  int32_t down = MessageGetInt(message, "down");
  int32_t moved = MessageGetInt(message, "moved");
  int32_t modctl = MessageGetInt(message, "modctl");
  if (down == 0 && moved == 0 && modctl == 1 && tile >= 0) w.m_globe.AddFoundation(tile);
  return true;
}

// "addrails": one directed piece (fr, md, to) on md, unless md is a station tile. The tile
// is cleared for the track only once the piece is in, so a refused piece fells nothing.
static bool SimAddRails(Packet*, World& w, const char* message) {
  int32_t fr = MessageGetInt(message, "fr");
  int32_t md = MessageGetInt(message, "md");
  int32_t to = MessageGetInt(message, "to");
  if (!w.IsTile(fr) || !w.IsTile(md) || !w.IsTile(to)) return false;
  if (fr == md || fr == to || md == to) return false;
  if (w.m_globe.FindEdge(md, fr) < 0 || w.m_globe.FindEdge(md, to) < 0) return false;
  if (w.TileAttrib(md) & TA_STATION) return true;
  int32_t nr = w.m_rails.AddPiece(fr, md, to);
  if (nr < 0) return true;
  w.m_rails.ClearTileForTrack(md);
  w.m_rails.UpdateConflictFlag(nr);
  w.m_rails.m_lastcreated = nr;
  FixedString reply;
  w.SendEvent(SimEvtSoundEffect(reply, "newtrack", 0.7f, w.m_index, -1));
  w.SendEvent(SimEvtIntStat(reply, "s_tracks", 1));
  return true;
}

// "extendrails": keyboard track laying from the last piece, exactly one key set to 1. The
// reply tells the player that track was laid or taken up, so it goes only when the rail
// table really changed.
static bool SimExtendRails(Packet*, World& w, const char* message) {
  const int32_t keys[4] = {MessageGetInt(message, "left"), MessageGetInt(message, "right"),
                           MessageGetInt(message, "forward"), MessageGetInt(message, "back")};
  int32_t ones = 0;
  for (int32_t k : keys) {
    if (k != 0 && k != 1) return false;
    ones += k;
  }
  if (ones != 1) return false;
  Rails& rails = w.m_rails;
  const uint32_t changes = rails.m_changes;
  int32_t r = rails.Extend(keys[0], keys[1], keys[2], keys[3]);
  if (rails.m_changes != changes) {
    FixedString reply;
    w.SendEvent(SimEvtSoundEffect(reply, keys[3] ? "destroy" : "newtrack", 0.7f, w.m_index, -1));
    w.SendEvent(SimEvtIntStat(reply, "s_tracks", 1));
  }
  if (r >= 0) rails.m_lastcreated = r;
  return true;
}

static bool SimClearTile(Packet*, World& w, const char* message) {
  int32_t tile = MessageGetInt(message, "tile");
  if (!w.IsTile(tile)) return false;
  if (w.ClearTile(tile, false) > 0) {
    FixedString reply;
    w.SendEvent(SimEvtSoundEffectGlobe(reply, "destroy", 0.7f, w.m_index));
  }
  return true;
}

// The train a command names by "trainname": the last of that name, as names may repeat; -1
// when the name is missing or no train has it.
static int32_t SimTrainNamed(const World& w, const char* message) {
  char name[80] = "";
  if (MessageGetString(message, "trainname", name, sizeof name) <= 0) return -1;
  int32_t found = -1;
  for (int32_t nr = 0; nr < w.m_trains.m_cnt; nr++) {
    if (strcmp(w.m_trains.m_name[nr].text, name) == 0) found = nr;
  }
  return found;
}

// "trainorder": depart=1 starts the train; park and halt are sent as 0 and do nothing.
static bool SimTrainOrder(Packet*, World& w, const char* message) {
  int32_t nr = SimTrainNamed(w, message);
  if (nr < 0) return false;
  int32_t depart = MessageGetInt(message, "depart");
  if (depart != 0 && depart != INT32_MIN) w.m_trains.Start(nr);
  return true;
}

static bool SimRouteClear(Packet*, World& w, const char* message) {
  int32_t nr = SimTrainNamed(w, message);
  if (nr < 0) return false;
  w.m_trains.ClearRoute(nr);
  return true;
}

static bool SimRouteRemove(Packet*, World& w, const char* message) {
  int32_t nr = SimTrainNamed(w, message);
  if (nr < 0) return false;
  int32_t index = MessageGetInt(message, "index");
  if (index < 0 || index >= w.m_trains.m_routelen[nr]) return false;
  w.m_trains.RemoveRouteSlot(nr, index);
  return true;
}

// "buytrain": a new train leaves the depot of that name (the last of the name) when its side
// track is clear; the reply selects it.
static bool SimBuyTrain(Packet* out, World& w, const char* message) {
  char name[80] = "";
  if (MessageGetString(message, "depotname", name, sizeof name) <= 0) return false;
  int32_t depot = -1;
  for (int32_t nr = 0; nr < w.m_depots.m_cnt; nr++) {
    if (strcmp(w.m_depots.m_name[nr].text, name) == 0) depot = nr;
  }
  if (depot < 0) return false;
  int32_t train = w.m_depots.ReleaseTrain(depot);
  if (train >= 0) {
    FixedString reply;
    SimSend(out, SimEvtShowTrainFocus(reply, train, false));
  }
  return true;
}

// "setroute": one stop of a train's route. The train comes from the visualisation's
// selection (-1 when none) and the station from a click, so all three numbers are checked.
static bool SimSetRoute(Packet* out, World& w, const char* message) {
  int32_t train = MessageGetInt(message, "train");
  int32_t slot = MessageGetInt(message, "routeslot");
  int32_t station = MessageGetInt(message, "station");
  if (train < 0 || train >= w.m_trains.m_cnt || slot < 0 || slot >= MAXROUTELEN ||
      !w.m_stations.IsStation(station)) {
    return false;
  }
  w.m_trains.SetRouteSlot(train, slot, station);
  FixedString reply;
  SimSend(out, SimEvtSoundEffectGlobe(reply, "routeset", 1.0f, w.m_index));
  return true;
}

// The speed-up is the shell's, from the visualisation's own flags.
static bool SimSpeed(Packet*, World&, const char*) { return true; }

struct SimCommand {
  const char* verb;  // matched against the start of the message over its own length
  bool (*handle)(Packet* out, World& w, const char* message);
};

// In the order of matching.
static const SimCommand simCommands[] = {
    {"leftclick ", SimLeftClick},
    {"addrails", SimAddRails},
    {"extendrails", SimExtendRails},
    {"buytrain", SimBuyTrain},
    {"setroute", SimSetRoute},
    {"trainorder", SimTrainOrder},
    {"routeclear", SimRouteClear},
    {"routeremove", SimRouteRemove},
    {"cleartile", SimClearTile},
    {"simspeed", SimSpeed},
};

const char* SimCmdSimSpeed(FixedString& out, int32_t globe, bool accelerated, bool slowmotion,
                           bool musicff) {
  return out.Format("simspeed accelerated=%d slowmotion=%d musicff=%d globe=%d", accelerated,
                    slowmotion, musicff, globe);
}

const char* SimCmdLeftClick(FixedString& out, int32_t globe, bool down, bool moved, int32_t tile,
                            int32_t edge, bool alt, bool ctl, bool shift) {
  return out.Format("leftclick down=%d moved=%d tile=%d edge=%d modalt=%d modctl=%d modshf=%d "
                    "globe=%d",
                    down, moved, tile, edge, alt, ctl, shift, globe);
}

const char* SimCmdClearTile(FixedString& out, int32_t globe, int32_t tile) {
  return out.Format("cleartile globe=%d tile=%d", globe, tile);
}

const char* SimCmdExtendRails(FixedString& out, int32_t globe, SimExtendKey key) {
  return out.Format("extendrails globe=%d left=%d right=%d forward=%d back=%d", globe,
                    key == SIM_EXTEND_LEFT, key == SIM_EXTEND_RIGHT, key == SIM_EXTEND_FORWARD,
                    key == SIM_EXTEND_BACK);
}

const char* SimCmdAddRails(FixedString& out, int32_t globe, int32_t fr, int32_t md, int32_t to) {
  return out.Format("addrails globe=%d fr=%d md=%d to=%d", globe, fr, md, to);
}

const char* SimCmdSetRoute(FixedString& out, int32_t globe, int32_t train, int32_t routeslot,
                           int32_t station) {
  return out.Format("setroute globe=%d train=%d routeslot=%d station=%d", globe, train,
                    routeslot, station);
}

const char* SimCmdBuyTrain(FixedString& out, const char* depotName) {
  return out.Format("buytrain depotname=%s", depotName);
}

const char* SimCmdRouteClear(FixedString& out, const char* trainName) {
  return out.Format("routeclear trainname=%s", trainName);
}

const char* SimCmdRouteRemove(FixedString& out, const char* trainName, int32_t index) {
  return out.Format("routeremove trainname=%s index=%d", trainName, index);
}

const char* SimCmdTrainDepart(FixedString& out, const char* trainName) {
  return out.Format("trainorder trainname=%s park=0 halt=0 depart=1", trainName);
}

const char* SimEvtSoundEffect(FixedString& out, const char* name, float gain, int32_t globe,
                              int32_t tile) {
  return out.Format("soundeffect name=%s gain=%g globe=%d tile=%d", name, gain, globe, tile);
}

const char* SimEvtSoundEffectGlobe(FixedString& out, const char* name, float gain,
                                   int32_t globe) {
  return out.Format("soundeffect name=%s gain=%g tile=-1 globe=%d", name, gain, globe);
}

const char* SimEvtSoundEffectPlain(FixedString& out, int32_t globe, const char* name) {
  return out.Format("soundeffect globe=%d name=%s tile=-1", globe, name);
}

const char* SimEvtIntStat(FixedString& out, const char* name, int32_t delta) {
  return out.Format("intstat name=%s delta=%d", name, delta);
}

const char* SimEvtAchievement(FixedString& out, const char* name) {
  return out.Format("achievement name=%s", name);
}

const char* SimEvtScore(FixedString& out, const char* board, int32_t score) {
  return out.Format("score board=%s score=%d", board, score);
}

const char* SimEvtNewsflash(FixedString& out, int32_t prio, const char* subject,
                            const char* words) {
  return out.Format("newsflash prio=%d life=30 repeat=0 text=%s_%s.", prio, subject, words);
}

const char* SimEvtShowTrainFocus(FixedString& out, int32_t train, bool focus) {
  return out.Format("showtrain train=%d focus=%d", train, focus);
}

const char* SimEvtShowTrain(FixedString& out, int32_t globe, int32_t train) {
  return out.Format("showtrain globe=%d train=%d", globe, train);
}

const char* SimEvtShowDepot(FixedString& out, int32_t globe, int32_t depot) {
  return out.Format("showdepot globe=%d depot=%d", globe, depot);
}

const char* SimEvtShowStation(FixedString& out, int32_t globe, int32_t station) {
  return out.Format("showstation globe=%d station=%d", globe, station);
}

const char* SimEvtOverlayHidden(FixedString& out) { return out.Format("overlay hidden=1 reset=1"); }

const char* SimEvtOverlayShown(FixedString& out, bool showstats) {
  return out.Format("overlay hidden=0 showstats=%d reset=1", showstats);
}

const char* SimEvtTutorial(FixedString& out, int32_t globe, int32_t start, int32_t end) {
  return out.Format("tutorial globe=%d start=%d end=%d", globe, start, end);
}

bool SimHandleMessage(Packet* out, const char* message, SolarSystem* solarsystem) {
  int32_t g = MessageGetInt(message, "globe");
  if (!ASSERT(g >= 0, "event is missing a globe field: %s", message)) return false;
  World* w = solarsystem ? solarsystem->GetWorld(g) : nullptr;
  if (!w) return false;
  for (const SimCommand& c : simCommands) {
    if (strncmp(message, c.verb, strlen(c.verb)) == 0) return c.handle(out, *w, message);
  }
  return false;
}

bool SimUpdate(Packet* out, int32_t steps, float dt, SolarSystem* solarsystem) {
  Packet in;
  if (PacketQueueReceive(PACKET_SIDE_SIM, &in)) {
    char message[SIM_MESSAGE_CAPACITY];
    while (in.m_readPos < in.m_size) {
      in.Read(message, sizeof message, 0);
      if (!SimHandleMessage(out, message, solarsystem)) LOGE("Unhandled message: %s", message);
    }
  }
  if (solarsystem) solarsystem->Update(steps, dt);
  PacketPost(PACKET_SIDE_SIM, out);
  return true;
}

void SimSend(Packet* out, const char* text) { PacketSendMessage(PACKET_SIDE_SIM, out, text); }

void SimSetEventQueue(Packet* out, SolarSystem* solarsystem) {
  for (World* w : solarsystem->m_wlds) {
    if (w) w->m_eventqueue = out;
  }
}
