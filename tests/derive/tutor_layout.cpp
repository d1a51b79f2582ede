// Derives where the tutorial builds on the tutorial world (sim/tutor_layout.h): walks
// candidate layouts in tile order and keeps the first whose script replays with the scripted
// player of the replay test. Run by hand when the tutorial world changes, then paste what it
// writes between the header's "derived" marks:
//
//   build/test/tests/derive_tutor_layout layout.txt > /dev/null
//
// The first half (the drags and the scripted track, steps 0 to 5) and the second (the depot
// and the two industries, steps 6 to 14) are walked one after the other: the depot step
// takes up all track, so the halves meet only in the whole replay that accepts the second.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/log.h"
#include "tests/sim/tutor_fixture.h"

namespace {

int assertions = 0;
void AssertCount(const char*, const char*, int) { assertions++; }
bool AssertSeen() { return assertions > 0; }

// The tutorial world once built, kept as its saved record so each try starts afresh.
struct Base {
  std::vector<uint8_t> record;
  int32_t sz = 0;

  bool Build() {
    std::unique_ptr<SolarSystem> ss = TutorSolarSystemBuild();
    if (!ss) return false;
    World& w = *ss->m_wlds[WORLD_PLANET];
    sz = w.m_globe.m_sz;
    int fd = memfd_create("world", 0);
    w.Serialize(FileHandle{fd}, true);
    record.resize((size_t)lseek(fd, 0, SEEK_END));
    bool ok = pread(fd, record.data(), record.size(), 0) == (ssize_t)record.size();
    close(fd);
    return ok;
  }
  std::unique_ptr<SolarSystem> Fresh(Packet* out) const {
    auto ss = std::make_unique<SolarSystem>("Sandbox", false);
    int fd = memfd_create("world", 0);
    bool ok = pwrite(fd, record.data(), record.size(), 0) == (ssize_t)record.size();
    ok = ok && ss->m_wlds[WORLD_PLANET]->Serialize(FileHandle{fd}, false) > 0;
    close(fd);
    if (!ok) return nullptr;
    SimSetEventQueue(out, ss.get());
    return ss;
  }
};

std::vector<int32_t> SortedNeighbours(const Globe& g, int32_t t) {
  std::vector<int32_t> n;
  for (int e = 0; e < g.m_nodes[t].cardinality; e++) n.push_back(g.m_nodes[t].neighbours[e]);
  std::sort(n.begin(), n.end());
  return n;
}

// The tiles lo to hi steps away from a tile, in tile order.
std::vector<int32_t> TilesWithin(const Globe& g, int32_t centre, int lo, int hi) {
  std::vector<int32_t> dist(g.m_sz, -1);
  std::deque<int32_t> queue{centre};
  dist[centre] = 0;
  std::vector<int32_t> out;
  while (!queue.empty()) {
    int32_t t = queue.front();
    queue.pop_front();
    if (dist[t] >= lo && dist[t] <= hi) out.push_back(t);
    if (dist[t] == hi) continue;
    for (int32_t n : SortedNeighbours(g, t)) {
      if (n >= 0 && dist[n] < 0) {
        dist[n] = dist[t] + 1;
        queue.push_back(n);
      }
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The drags lie on land hexagons near the middle of the first view.
constexpr float c_inViewFacing = 0.8f;

// Steps 0 to 5 with the first half of `layout`: each condition met in order, the scripted
// track whole (one piece and seven extensions), the second drag no left turn, and each of
// the three extensions a new piece.
bool FirstHalfReplays(const Base& base, const TutorLayout& layout) {
  Packet out;
  auto ss = base.Fresh(&out);
  if (!ss) return false;
  assertions = 0;
  TutorReplay r(ss.get(), &out, layout);
  r.giveUp = AssertSeen;
  if (!r.Play(10.0, 5) || assertions) return false;
  const std::vector<int32_t> met{0, 1, 2, 3, 4, 5};
  if (r.stepsMet != met) return false;
  const int32_t scripted = 8;
  const std::vector<int32_t> pieces{scripted + 1, scripted + 2, scripted + 3,
                                    scripted + 4, scripted + 5, scripted + 4};
  if (r.piecesAtMet != pieces) return false;
  const Rails& rails = r.w.m_rails;
  int32_t bc = rails.Find(layout.dragBC.fr, layout.dragBC.md, layout.dragBC.to);
  return bc >= 0 && !RA_TEST(rails.m_attrib[bc], RA_LEFTTURN);
}

bool WholeReplays(const Base& base, const TutorLayout& layout) {
  Packet out;
  auto ss = base.Fresh(&out);
  if (!ss) return false;
  assertions = 0;
  TutorReplay r(ss.get(), &out, layout);
  r.giveUp = AssertSeen;
  if (!r.Play(60.0) || assertions) return false;
  std::vector<int32_t> all;
  for (int32_t s = 0; s < TUTOR_STEPS; s++) all.push_back(s);
  return r.stepsMet == all;
}

bool FirstHalfFind(const Base& base, const Globe& g, TutorLayout* layout) {
  auto inView = [&](int32_t t) {
    if (t < 0) return false;
    const TileNode& n = g.m_nodes[t];
    return n.cardinality == 6 && n.height >= 1 && Normalize(n.pos).z > c_inViewFacing;
  };
  auto ahead = [&](int32_t prev, int32_t cur) {
    std::vector<int32_t> n;
    for (int32_t d : {3, -2, 2}) n.push_back(g.GetRotatedNeighbour(cur, prev, d));
    std::sort(n.begin(), n.end());
    return n;
  };
  for (int32_t b = 0; b < g.m_sz; b++) {
    if (!inView(b)) continue;
    for (int32_t a : SortedNeighbours(g, b)) {
      if (!inView(a)) continue;
      for (int32_t c : ahead(a, b)) {
        if (!inView(c)) continue;
        for (int32_t d : ahead(b, c)) {
          if (!inView(d)) continue;
          for (int32_t e : ahead(c, d)) {
            if (!inView(e)) continue;
            layout->dragAB = {a, b, c};
            layout->dragBC = {b, c, d};
            layout->scripted = {c, d, e};
            layout->markA = {a, g.FindEdge(a, b)};
            layout->markB = {b, g.FindEdge(b, c)};
            layout->markC = {c, g.FindEdge(c, d)};
            if (FirstHalfReplays(base, *layout)) return true;
          }
        }
      }
    }
  }
  return false;
}

bool SecondHalfFind(const Base& base, const Globe& g, TutorLayout* layout) {
  for (int32_t md = 0; md < g.m_sz; md++) {
    const TileNode& n = g.m_nodes[md];
    if (n.cardinality != 6 || n.height < 1 || Normalize(n.pos).z >= 0.0f) continue;
    for (int32_t fr : SortedNeighbours(g, md)) {
      int32_t to = g.GetRotatedNeighbour(md, fr, 3);
      if (g.m_nodes[fr].cardinality != 6 || g.m_nodes[to].cardinality != 6) continue;
      std::vector<int32_t> near = TilesWithin(g, md, 3, 5);
      for (int32_t smelter : near) {
        for (int32_t warehouse : near) {
          if (warehouse == smelter) continue;
          const TileNode& s = g.m_nodes[smelter];
          const TileNode& h = g.m_nodes[warehouse];
          if (s.cardinality != 6 || s.height < 1 || h.cardinality != 6 || h.height < 1) continue;
          layout->depotPiece = {fr, md, to};
          layout->smelterTile = smelter;
          layout->warehouseTile = warehouse;
          if (WholeReplays(base, *layout)) return true;
        }
      }
    }
  }
  return false;
}

void LayoutWrite(FILE* f, const TutorLayout& L) {
  fprintf(f, "constexpr TutorLayout TUTOR_LAYOUT = {\n");
  fprintf(f, "    {%d, %d, %d}, {%d, %d, %d}, {%d, %d, %d},\n", L.dragAB.fr, L.dragAB.md,
          L.dragAB.to, L.dragBC.fr, L.dragBC.md, L.dragBC.to, L.scripted.fr, L.scripted.md,
          L.scripted.to);
  fprintf(f, "    {%d, %d}, {%d, %d}, {%d, %d},\n", L.markA.tile, L.markA.edge, L.markB.tile,
          L.markB.edge, L.markC.tile, L.markC.edge);
  fprintf(f, "    {%d, %d, %d}, %d, %d,\n", L.depotPiece.fr, L.depotPiece.md, L.depotPiece.to,
          L.smelterTile, L.warehouseTile);
  fprintf(f, "};\n");
}

}  // namespace

int main(int argc, char** argv) {
  const char* outPath = argc > 1 ? argv[1] : "tutor_layout.txt";
  assertHook = AssertCount;
  PathingStart(false);
  Base base;
  if (!base.Build()) {
    fprintf(stderr, "the tutorial world could not be built\n");
    return 1;
  }
  Packet out;
  auto ss = base.Fresh(&out);
  if (!ss) return 1;
  const Globe& g = ss->m_wlds[WORLD_PLANET]->m_globe;
  TutorLayout layout = TUTOR_LAYOUT;
  if (!FirstHalfFind(base, g, &layout)) {
    fprintf(stderr, "no first half replays\n");
    return 1;
  }
  if (!SecondHalfFind(base, g, &layout)) {
    fprintf(stderr, "no second half replays\n");
    return 1;
  }
  PathingStop();
  FILE* f = fopen(outPath, "w");
  if (!f) return 1;
  LayoutWrite(f, layout);
  LayoutWrite(stderr, layout);
  return fclose(f) == 0 ? 0 : 1;
}
