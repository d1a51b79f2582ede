/*
 * Tests reading a planet dump from text, formatting it back and checking its grid. One shipped
 * dump is the source of all cases: the text tests edit its characters and expect a reason from
 * PlanetDumpParse, while the grid test changes the parsed numbers and expects a reason from
 * PlanetDumpCheck. A null reason means the input was accepted. Reasons are compared as exact
 * strings, so changing their wording, or the order of checks where two could apply, affects these
 * tests.
 */
#include "planet/planetdump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/support/file_text.h"

namespace {

// planet2.dump from the build: 642 tiles, small enough to break in many ways.
const std::string& SmallDumpText() {
  // The file is read on the first call and kept, so the returned reference stays valid for later
  // tests.
  static const std::string text =
      FileText(std::string(QM_TEST_DATA_DIR) + "/planets/planet2.dump");
  return text;
}

PlanetDump SmallDump() {
  PlanetDump d;
  const char* reason = nullptr;
  EXPECT_TRUE(PlanetDumpParse(SmallDumpText().data(), SmallDumpText().size(), &d, &reason)) << reason;
  return d;
}

const char* ParseFault(const std::string& text) {
  PlanetDump d;
  const char* reason = nullptr;
  bool ok = PlanetDumpParse(text.data(), text.size(), &d, &reason);
  // The parser must set a reason exactly when it fails. The reason is returned after d is gone, so
  // it must not point into the dump.
  EXPECT_EQ(ok, reason == nullptr);
  return reason;
}

// Replaces the first occurrence of `from` after `anchor` (both must exist) by `to`.
std::string Edit(std::string text, const std::string& from, const std::string& to,
                 const std::string& anchor = "") {
  // An empty anchor is found at 0, so the search covers the whole text. A missing anchor gives
  // npos, the second search then fails too, and the expectation below reports it.
  size_t at = text.find(from, text.find(anchor));
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(PlanetDump, ReadsTheShippedDumpAndFormatsItBackIdentically) {
  PlanetDump d = SmallDump();
  EXPECT_EQ(d.numtiles, 642);
  // The first twelve tiles, 0 to 11, are the pentagons, so 11 and 12 lie on either side of the
  // boundary.
  EXPECT_EQ(PlanetDumpCardinality(d, 11), 5);
  EXPECT_EQ(PlanetDumpCardinality(d, 12), 6);
  std::string again;
  PlanetDumpFormat(d, &again);
  EXPECT_TRUE(again == SmallDumpText());
}

TEST(PlanetDump, ReadsAnyWhiteSpaceBetweenItems) {
  std::string text = SmallDumpText();
  for (char& c : text)
    if (c == '\n') c = ' ';
  // This adds a carriage return, a tab and a line break between items, and also spaces between the
  // equals sign and its number.
  text = Edit(text, "sphere numtiles=642 ", "sphere\r\n\tnumtiles=  642\n");
  EXPECT_EQ(ParseFault(text), nullptr);
}

TEST(PlanetDump, RefusesMalformedText) {
  const std::string& good = SmallDumpText();
  // The counts depend on each other: 2 * (642 - 2) = 1280 vertices and 3 * (642 - 2) = 1920 edges.
  // The row with 200000 tiles keeps both relations (399996 and 599994), so only the size of the
  // tile count can get it refused.
  const std::string header = "sphere numtiles=642 numvertices=1280 numedges=1920";
  const struct {
    const char* what;
    std::string text;
    const char* fault;
  } cases[] = {
      {"empty", "", "header"},
      {"header missing a count", Edit(good, " numedges=1920", ""), "header"},
      {"overflowing number", Edit(good, "numtiles=642", "numtiles=99999999999"), "header"},
      {"negative tile count", Edit(good, "numtiles=642", "numtiles=-642"), "header counts"},
      {"huge tile count",
       Edit(good, header, "sphere numtiles=200000 numvertices=399996 numedges=599994"),
       "header counts"},
      {"vertex count off", Edit(good, "numvertices=1280", "numvertices=1281"), "header counts"},
      {"edge count off", Edit(good, "numedges=1920", "numedges=1919"), "header counts"},
      {"vert line missing z", Edit(good, " z=", " ", "vert id=5 "), "vert line"},
      {"coordinate not a number", Edit(good, "vert id=7 x=", "vert id=7 x=abc"), "vert line"},
      {"pentagon missing a corner", Edit(good, " v4=", " ", "pentagon id=3 "), "pentagon line"},
      {"hexagon missing a corner", Edit(good, " v5=", " ", "hexagon id=12 "), "hexagon line"},
      {"edge line missing a field", Edit(good, "edge id=3 t0=", "edge id=3 t="), "edge line"},
      {"truncated in the edges", good.substr(0, good.find("edge id=1000 ")), "edge line"},
      {"truncated inside a number", good.substr(0, good.find("edge id=1919 ") + 16), "edge line"},
      {"edge index out of range", Edit(good, " t1=", " t1=9999", "edge id=5 "),
       "edge tile out of range"},
  };
  for (const auto& c : cases) {
    const char* fault = ParseFault(c.text);
    EXPECT_STREQ(fault, c.fault) << c.what;
  }
}

// Each fault is one change to a sound dump, refused by the check that looks for it: a row that
// another check refused first would pass with that check removed. A mirrored tile is seen by
// the winding check before the edges are looked at.
TEST(PlanetDump, CheckRefusesEveryKindOfBrokenGrid) {
  const PlanetDump good = SmallDump();
  // The unchanged dump has to pass first, or the reasons below would say nothing about the changes
  // made.
  ASSERT_EQ(PlanetDumpCheck(good), nullptr);
  // The pointer leads into good itself, which is declared const, so it may only be read through.
  auto edgeOf = [&](int32_t e) { return &const_cast<PlanetDump&>(good).edges[4 * e]; };
  const int32_t* e7 = edgeOf(7);
  // Both arrays are flat: six corner slots per tile and four values per edge, two tiles and then
  // two corners. So corners[6 * 20 + 2] is the third corner of tile 20, and edges[4 * 7 + 1] is
  // the second tile of edge 7. The sixth slot tells the shapes apart: -1 there makes tile 30 a
  // pentagon, and a corner index there makes tile 3 a hexagon.
  const struct {
    const char* what;
    const char* fault;
    std::function<void(PlanetDump&)> breakIt;
  } cases[] = {
      {"tile count without its corners", "counts", [](PlanetDump& d) { d.numtiles += 2; }},
      {"corner off the sphere", "corner off the unit sphere", [](PlanetDump& d) { d.x[9] *= 1.01f; }},
      {"corner not a number", "corner off the unit sphere", [](PlanetDump& d) { d.y[9] = NAN; }},
      {"corner index out of range", "corner index out of range", [](PlanetDump& d) { d.corners[6 * 20 + 2] = d.numvertices; }},
      {"negative corner index", "corner index out of range", [](PlanetDump& d) { d.corners[6 * 20 + 2] = -7; }},
      {"corner repeated in a tile", "corner repeated in a tile", [](PlanetDump& d) { d.corners[6 * 20 + 2] = d.corners[6 * 20 + 4]; }},
      {"hexagon among the first twelve", "pentagons are not tiles 0 to 11", [](PlanetDump& d) { d.corners[6 * 3 + 5] = 0; }},
      {"pentagon after the first twelve", "pentagons are not tiles 0 to 11", [](PlanetDump& d) { d.corners[6 * 30 + 5] = -1; }},
      {"tile wound clockwise", "tile not counter-clockwise from outside",
       [](PlanetDump& d) { std::reverse(d.corners.begin() + 6 * 40, d.corners.begin() + 6 * 40 + 6); }},
      {"every tile wound clockwise", "tile not counter-clockwise from outside", [](PlanetDump& d) {
         // Consistent everywhere, so only the winding check itself can see it.
         for (int32_t t = 0; t < d.numtiles; ++t) {
           // Only the corners in use are reversed. Reversing all six slots of a pentagon would
           // move its empty sixth slot to the front, and a different check would refuse the tile.
           std::reverse(&d.corners[6 * t], &d.corners[6 * t] + PlanetDumpCardinality(d, t));
         }
       }},
      {"consecutive corners not adjacent", "tile not counter-clockwise from outside",
       [](PlanetDump& d) { std::swap(d.corners[6 * 40 + 1], d.corners[6 * 40 + 2]); }},
      {"edge tile out of range", "edge tile out of range", [](PlanetDump& d) { d.edges[4 * 7 + 1] = d.numtiles; }},
      {"edge joins a tile to itself", "edge joins a tile to itself", [](PlanetDump& d) { d.edges[4 * 7 + 1] = d.edges[4 * 7]; }},
      {"edge corner out of range", "edge corner out of range", [](PlanetDump& d) { d.edges[4 * 7 + 2] = -1; }},
      {"edge corners not shared", "edge corners not a shared side of both tiles", [](PlanetDump& d) { d.edges[4 * 7 + 3] = d.edges[4 * 9 + 3]; }},
      {"edge corners reversed in t1 only", "tile not counter-clockwise from outside", [e7](PlanetDump& d) {
         // The two tiles must run their shared side in opposite directions; a grid where one of
         // them is mirrored is inconsistent even though the corners are shared.
         int32_t t1 = e7[1];
         // The tile number comes from good and the corners from d; they belong together because d
         // is still an unchanged copy at this point.
         int32_t* c = &d.corners[6 * t1];
         int n = PlanetDumpCardinality(d, t1);
         std::reverse(c, c + n);
       }},
      {"edge listed twice", "tile side with two edges", [](PlanetDump& d) {
         // Edge 8 is overwritten rather than a new edge added, so the counts still agree and every
         // index stays in range; only the doubled side is left to find.
         for (int k = 0; k < 4; ++k) d.edges[4 * 8 + k] = d.edges[4 * 7 + k];
       }},
      {"edge missing", "counts", [](PlanetDump& d) {
         // The array and numedges shrink together and still agree with each other, but 1919 edges
         // no longer fit 642 tiles.
         d.edges.resize(d.edges.size() - 4);
         d.numedges -= 1;
       }},
  };
  for (const auto& c : cases) {
    // Each row breaks its own copy, so faults do not add up from one row to the next.
    PlanetDump d = good;
    c.breakIt(d);
    EXPECT_STREQ(PlanetDumpCheck(d), c.fault) << c.what;
  }
}

}  // namespace
