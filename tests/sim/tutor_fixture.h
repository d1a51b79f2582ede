// The tutorial played headless: the tutorial world built as the tutorial starts it, and a
// scripted player who answers each prompt through the dispatcher (drags, arrow keys, the
// loop of track, the depot and route panels) and turns the camera to the depot when asked.
// Shared by the replay test and the program that derived the tutorial's layout, so it needs
// no test framework.
#pragma once
#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/packet.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "sim/trains_pathing.h"
#include "sim/tutor.h"
#include "tests/sim/world_build.h"

// The tutorial's solar system as the tutorial starts it: the "sandb" planet without a moon,
// rocks only, its world files in the process's scratch folder. Null when it could not be built.
inline std::unique_ptr<SolarSystem> TutorSolarSystemBuild() {
  FileFoldersScope folders(TempDirShared().path(), std::string(QM_TEST_DATA_DIR) + "/..");
  return std::unique_ptr<SolarSystem>(SolarSystemGenerateTutorial());
}

// The unit direction of a tile's centre: the first view looks down on (0, 0, 1).
inline float TutorFacing(const World& w, int32_t tile) {
  return Normalize(w.m_globe.m_nodes[tile].pos).z;
}

// A way of gentle track (straight or a 60-degree turn per tile, as the arrow keys lay it) from
// the state "on tile cur, come from prev" to a goal state, over hexagons free of track,
// depots and stations and not in `avoid`. The tiles of the way, prev first; empty when none.
template <class Goal>
std::vector<int32_t> TutorWayFind(const World& w, int32_t prev, int32_t cur, Goal goal,
                                  const std::vector<int32_t>& avoid) {
  const Globe& g = w.m_globe;
  auto free = [&](int32_t t) {
    const TileNode& n = g.m_nodes[t];
    return n.cardinality == 6 && !(n.attrib & (TA_RAILS | TA_DEPOT | TA_STATION)) &&
           std::find(avoid.begin(), avoid.end(), t) == avoid.end();
  };
  using State = std::pair<int32_t, int32_t>;
  std::map<State, State> parent;
  std::deque<State> queue{{prev, cur}};
  parent[{prev, cur}] = {-1, -1};
  while (!queue.empty()) {
    State s = queue.front();
    queue.pop_front();
    for (int32_t delta : {3, -2, 2}) {
      int32_t next = g.GetRotatedNeighbour(s.second, s.first, delta);
      if (next < 0) continue;
      State n{s.second, next};
      if (parent.count(n)) continue;
      bool done = goal(s.second, next);
      if (!done && !free(next)) continue;
      parent[n] = s;
      if (!done) {
        queue.push_back(n);
        continue;
      }
      std::vector<int32_t> way;
      for (State at = n; at.first >= 0; at = parent[at]) way.push_back(at.second);
      way.push_back(prev);
      std::reverse(way.begin(), way.end());
      std::vector<int32_t> sorted = way;
      std::sort(sorted.begin(), sorted.end());
      if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return {};
      return way;
    }
  }
  return {};
}

// One playing of the tutorial from its first update.
struct TutorReplay {
  SolarSystem* ss;
  Packet* out;
  World& w;
  Tutor tutor;
  bool cameraOnDepot = false;
  std::vector<std::string> events;   // every event posted to the visualisation, in order
  std::vector<int32_t> stepsEntered;  // each step as the Tutor entered it
  std::vector<int32_t> stepsMet;      // each step whose condition held
  std::vector<int32_t> piecesAtMet;   // the track pieces when each of those held
  std::string failure;                // why the player gave up; empty when all went well
  std::vector<std::pair<int32_t, std::vector<std::string>>> answers;  // step, its commands
  bool (*giveUp)() = nullptr;         // asked every frame; true ends the playing
  bool acted[TUTOR_STEPS] = {};
  int32_t stationIn[2] = {-1, -1};  // the tile each industry's track was entered from
  double seconds = 0.0;

  static constexpr int32_t c_frameSteps = 4;
  static constexpr float c_stepSeconds = 1.0f / 240.0f;

  TutorReplay(SolarSystem* s, Packet* o, const TutorLayout& layout)
      : ss(s), out(o), w(*s->m_wlds[WORLD_PLANET]) {
    tutor.m_layout = layout;
    tutor.m_links.owner = this;
    tutor.m_links.cameraMatrix = [](void* owner, Matrix44* m) {
      TutorReplay& r = *(TutorReplay*)owner;
      if (!r.cameraOnDepot || !r.w.m_depots.IsDepot(0)) return false;
      Vec3 depot = r.w.m_depots.GetPosition(0);
      *m = Matrix44::MakeFrameZY(Vec3{0, 0, 1}, Normalize(depot));
      m->SetTranslation(depot + Normalize(depot) * 4.0f);
      return true;
    };
  }

  // One game frame: the player's commands through the dispatcher, the simulation half, the
  // planner's work, then the Tutor.
  void Frame(const std::vector<std::string>& commands) {
    Packet in;
    for (const std::string& c : commands) in.Append(c.c_str());
    if (!commands.empty()) PacketQueueSend(PACKET_SIDE_VIS, in);
    SimUpdate(out, c_frameSteps, c_stepSeconds, ss);
    PathingServeNow();
    Packet posted;
    while (PacketQueueReceive(PACKET_SIDE_VIS, &posted)) {
      for (int at = 0; at < posted.m_size;) {
        std::string m(posted.m_payload + at);
        at += (int)m.size() + 1;
        events.push_back(m);
      }
    }
    const int32_t before = tutor.m_step;
    const bool waiting = tutor.m_countdown < 0.0f;
    tutor.Update(&w, c_frameSteps * c_stepSeconds);
    if (tutor.m_step != before) stepsEntered.push_back(tutor.m_step);
    if (tutor.m_step == before && waiting && tutor.m_countdown >= 0.0f) {
      stepsMet.push_back(tutor.m_step);
      piecesAtMet.push_back(w.m_rails.CountByAttrib(RA_DELETED, 0));
    }
    seconds += c_frameSteps * c_stepSeconds;
  }

  static std::string Piece(int32_t fr, int32_t md, int32_t to) {
    return "addrails globe=0 fr=" + std::to_string(fr) + " md=" + std::to_string(md) +
           " to=" + std::to_string(to);
  }
  // Drags laying one piece on each inner tile of the way.
  static std::vector<std::string> Lay(const std::vector<int32_t>& way) {
    std::vector<std::string> c;
    for (size_t k = 1; k + 1 < way.size(); k++) c.push_back(Piece(way[k - 1], way[k], way[k + 1]));
    return c;
  }

  // The way from the industry on `tile` (entered from `in`, left straight on) to a goal.
  template <class Goal>
  std::vector<int32_t> WayOnFrom(int32_t tile, int32_t in, Goal goal,
                                 const std::vector<int32_t>& avoid) const {
    int32_t out = w.m_globe.GetRotatedNeighbour(tile, in, 3);
    if (out < 0 || (w.m_globe.m_nodes[out].attrib & (TA_RAILS | TA_DEPOT | TA_STATION))) return {};
    return TutorWayFind(w, tile, out, goal, avoid);
  }

  // The player's answer to the prompt of the step, once its condition is awaited.
  std::vector<std::string> Answer(int32_t step) {
    const TutorLayout& L = tutor.m_layout;
    switch (step) {
      case 0: return {Piece(L.dragAB.fr, L.dragAB.md, L.dragAB.to)};
      case 1: return {Piece(L.dragBC.fr, L.dragBC.md, L.dragBC.to)};
      case 2: return {"extendrails globe=0 left=1 right=0 forward=0 back=0"};
      case 3: return {"extendrails globe=0 left=0 right=0 forward=1 back=0"};
      case 4: return {"extendrails globe=0 left=0 right=1 forward=0 back=0"};
      case 5: return {"extendrails globe=0 left=0 right=0 forward=0 back=1"};
      case 6: cameraOnDepot = true; return {};
      case 7: return LayToIndustry(0);
      case 8: return LayToIndustry(1);
      case 9: return LayBackToDepot();
      case 10: return {"buytrain globe=0 depotname=Depot00"};
      case 11: return {"setroute globe=0 train=1 routeslot=0 station=0"};
      case 12: return {"setroute globe=0 train=1 routeslot=1 station=1"};
      case 13: return {"trainorder globe=0 trainname=Train01 depart=1"};
      default: return {};
    }
  }

  // The depot's main line runs (a, fr, md, to, b) one way; the loop leaves at b and comes
  // back in at a.
  int32_t DepotBefore() const {
    const Depots& d = w.m_depots;
    return w.m_globe.GetRotatedNeighbour(d.m_fr[0], d.m_md[0], 3);
  }
  int32_t DepotBeyond() const {
    const Depots& d = w.m_depots;
    return w.m_globe.GetRotatedNeighbour(d.m_to[0], d.m_md[0], 3);
  }

  // Track into the industry `which` (0 the smelter, 1 the warehouse): from beyond the depot
  // for the first, on from the first for the second. Its own track runs straight through it.
  std::vector<std::string> LayToIndustry(int32_t which) {
    if (!w.m_depots.IsDepot(0)) return Fail("no depot");
    int32_t station = which == 0 ? tutor.m_smelter : tutor.m_warehouse;
    if (!w.m_stations.IsStation(station)) return Fail("no industry");
    const int32_t tile = w.m_stations.m_loc[station];
    const Rails& rails = w.m_rails;
    auto goal = [&](int32_t prev, int32_t next) {
      return next == tile && rails.Find(prev, tile, -1) >= 0;
    };
    const std::vector<int32_t> avoid{DepotBefore()};
    std::vector<int32_t> way;
    if (which == 0) {
      way = TutorWayFind(w, w.m_depots.m_to[0], DepotBeyond(), goal, avoid);
    } else {
      int32_t smelterTile = w.m_stations.m_loc[tutor.m_smelter];
      way = WayOnFrom(smelterTile, stationIn[0], goal, avoid);
    }
    if (way.size() < 3) return Fail("no way to an industry");
    stationIn[which] = way[way.size() - 2];
    return Lay(way);
  }

  // Track on from the warehouse back into the depot's main line.
  std::vector<std::string> LayBackToDepot() {
    if (!w.m_depots.IsDepot(0) || !w.m_stations.IsStation(tutor.m_warehouse)) {
      return Fail("no depot or warehouse");
    }
    const int32_t a = DepotBefore(), fr = w.m_depots.m_fr[0];
    auto goal = [&](int32_t prev, int32_t next) { return prev == a && next == fr; };
    std::vector<int32_t> way =
        WayOnFrom(w.m_stations.m_loc[tutor.m_warehouse], stationIn[1], goal, {});
    if (way.size() < 3) return Fail("no way back to the depot");
    return Lay(way);
  }

  std::vector<std::string> Fail(const char* why) {
    if (failure.empty()) failure = why;
    return {};
  }

  // Plays until the tutorial ends (or, with lastStep, until that step's condition holds), the
  // player gives up or a step takes longer than stepSeconds; true when it got there.
  bool Play(double stepSeconds = 120.0, int32_t lastStep = -1) {
    PacketQueueReset();
    int32_t step = -2;
    double stepStart = 0.0;
    for (;;) {
      std::vector<std::string> commands;
      const int32_t s = tutor.m_step;
      if (s != step) {
        step = s;
        stepStart = seconds;
      }
      if (s >= 0 && tutor.m_countdown < 0.0f && !acted[s]) {
        acted[s] = true;
        commands = Answer(s);
      } else if (s == 10 && tutor.m_countdown < 0.0f && w.m_trains.m_cnt < 2) {
        // The side track may still be busy: press NEW TRAIN again.
        commands = Answer(s);
      }
      if (!commands.empty()) answers.emplace_back(s, commands);
      if (giveUp && giveUp()) failure = "gave up";
      if (!failure.empty()) return false;
      Frame(commands);
      if (lastStep >= 0 && !stepsMet.empty() && stepsMet.back() == lastStep) return true;
      if (tutor.m_step < 0 && !stepsEntered.empty()) break;
      if (seconds - stepStart > stepSeconds) {
        failure = "step " + std::to_string(tutor.m_step) + " did not finish";
        return false;
      }
    }
    Frame({});  // posts what the last update sent
    return true;
  }
};
