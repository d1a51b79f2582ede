// The simulation's events reaching the visualisation, one {verb, handler} table, and the
// visualisation's own outgoing packet. A verb is recognised by comparing the start of the
// message over the verb's length, in table order, so a longer word with the same beginning
// counts as the verb ("soundeffect" carries its blank to stay apart from other words).
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/packet.h"
#include "sim/solarsys.h"
#include "vis/newsticker.h"
#include "vis/overlay.h"
#include "vis/vis.h"

constexpr int c_soundNameBytes = 80;
constexpr int c_newsBytes = 200;

// A world's point in solar-system coordinates: the world's placement applies to its tiles,
// so a scaled world (the moon) places its sounds where they are drawn.
static Vec3 VisWorldPoint(const World* w, Vec3 local) { return w->m_trf.TransformPoint(local); }

static void VisEventSoundEffect(Vis& vis, const char* msg, const SolarSystem* ss) {
  int32_t globe = MessageGetInt(msg, "globe");
  char name[c_soundNameBytes] = {};
  MessageGetString(msg, "name", name, sizeof name);
  int32_t tile = MessageGetInt(msg, "tile");
  // A missing or empty gain plays at full gain; the float reader would take the next key's
  // text for an empty value.
  char gainText[2];
  float gain = MessageGetFloat(msg, "gain");
  if (MessageGetString(msg, "gain", gainText, sizeof gainText) == 0 || !(gain > -FLT_MAX))
    gain = 1.0f;
  if (globe != vis.m_shownGlobe) return;
  Vec3 position = {0, 0, 0};
  const World* w = ss ? ss->GetWorld(globe) : nullptr;
  if (tile >= 0 && w && w->IsTile(tile)) position = VisWorldPoint(w, w->m_globe.GetTilePos(tile));
  vis.SoundPlay(name, gain, position);
}

static void VisEventMusic(Vis& vis, const char* msg, const SolarSystem*) {
  LOGI("music command: %s", msg);
  if (MessageGetInt(msg, "play") >= 1) vis.MusicPlay("townthemeraw");
  if (MessageGetInt(msg, "stop") >= 1) vis.MusicStop();
}

static void VisEventHelp(Vis& vis, const char* msg, const SolarSystem*) {
  if (MessageGetInt(msg, "toggle") >= 1) {
    vis.HelpShow(!vis.m_showHelp);
  } else {
    vis.HelpShow(MessageGetInt(msg, "show") != 0);  // a missing key reads INT32_MIN: on
  }
}

static bool VisSyncKey(const char* msg) { return MessageGetInt(msg, "sync") > 0; }

static void VisEventIntStat(Vis& vis, const char* msg, const SolarSystem*) {
  char name[c_soundNameBytes] = {};
  MessageGetString(msg, "name", name, sizeof name);
  if (vis.m_links.intStat)
    vis.m_links.intStat(vis.m_links.owner, name, MessageGetInt(msg, "val"),
                        MessageGetInt(msg, "delta"), VisSyncKey(msg));
}

static void VisEventAchievement(Vis& vis, const char* msg, const SolarSystem*) {
  char name[c_soundNameBytes] = {};
  MessageGetString(msg, "name", name, sizeof name);
  if (vis.m_links.achievement) vis.m_links.achievement(vis.m_links.owner, name, VisSyncKey(msg));
}

static void VisEventScore(Vis& vis, const char* msg, const SolarSystem*) {
  char board[c_soundNameBytes] = {};
  MessageGetString(msg, "board", board, sizeof board);
  if (vis.m_links.score)
    vis.m_links.score(vis.m_links.owner, board, MessageGetInt(msg, "score"), VisSyncKey(msg));
}

static void VisFocusOnTrain(Vis& vis, const SolarSystem* ss, int32_t train) {
  const World* w = ss ? ss->GetWorld(vis.m_shownGlobe) : nullptr;
  if (!w || train >= w->m_trains.m_cnt) return;
  vis.m_camera.FocusOn(w->m_trains.GetPosition(train));
}

// The show events ask for a selection, applied at the next frame's start; a negative id (a
// missing key reads INT32_MIN) asks to clear it.
static int32_t VisShowRequest(int32_t id) { return id < 0 ? -1 : id; }

static void VisEventShowTrain(Vis& vis, const char* msg, const SolarSystem* ss) {
  int32_t train = MessageGetInt(msg, "train");
  vis.m_showTrain = VisShowRequest(train);
  if (train >= 0 && MessageGetInt(msg, "focus") != 0) VisFocusOnTrain(vis, ss, train);
}

static void VisEventShowStation(Vis& vis, const char* msg, const SolarSystem*) {
  vis.m_showStation = VisShowRequest(MessageGetInt(msg, "station"));
}

static void VisEventShowDepot(Vis& vis, const char* msg, const SolarSystem*) {
  vis.m_showDepot = VisShowRequest(MessageGetInt(msg, "depot"));
}

static void VisEventTutorial(Vis& vis, const char* msg, const SolarSystem*) {
  if (MessageGetInt(msg, "end") < 1) return;
  vis.SoundStopAll();
  vis.MenuSetPage(VIS_MENU_MAIN);
}

void VisNewsflashFormat(const char* message, char* out, int32_t size) {
  // The text key may be missing, which leaves the buffer as it was: start it empty.
  char text[c_newsBytes] = {};
  MessageGetString(message, "text", text, sizeof text);
  for (char* c = text; *c; c++)
    if (*c == '_') *c = ' ';  // senders join a news text's words, since a value ends at a blank
  // 0x19: the news glyph of the vector font. A news text longer than the buffer is cut there.
  const int written = snprintf(out, size_t(size), "\x19  %s", text);
  (void)written;
}

static void VisEventNewsflash(Vis& vis, const char* msg, const SolarSystem*) {
  char shown[c_newsBytes];
  VisNewsflashFormat(msg, shown, sizeof shown);
  int32_t prio = MessageGetInt(msg, "prio");
  int32_t repeat = MessageGetInt(msg, "repeat");
  float life = MessageGetFloat(msg, "life");
  if (vis.m_newsTicker) vis.m_newsTicker->Add(shown, prio, life, repeat != 0);
}

static void VisEventOverlay(Vis& vis, const char* msg, const SolarSystem*) {
  if (!vis.m_overlay) return;
  if (MessageGetInt(msg, "reset") >= 1) vis.m_overlay->Reset();
  int32_t hidden = MessageGetInt(msg, "hidden");
  if (hidden >= 0) vis.m_overlay->m_hidden = hidden != 0;
  int32_t showstats = MessageGetInt(msg, "showstats");
  if (showstats >= 0) vis.m_overlay->m_showStats = showstats != 0;
}

struct VisEventHandler {
  const char* verb;
  void (*handle)(Vis& vis, const char* message, const SolarSystem* ss);
};

static const VisEventHandler visEventTable[] = {
    {"soundeffect ", VisEventSoundEffect},
    {"music", VisEventMusic},
    {"help", VisEventHelp},
    {"intstat", VisEventIntStat},
    {"achievement", VisEventAchievement},
    {"score", VisEventScore},
    {"showtrain", VisEventShowTrain},
    {"showstation", VisEventShowStation},
    {"showdepot", VisEventShowDepot},
    {"tutorial", VisEventTutorial},
    {"newsflash", VisEventNewsflash},
    {"overlay", VisEventOverlay},
};

bool Vis::HandleSimEvent(const char* message, const SolarSystem* ss) {
  if (!message) return false;
  for (const VisEventHandler& h : visEventTable) {
    if (strncmp(message, h.verb, strlen(h.verb)) == 0) {
      h.handle(*this, message, ss);
      return true;
    }
  }
  return false;
}

// A message that does not fit posts the full packet first and starts the next one.
void Vis::Send(const char* message) {
  if (m_sendPacket) PacketSendMessage(PACKET_SIDE_VIS, m_sendPacket, message);
}

void Vis::ReceiveSimEvents(const SolarSystem* ss) {
  static Packet incoming;
  if (!PacketQueueReceive(PACKET_SIDE_VIS, &incoming)) return;
  char message[VIS_MESSAGE_BYTES];
  while (incoming.m_readPos < incoming.m_size) {
    incoming.Read(message, sizeof message, 0);
    if (!HandleSimEvent(message, ss)) LOGE("Failed to parse sim event: %s", message);
  }
}

void Vis::PostSendPacket() {
  if (!m_sendPacket) return;
  PacketPost(PACKET_SIDE_VIS, m_sendPacket);
}

void Vis::SendPacketCreate() { m_sendPacket = new Packet(); }

void Vis::SendPacketDelete() {
  delete m_sendPacket;
  m_sendPacket = nullptr;
}
