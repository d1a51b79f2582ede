#include "tools/gen_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Every static model the drawing loads, by table.
const char* const c_drawnModels[] = {
    "props/stmp", "props/pine", "props/mapl", "props/appl", "props/seedling",
    "props/rock0", "props/rock1", "props/rock2", "props/rock3", "props/rock4",
    "props/rock5", "props/rock6", "props/rock7", "props/rock8", "props/rock9",
    "props/coalfield", "props/ironfield", "props/copperfield", "props/grainfield",
    "props/stone", "props/timber", "props/lumber", "props/water", "props/provisions",
    "props/poop", "props/redgem", "props/bluegem", "props/greengem", "props/cyangem",
    "props/purplegem", "props/pinkgem", "props/yellowgem", "props/orangegem", "props/chest",
    "annotations/sphereyel", "annotations/spherered", "annotations/donotenter",
    "annotations/wrongway", "annotations/arrow", "annotations/target", "annotations/pointmark",
    "buildings/depot", "buildings/traindepot", "buildings/streetstraight",
    "buildings/streetright", "buildings/streetleft", "buildings/plaza",
    "buildings/plconstruction", "buildings/ssconstruction", "buildings/slconstruction",
    "buildings/srconstruction", "buildings/faconstruction", "buildings/singledeck",
    "buildings/doubledeck", "buildings/trippledeck", "buildings/storage", "buildings/stargate",
    "buildings/foundationsingle", "buildings/foundationdouble", "buildings/foundationtriple",
    "buildings/foundationunit", "buildings/trainstation", "buildings/trainstop",
    "buildings/factory", "buildings/smelter", "buildings/sawmill", "buildings/grainsilos",
    "buildings/stacker", "buildings/warehouse", "buildings/bakery", "buildings/city00",
    "buildings/city01", "buildings/city02", "buildings/city03", "buildings/tunnel",
    "buildings/launchtower", "buildings/moonlab", "buildings/university",
    "buildings/barrierclosed", "rails/trackfenced", "rails/trackopen", "rails/trackbridge",
    "rails/trackuni", "rails/trackfenceduni", "rails/trackbridgeuni", "rails/tracklooping",
    "rails/tracktower", "rails/ziptrain", "props/rocketship", "props/icosahedron",
    "rails/signalred", "rails/signalgrn"};

struct Model {
  GeoHeader header;
  std::vector<GeoVertex> v;
};

Model ReadModel(const GenModelDef& def) {
  Model m;
  const std::string path = std::string(QM_TEST_DATA_DIR) + "/" + def.path + ".geo";
  EXPECT_TRUE(GeoRead(path.c_str(), &m.header, &m.v)) << path;
  return m;
}

Vec3 P(const GeoVertex& v) { return {v.x, v.y, v.z}; }

// Corners are joined on a grid of 1/4096 model units.
using Key = std::array<int, 3>;
Key KeyOf(Vec3 p) {
  return {int(lroundf(p.x * 4096.0f)), int(lroundf(p.y * 4096.0f)), int(lroundf(p.z * 4096.0f))};
}

// Groups of triangles joined by shared corners: the solids and sheets a model is made of.
std::vector<std::vector<int>> Components(const Model& m) {
  const int t = m.header.triangles;
  std::vector<int> parent(t);
  for (int i = 0; i < t; i++) parent[i] = i;
  auto find = [&](int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::map<Key, int> owner;
  for (int i = 0; i < t; i++) {
    for (int c = 0; c < 3; c++) {
      auto [it, fresh] = owner.try_emplace(KeyOf(P(m.v[3 * i + c])), i);
      if (!fresh) parent[find(i)] = find(it->second);
    }
  }
  std::map<int, std::vector<int>> groups;
  for (int i = 0; i < t; i++) groups[find(i)].push_back(i);
  std::vector<std::vector<int>> out;
  for (auto& [root, tris] : groups) out.push_back(tris);
  return out;
}

bool Closed(const Model& m, const std::vector<int>& tris) {
  std::map<std::pair<Key, Key>, int> edges;
  for (int i : tris) {
    for (int c = 0; c < 3; c++) {
      const Key a = KeyOf(P(m.v[3 * i + c])), b = KeyOf(P(m.v[3 * i + (c + 1) % 3]));
      if (a == b) continue;
      edges[{a, b}]++;
      edges[{b, a}]--;
    }
  }
  for (const auto& [e, n] : edges) {
    if (n != 0) return false;
  }
  return true;
}

Vec3 Normal(const Model& m, int i) {
  return Cross(P(m.v[3 * i + 1]) - P(m.v[3 * i]), P(m.v[3 * i + 2]) - P(m.v[3 * i]));
}

Vec3 Centroid(const Model& m, int i) {
  return (P(m.v[3 * i]) + P(m.v[3 * i + 1]) + P(m.v[3 * i + 2])) * (1.0f / 3.0f);
}

bool Flat(const Model& m, const std::vector<int>& tris) {
  const Vec3 n0 = Normalize(Normal(m, tris[0]));
  for (int i : tris) {
    const Vec3 n = Normal(m, i);
    if (n.Length() == 0 || Dot(Normalize(n), n0) < 0.999f ||
        std::abs(Dot(Centroid(m, i) - Centroid(m, tris[0]), n0)) > 1e-4f)
      return false;
  }
  return !Closed(m, tris);
}

// Which triangles belong to flat open sheets.
std::vector<bool> SheetTriangles(const Model& m) {
  std::vector<bool> in(size_t(m.header.triangles), false);
  for (const auto& part : Components(m)) {
    if (!Flat(m, part)) continue;
    for (int i : part) in[size_t(i)] = true;
  }
  return in;
}

// The distance along the ray from o in direction d (unit) to triangle i, or -1 when missed.
float RayHit(const Model& m, int i, Vec3 o, Vec3 d) {
  const Vec3 a = P(m.v[3 * i]), e1 = P(m.v[3 * i + 1]) - a, e2 = P(m.v[3 * i + 2]) - a;
  const Vec3 p = Cross(d, e2);
  const float det = Dot(e1, p);
  if (std::abs(det) < 1e-12f) return -1;
  const Vec3 t = o - a;
  const float u = Dot(t, p) / det;
  const Vec3 q = Cross(t, e1);
  const float v = Dot(d, q) / det;
  if (u < 0 || v < 0 || u + v > 1) return -1;
  return Dot(e2, q) / det;
}

// What is wrong with the winding of one part of a model, or "" when nothing is. A closed
// solid must enclose a positive volume; an open shell must face away from its own middle. A
// flat sheet laid on a surface (a window, a patch of ore) must face away from that surface;
// a free one lying flat must face up, unless it is the model's underside.
std::string WindingFault(const Model& m, const std::vector<int>& tris, float modelBottom,
                         const std::vector<bool>& inSheet) {
  if (Closed(m, tris)) {
    double volume = 0;
    for (int i : tris) volume += Dot(P(m.v[3 * i]), Cross(P(m.v[3 * i + 1]), P(m.v[3 * i + 2])));
    // A plate seen from both faces (two sheets back to back) encloses nothing.
    double area = 0;
    for (int i : tris) area += 0.5 * Normal(m, i).Length();
    const bool plate = std::abs(volume) < 1e-3 * area * std::sqrt(area);
    return volume > 0 || plate ? "" : "a closed solid turned inside out";
  }
  Vec3 middle{0, 0, 0};
  for (int i : tris) middle += Centroid(m, i);
  middle *= 1.0f / float(tris.size());
  const Vec3 n0 = Normalize(Normal(m, tris[0]));
  if (Flat(m, tris)) {
    const std::set<int> own(tris.begin(), tris.end());
    // The nearest surface just in front of and just behind the sheet.
    auto nearest = [&](Vec3 dir) {
      float best = 0.03f;
      int hit = -1;
      for (int i = 0; i < m.header.triangles; i++) {
        if (own.count(i)) continue;
        for (int t : tris) {
          const float d = RayHit(m, i, Centroid(m, t), dir);
          if (d > 1e-6f && d < best) best = d, hit = i;
        }
      }
      return hit;
    };
    // Two sheets back to back make a plate seen from both faces.
    const int front = nearest(n0), behind = nearest(-n0);
    if (front >= 0 && Dot(Normal(m, front), n0) < 0 && !inSheet[size_t(front)])
      return "a sheet facing into the surface it lies on";
    if (behind >= 0) return "";
    if (std::abs(n0.z) > 0.9f && n0.z < 0 && middle.z > modelBottom + 1e-4f)
      return "a flat sheet facing down";
    return "";
  }
  // Solids that touch share corners and join into one shell, so a face may look inwards
  // from the joint middle; a shell turned inside out looks inwards all over.
  double outwards = 0;
  for (int i : tris) {
    const Vec3 n = Normal(m, i), d = Centroid(m, i) - middle;
    if (n.Length() == 0 || d.Length() < 1e-6f) continue;
    outwards += 0.5 * n.Length() * Dot(Normalize(n), Normalize(d));
  }
  return outwards > 0 ? "" : "an open shell facing inwards";
}

TEST(GenModels, MakesExactlyTheModelsTheDrawingLoads) {
  std::set<std::string> made, wanted(std::begin(c_drawnModels), std::end(c_drawnModels));
  for (const GenModelDef& def : GenModelList()) EXPECT_TRUE(made.insert(def.path).second) << def.path;
  EXPECT_EQ(made, wanted);
  EXPECT_EQ(wanted.size(), 92u);
}

// Each model as the build wrote it: it reads back with outlines and opaque colours, stays
// under its triangle budget and inside its box, and every part of it is wound
// counter-clockwise seen from outside.
TEST(GenModels, EveryModelIsLeanBoundedAndFacesOutwards) {
  for (const GenModelDef& def : GenModelList()) {
    SCOPED_TRACE(def.path);
    const Model m = ReadModel(def);
    ASSERT_GT(m.header.triangles, 0);
    EXPECT_GT(m.header.lines, 0);
    EXPECT_LE(m.header.triangles, def.budget);
    ASSERT_EQ(m.v.size(), size_t(3 * m.header.triangles + 2 * m.header.lines));
    float bottom = 1e9f;
    int opaque = 0, inside = 0;
    for (const GeoVertex& v : m.v) {
      opaque += v.a == 255;
      const bool in = v.x >= def.lo.x - 1e-4f && v.x <= def.hi.x + 1e-4f && v.y >= def.lo.y - 1e-4f &&
                      v.y <= def.hi.y + 1e-4f && v.z >= def.lo.z - 1e-4f && v.z <= def.hi.z + 1e-4f;
      inside += in;
      if (!in) ADD_FAILURE() << "outside its box: " << v.x << ", " << v.y << ", " << v.z;
      if (!in) break;
    }
    EXPECT_EQ(opaque, int(m.v.size()));
    EXPECT_EQ(inside, int(m.v.size()));
    for (int i = 0; i < 3 * m.header.triangles; i++) bottom = std::min(bottom, m.v[i].z);
    const std::vector<bool> sheets = SheetTriangles(m);
    for (const auto& part : Components(m)) {
      const std::string fault = WindingFault(m, part, bottom, sheets);
      EXPECT_EQ(fault, "") << "part starting at triangle " << part[0];
    }
  }
}

// The winding check itself: a box turned inside out, an open shed turned inside out, a
// window turned into its wall and a patch facing down are found.
TEST(GenModels, WindingCheckFindsInvertedParts) {
  auto modelOf = [](void (*build)(GenMesh&)) {
    GenMesh mesh;
    build(mesh);
    Model m;
    m.v = mesh.Finish(&m.header.triangles, &m.header.lines);
    return m;
  };
  const Model box = modelOf([](GenMesh& g) { g.Box({0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {1, 2, 3}, CAP_BOTH); });
  auto flipped = [](Model m) {
    for (int i = 0; i < m.header.triangles; i++) std::swap(m.v[3 * i + 1], m.v[3 * i + 2]);
    return m;
  };
  EXPECT_EQ(WindingFault(box, Components(box)[0], 0, SheetTriangles(box)), "");
  const Model inverted = flipped(box);
  EXPECT_NE(WindingFault(inverted, Components(inverted)[0], 0, SheetTriangles(inverted)), "");
  const Model shed = modelOf([](GenMesh& g) { g.Box({0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {1, 2, 3}, CAP_TOP); });
  const Model shedInverted = flipped(shed);
  EXPECT_EQ(WindingFault(shed, Components(shed)[0], 0, SheetTriangles(shed)), "");
  EXPECT_NE(WindingFault(shedInverted, Components(shedInverted)[0], 0, SheetTriangles(shedInverted)), "");
  // A window on the wall at y = 0, which faces -y, and the same window turned into the wall.
  for (bool out : {true, false}) {
    GenMesh g;
    g.Box({0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {1, 2, 3}, CAP_TOP);
    std::vector<Vec3> window = {{0.4f, -0.01f, 0.4f}, {0.6f, -0.01f, 0.4f}, {0.6f, -0.01f, 0.6f}, {0.4f, -0.01f, 0.6f}};
    if (!out) std::reverse(window.begin(), window.end());
    g.Poly(window, {9, 9, 9});
    Model wall;
    wall.v = g.Finish(&wall.header.triangles, &wall.header.lines);
    const auto parts = Components(wall);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(WindingFault(wall, parts[1], 0, SheetTriangles(wall)) == "", out);
  }
  const Model patch = modelOf([](GenMesh& g) {
    g.Poly({{0, 0, 0.1f}, {0, 1, 0.1f}, {1, 1, 0.1f}, {1, 0, 0.1f}}, {9, 9, 9});
    g.Box({0.3f, 0.3f, 0}, {0.4f, 0.4f, 0.3f}, {1, 2, 3}, {1, 2, 3}, CAP_BOTH);
  });
  EXPECT_NE(WindingFault(patch, Components(patch)[0], 0, SheetTriangles(patch)), "");
  const Model patchUp = flipped(patch);
  EXPECT_EQ(WindingFault(patchUp, Components(patchUp)[0], 0, SheetTriangles(patchUp)), "");
}

// A triangle or line turned half round about (0.5, 0) and written with its corners in a
// fixed cyclic order, colour included.
using Shape = std::vector<int>;
Shape Canonical(std::vector<GeoVertex> c, bool turned, bool isLine) {
  std::vector<std::array<int, 6>> k;
  for (GeoVertex v : c) {
    if (turned) v.x = 1.0f - v.x, v.y = -v.y;
    const Key p = KeyOf(P(v));
    k.push_back({p[0], p[1], p[2], v.r, v.g, v.b});
  }
  if (isLine) {
    std::sort(k.begin(), k.end());
  } else {
    std::rotate(k.begin(), std::min_element(k.begin(), k.end()), k.end());
  }
  Shape s;
  for (const auto& a : k) s.insert(s.end(), a.begin(), a.end());
  return s;
}

// Either twin of a two-way piece may draw it, running the other way: the piece must look
// the same turned half round.
TEST(GenModels, TwoWayTrackLooksTheSameFromEitherEnd) {
  int checked = 0;
  for (const GenModelDef& def : GenModelList()) {
    if (!def.twoWay) continue;
    SCOPED_TRACE(def.path);
    checked++;
    const Model m = ReadModel(def);
    std::multiset<Shape> asIs, turned;
    const int t = m.header.triangles;
    for (int i = 0; i < t; i++) {
      std::vector<GeoVertex> c(m.v.begin() + 3 * i, m.v.begin() + 3 * i + 3);
      asIs.insert(Canonical(c, false, false));
      turned.insert(Canonical(c, true, false));
    }
    for (int j = 0; j < m.header.lines; j++) {
      std::vector<GeoVertex> c(m.v.begin() + 3 * t + 2 * j, m.v.begin() + 3 * t + 2 * j + 2);
      asIs.insert(Canonical(c, false, true));
      turned.insert(Canonical(c, true, true));
    }
    EXPECT_TRUE(asIs == turned);
  }
  EXPECT_EQ(checked, 4);  // open, fenced, bridge and the loop
}

}  // namespace
