// How a player lays the tutorial's loop of track by hand: replays the tutorial headless with
// the scripted player of the replay test and prints, for each leg of the loop (depot to
// smelter, smelter to warehouse, warehouse back to the depot), one line
//
//   leg FR MD TO KEY...
//
// the first piece as its tile triple (a Shift-drag from the edge FR|MD to the edge MD|TO) and
// the arrow keys that extend it piece by piece along the rest of the leg. With "tiles" it
// prints instead the tutorial world's tile table (globe_tiles.h).
//
//   tutorplan [tiles]       (the game's data folder is the one the build made)
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "tests/e2e/globe_tiles.h"
#include "tests/sim/tutor_fixture.h"

namespace {

struct Piece {
  int32_t fr, md, to;
};

bool PieceRead(const std::string& command, Piece* p) {
  return sscanf(command.c_str(), "addrails globe=0 fr=%d md=%d to=%d", &p->fr, &p->md, &p->to) ==
         3;
}

// The arrow key that extends piece `a` by piece `b`, or null when b does not follow a.
const char* KeyBetween(const Globe& g, const Piece& a, const Piece& b) {
  if (b.fr != a.md || b.md != a.to) return nullptr;
  static const struct {
    int32_t delta;
    const char* key;
  } turns[3] = {{3, "Up"}, {-2, "Left"}, {2, "Right"}};
  for (const auto& t : turns) {
    if (g.GetRotatedNeighbour(b.md, b.fr, t.delta) == b.to) return t.key;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  PathingStart(false);
  std::unique_ptr<SolarSystem> ss = TutorSolarSystemBuild();
  if (!ss) {
    fprintf(stderr, "the tutorial world could not be built\n");
    return 1;
  }
  if (argc > 1 && std::string(argv[1]) == "tiles") {
    PathingStop();
    GlobeTilesPrint(stdout, ss->m_wlds[WORLD_PLANET]->m_globe);
    return 0;
  }
  Packet out;
  TutorReplay r(ss.get(), &out, TUTOR_LAYOUT);
  const bool played = r.Play(60.0);
  PathingStop();
  if (!played) {
    fprintf(stderr, "the tutorial does not replay: %s\n", r.failure.c_str());
    return 1;
  }
  const Globe& g = r.w.m_globe;
  for (const auto& [step, commands] : r.answers) {
    if (step < 7 || step > 9) continue;
    std::vector<Piece> pieces(commands.size());
    for (size_t i = 0; i < commands.size(); i++) {
      if (!PieceRead(commands[i], &pieces[i])) {
        fprintf(stderr, "not a piece of track: %s\n", commands[i].c_str());
        return 1;
      }
    }
    printf("leg %d %d %d", pieces[0].fr, pieces[0].md, pieces[0].to);
    for (size_t i = 1; i < pieces.size(); i++) {
      const char* key = KeyBetween(g, pieces[i - 1], pieces[i]);
      if (!key) {
        fprintf(stderr, "piece %zu of the leg of step %d does not extend the one before\n", i,
                step);
        return 1;
      }
      printf(" %s", key);
    }
    printf("\n");
  }
  return 0;
}
