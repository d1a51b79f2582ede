// The table of every model the game draws: static models from .geo files and animated
// models from .md2 files with their DDS skins. Each model is loaded once into a numbered
// slot; its vertices go into a vertex buffer that also has room for the per-instance records
// of one instanced draw. The slot number is the drawing code's handle and never changes.
// Main thread only (OpenGL).
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/fixedstring.h"
#include "engine/graphicstypes.h"

struct GeoVertex;

constexpr int c_modelDBCapacity = 102;
// The vertex attributes that carry the normals of the two faces beside an outline edge
// (GeoLineFacesBuild): this one and the next. An instanced .geo model gets them when its
// instance records end before them (a 4x4 transform does).
constexpr int c_modelLineFacesAttrib = 6;

struct ModelAnim {
  char name[16];  // the frame name without its trailing digits, NUL-terminated
  int32_t firstFrame;
  int32_t frameCount;
};

// One loaded model; the drawing code reads these fields directly.
struct ModelEntry {
  FixedString name;                 // our copy of the file name as given; empty when free
  uint8_t* vertexData = nullptr;    // the vertex buffer's contents (vertices, instance room)
  ModelAnim* anims = nullptr;       // .md2 only
  int32_t animCount = 0;
  int32_t indexCount = 0;           // .md2: 3 x triangles
  int32_t triangleCount = 0;
  int32_t lineCount = 0;            // .geo only
  int32_t vertCount = 0;            // .geo: 3T + 2L; .md2: distinct (position, st) pairs
  uint64_t vertexDataSize = 0;      // bytes of vertices: where the instance room starts
  float boundsLo[3] = {}, boundsHi[3] = {};  // .geo: the box of its vertices, model space
  float lineLength = 0;             // .geo: the mean length of its lines, model space
  bool linesOpaque = true;          // .geo: every line vertex's alpha is 255 (blending copies)
  // Instanced .geo: the far mesh (GeoFarMeshBuild), farTriangleCount triangles from vertex
  // farFirst (3T + 2L, just after the lines; vertexDataSize counts them); 0 triangles none.
  int32_t farFirst = 0;
  int32_t farTriangleCount = 0;
  GraphicsId indexBuffer = 0;
  // Instanced .geo: one 32-bit index per vertex, naming the first vertex equal to it (the
  // layout's element binding), so each instance shades a shared corner once; 0 none.
  GraphicsId cornerBuffer = 0;
  // Instanced .geo with room for them: per vertex (the far mesh's included) the two face
  // normals of c_modelLineFacesAttrib, 8 bytes; a line vertex is shared only with a vertex
  // beside the same faces. 0 none.
  GraphicsId lineFacesBuffer = 0;
  GraphicsId vertexBuffer = 0;
  GraphicsId layout = 0;
  GraphicsId texture = 0;
};

class ModelDB {
 public:
  ModelDB();
  ~ModelDB();
  ModelDB(const ModelDB&) = delete;
  ModelDB& operator=(const ModelDB&) = delete;

  void SetFolder(const char* folder);  // where md2 skins are read from
  void SetSRGB(uint8_t sRGB);          // before the first load
  // Before the first load: keep the models' data in memory only and make no GL object (a
  // user without a GL context, such as a headless Vis).
  void SetDataOnly(uint8_t dataOnly);

  // The slot of the model, loading it when no slot holds that name; -1 with a log line on
  // failure. numFloatsPerInst is the size of one instance record (a multiple of 4).
  int Load(const char* name, bool dynamic, int instanceCount, int numFloatsPerInst);
  // Reads a world's surface again into the slot that holds its name (or a new one), 16 floats
  // per instance. A failed reload leaves its slot counted, empty and nameless and gives -1.
  // A surface's slot holds its vertices in memory and no GL object: its user draws it
  // through buffers of its own, and then drops the vertices (ForgetVertexData).
  int Reload(const char* name, bool dynamic, int instanceCount);
  // As Reload, from the 3T + 2L vertices in memory of the .geo file `name` (copied), where a
  // world's surface was just built: the same slot and the same model as the file would give.
  int ReloadFrom(const char* name, const GeoVertex* vertices, int32_t triangles, int32_t lines,
                 bool dynamic, int instanceCount);
  void FreeAll();
  void FreeSlot(int s);
  // Frees the copy in memory of a model whose GL buffer holds it (vertexData becomes null);
  // its counts, bounds and GL objects stay. Nothing for a data-only database or a model
  // without a GL buffer: there the copy is all there is.
  void DropVertexData(int s);
  // Frees the copy in memory of slot s whoever else holds the vertices; its counts and bounds
  // stay.
  void ForgetVertexData(int s);
  // Puts `count` corners after an instanced .geo model's own (one for each of its vertices,
  // its far mesh's included) in its corner buffer, replacing any put there before: further
  // primitives made of its vertices, drawn on their own (the fewer lines a far view keeps).
  // Each names one of those vertices, taken to the first vertex equal to it as the model's
  // own corners are. Needs the copy in memory. Returns the index of the first, or -1 with a
  // log line, nothing changed, for a slot without a corner buffer or its copy, or a vertex
  // outside it.
  int32_t SetExtraCorners(int s, const uint32_t* vertices, int32_t count);

  // The slot that holds the model of that name; -1 when none does.
  int FindSlot(const char* name) const;
  // Without `withGL` the slot gets no GL object, as a surface's (Reload).
  bool LoadGeo(const char* name, bool dynamic, int instanceCount, int slot, int numFloatsPerInst,
               bool withGL = true);
  bool LoadGeoFrom(const char* name, const GeoVertex* vertices, int32_t triangles, int32_t lines,
                   bool dynamic, int instanceCount, int slot, int numFloatsPerInst, bool withGL);
  bool LoadMd2(const char* name, bool dynamic, int instanceCount, int slot);
  GraphicsId LoadTexture(const char* fileName);  // 0 on failure

  // True when the frame names are equal once each has lost its trailing digits.
  static bool IsSameAnimation(const char* a, const char* b);

  FixedString m_folder;
  uint8_t m_sRGB;
  uint8_t m_dataOnly;
  int32_t m_modelCount;
  ModelEntry m_models[c_modelDBCapacity];

 private:
  // Slot `slot` becomes the model of `data` (calloc'd, owned from here on): 3T + 2L vertices,
  // then `total` - their bytes of instance room.
  bool GeoSlotFill(const char* name, uint8_t* data, int32_t triangles, int32_t lines,
                   uint64_t total, bool dynamic, int instanceCount, int slot,
                   int numFloatsPerInst, bool withGL);
};

// The sRGB-encoded colour byte c as a linear byte (truncated): 255 stays 255, 128 gives 55.
uint8_t ModelSRGBToLinear(uint8_t c);

// Checks the 12 header bytes of a geometry file of fileSize bytes before anything is
// allocated: the magic, counts not below 0, and every vertex record inside the file (in 64
// bits). Logs "ERR Not a valid geometry file: '%s'" for a wrong magic; gives the counts.
bool ModelGeoHeaderCheck(const uint8_t* header, size_t headerBytes, uint64_t fileSize,
                         const char* name, int32_t* triangles, int32_t* lines);

// The steps of an animated model's loading after AnimModel::Load, apart for their fuzz target.
// Consecutive frames of one name form one animation: fills anims (room for m.m_frameCount)
// and returns their count.
class AnimModel;
int ModelAnimsBuild(const AnimModel& m, ModelAnim* anims);
// Block f of out (c_md2VertexFloats x m.m_pairCount floats per frame): per pair its position
// in frame f, in the frame after f within f's animation, and its texture coordinates. z is
// lowered so that frame 0 rests on 0.
constexpr int c_md2VertexFloats = 8;
void ModelFramesWrite(const AnimModel& m, const ModelAnim* anims, int animCount, float* out);
