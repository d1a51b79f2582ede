// Geometry files (.geo): one static model as a flat list of coloured triangles followed by
// coloured line segments, laid out as the vertex buffer takes them.
//
//   offset 0   "geo "                 magic
//   offset 4   int32 T                triangle count
//   offset 8   int32 L                line count
//   offset 12  16 x (3T + 2L) bytes   GeoVertex records: triangles first, then lines
//
// Little-endian, no padding, no trailer; bytes after the records are not read. Vertices
// 3k .. 3k+2 are triangle k, counter-clockwise seen from outside (drawing culls back faces);
// vertices 3T + 2j and 3T + 2j + 1 are line j. Colours are sRGB-encoded, alpha linear.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

struct GeoVertex {
  float x, y, z;        // model units
  uint8_t r, g, b, a;
};
static_assert(sizeof(GeoVertex) == 16 && std::is_trivially_copyable_v<GeoVertex>);

// A model's found outlines take the colour of the darker face beside them scaled by this
// (sRGB bytes); the planet surfaces' lines are a grey of their own.
constexpr float c_geoOutlineShade = 0.38f;

struct GeoHeader {
  int32_t triangles;
  int32_t lines;
};

constexpr size_t c_geoHeaderBytes = 12;

// The length of a file with these counts, in 64 bits so no count can wrap it.
inline int64_t GeoFileBytes(int64_t triangles, int64_t lines) {
  return int64_t(c_geoHeaderBytes) + 16 * (3 * triangles + 2 * lines);
}

// Checks the 12 header bytes of a file of `fileSize` bytes before anything is allocated:
// the magic, counts that are not negative, and a file long enough for every record.
// T = L = 0 is accepted (the caller decides what an empty model means). On failure logs
// one line naming `name` and returns false.
bool GeoHeaderCheck(const uint8_t* header, uint64_t fileSize, const char* name, GeoHeader* out);

// Reads a whole geometry file held in memory into `vertices` (3T + 2L records).
bool GeoParse(const uint8_t* data, size_t size, const char* name, GeoHeader* header,
              std::vector<GeoVertex>* vertices);
// Reads the file at `path` through GeoParse.
bool GeoRead(const char* path, GeoHeader* header, std::vector<GeoVertex>* vertices);

// For each of `count` vertices, the index of the first vertex whose bytes are all the same
// (itself when none before it is), and whose word in `tags` is the same too when tags are
// given (one per vertex); returns how many distinct vertices there are. Drawn through these
// indices, a corner that triangles or lines share reaches the vertex stage once.
int32_t GeoVerticesShare(const GeoVertex* v, int32_t count, std::vector<uint32_t>* firstSame,
                         const uint64_t* tags = nullptr);

// The faces beside each line of 3T + 2L vertices, so that the drawing can leave out a line
// whose two faces both turn away from the camera (it lies behind the model). One word per
// vertex (3T + 2L of them in `out`): for both vertices of a line whose two ends are two
// corners of exactly two faces with area, the unit normals of those faces as signed bytes of
// 127ths, x, y, z, 0 for the first face (the earlier one) in bytes 0 to 3 and for the second
// in bytes 4 to 7; 0 for every other line (an open border, a corner no face has, an edge three
// faces share) and for the triangles' vertices. Corners are the same when their positions'
// bits are.
void GeoLineFacesBuild(const GeoVertex* v, int32_t triangles, int32_t lines,
                       std::vector<uint64_t>* out);

// Writes 3T + 2L vertices as a geometry file, replacing `path` whole or leaving it as it was
// (FileWriteAtomicPath). On any failure logs "ERR Cannot write %s for writing." and returns
// false.
bool GeoWrite(const char* path, const GeoVertex* vertices, int32_t triangles, int32_t lines);
// The same without the log line, for a writer off the main thread that reports on its own.
bool GeoWriteQuiet(const char* path, const GeoVertex* vertices, int32_t triangles, int32_t lines);
