#include "engine/modeldb.h"

#include "engine/animmodel.h"
#include "engine/ddsfile.h"
#include "engine/files.h"
#include "engine/geo.h"
#include "engine/geofar.h"
#include "engine/graphics.h"
#include "engine/log.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

// Stride of one md2 vertex: position in this frame, position in the next, s and t.
static constexpr int c_md2VertexBytes = c_md2VertexFloats * sizeof(float);
static constexpr float c_md2LoadScale = 0.01f;
// VLayoutCreate takes the instance offset as an int, so the vertices must stay below 2 GB.
static constexpr uint64_t c_modelMaxVertexBytes = INT_MAX;

ModelDB::ModelDB() : m_sRGB(0), m_dataOnly(0), m_modelCount(0) {}

ModelDB::~ModelDB() { FreeAll(); }

void ModelDB::SetFolder(const char* folder) { m_folder.Assign(folder); }

void ModelDB::SetSRGB(uint8_t sRGB) { m_sRGB = sRGB; }

void ModelDB::SetDataOnly(uint8_t dataOnly) { m_dataOnly = dataOnly; }

int ModelDB::FindSlot(const char* name) const {
  for (int s = 0; s < m_modelCount; s++)
    if (m_models[s].name.length > 0 && strcmp(m_models[s].name.text, name) == 0) return s;
  return -1;
}

int ModelDB::Load(const char* name, bool dynamic, int instanceCount, int numFloatsPerInst) {
  if (!name) return -1;
  size_t len = strlen(name);
  if (len < 5 || len > size_t(FixedString::MAXLEN)) {
    LOGE("nameLen (%d) invalid for %s", int(len > INT_MAX ? INT_MAX : len), name);
    return -1;
  }
  int found = FindSlot(name);
  if (found >= 0) return found;
  if (m_modelCount >= c_modelDBCapacity) {
    LOGE("ModelDB is full. Cannot load '%s'", name);
    return -1;
  }
  const char* ext = name + len - 4;
  int slot = m_modelCount;
  if (strcmp(ext, ".geo") == 0) {
    if (!LoadGeo(name, dynamic, instanceCount, slot, numFloatsPerInst)) {
      LOGE("Failed to load %s", name);
      return -1;
    }
  } else if (strcmp(ext, ".md2") == 0) {
    if (!LoadMd2(name, dynamic, instanceCount, slot)) return -1;
  } else {
    LOGE("Unkown file extension for %s", name);
    return -1;
  }
  m_modelCount++;
  return slot;
}

// A surface's name: a .geo file name that a slot can hold.
static bool ModelSurfaceName(const char* name) {
  const size_t len = name ? strlen(name) : 0;
  return len >= 5 && len <= size_t(FixedString::MAXLEN) && strcmp(name + len - 4, ".geo") == 0;
}

// Reload and ReloadFrom: the slot that holds `name` is emptied and filled again by `load`;
// a name not loaded takes the next free slot. -1 when the name is no surface's or the load
// fails.
template <typename LoadFn>
static int ModelReload(ModelDB* db, const char* name, LoadFn load) {
  if (!ModelSurfaceName(name)) {
    LOGE("Not a geometry file name: '%s'", name ? name : "");
    return -1;
  }
  int slot = db->FindSlot(name);
  FixedString keep;
  if (slot >= 0) {
    LOGI("Refreshing slot %d of modeldb.", slot);
    keep = db->m_models[slot].name;  // FreeSlot clears the entry's own copy
    db->FreeSlot(slot);
  } else if (db->m_modelCount >= c_modelDBCapacity) {
    LOGE("ModelDB is full. Cannot load '%s'", name);
    return -1;
  } else {
    keep.Assign(name);
    slot = db->m_modelCount;
  }
  if (!load(keep.text, slot)) {
    LOGE("Failed to load %s", keep.text);
    return -1;
  }
  if (slot == db->m_modelCount) db->m_modelCount++;
  return slot;
}

int ModelDB::Reload(const char* name, bool dynamic, int instanceCount) {
  return ModelReload(this, name, [&](const char* n, int s) {
    return LoadGeo(n, dynamic, instanceCount, s, 16, false);
  });
}

int ModelDB::ReloadFrom(const char* name, const GeoVertex* vertices, int32_t triangles,
                        int32_t lines, bool dynamic, int instanceCount) {
  return ModelReload(this, name, [&](const char* n, int s) {
    return LoadGeoFrom(n, vertices, triangles, lines, dynamic, instanceCount, s, 16, false);
  });
}

void ModelDB::FreeSlot(int s) {
  if (!ASSERT(s < m_modelCount) || s < 0) return;
  ModelEntry& e = m_models[s];
  free(e.vertexData);
  free(e.anims);
  if (e.indexBuffer) IBufferDelete(e.indexBuffer);
  if (e.cornerBuffer) IBufferDelete(e.cornerBuffer);
  if (e.lineFacesBuffer) VBufferDelete(e.lineFacesBuffer);
  if (e.vertexBuffer) VBufferDelete(e.vertexBuffer);
  if (e.layout) VLayoutDelete(e.layout);
  if (e.texture) TextureDelete(e.texture);
  e = ModelEntry{};
}

void ModelDB::DropVertexData(int s) {
  if (s < 0 || s >= m_modelCount || m_dataOnly) return;
  ModelEntry& e = m_models[s];
  if (!e.vertexBuffer) return;
  free(e.vertexData);
  e.vertexData = nullptr;
}

// The corners of an instanced model's vertices (the far mesh's included) and, withFaces, the
// faces beside its lines for each of them (empty without), which keep apart line vertices
// beside different faces.
static void ModelCornersBuild(const ModelEntry& e, bool withFaces, std::vector<uint64_t>* faces,
                              std::vector<uint32_t>* corners) {
  const auto* v = reinterpret_cast<const GeoVertex*>(e.vertexData);
  const int32_t count = e.vertCount + 3 * e.farTriangleCount;
  faces->clear();
  if (withFaces) {
    GeoLineFacesBuild(v, e.triangleCount, e.lineCount, faces);
    faces->resize(size_t(count), 0);  // the far mesh has no lines
  }
  GeoVerticesShare(v, count, corners, withFaces ? faces->data() : nullptr);
}

int32_t ModelDB::SetExtraCorners(int s, const uint32_t* vertices, int32_t count) {
  if (s < 0 || s >= m_modelCount || count < 0) return -1;
  ModelEntry& e = m_models[s];
  if (!e.cornerBuffer || !e.vertexData || !e.layout) {
    LOGE("Model %d has no corners of its own to add to.", s);
    return -1;
  }
  std::vector<uint64_t> faces;
  std::vector<uint32_t> corners;  // the model's own, its far mesh's included, as at its load
  ModelCornersBuild(e, e.lineFacesBuffer != 0, &faces, &corners);
  const size_t own = corners.size();
  for (int32_t i = 0; i < count; i++) {
    if (vertices[i] >= own) {
      LOGE("Model %d has no vertex %u to add a corner at.", s, vertices[i]);
      return -1;
    }
    corners.push_back(corners[vertices[i]]);
  }
  VLayoutBind(e.layout);  // the element binding is the layout's own
  GraphicsId buffer = IBufferCreate(corners.size() * sizeof(uint32_t), corners.data(), false);
  if (!buffer) {
    VLayoutBind(0);
    LOGE("Model %d cannot hold %d more corners.", s, count);
    return -1;
  }
  VLayoutBind(0);
  IBufferDelete(e.cornerBuffer);
  e.cornerBuffer = buffer;
  return int32_t(own);
}

void ModelDB::ForgetVertexData(int s) {
  if (s < 0 || s >= m_modelCount) return;
  free(m_models[s].vertexData);
  m_models[s].vertexData = nullptr;
}

void ModelDB::FreeAll() {
  LOGI("Freeing %d models from ModelDB.", m_modelCount);
  for (int s = 0; s < m_modelCount; s++) FreeSlot(s);
  m_modelCount = 0;
}

bool ModelDB::IsSameAnimation(const char* a, const char* b) {
  size_t la = strlen(a), lb = strlen(b);
  while (la > 0 && a[la - 1] >= '0' && a[la - 1] <= '9') la--;
  while (lb > 0 && b[lb - 1] >= '0' && b[lb - 1] <= '9') lb--;
  return la == lb && memcmp(a, b, la) == 0;
}

// The conversion of one byte, worked out in full.
static uint8_t ModelSRGBByteToLinear(uint8_t c) {
  double x = c / 255.0;
  double lin = x < 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  double v = lin * 255.0;
  // 255 must stay 255 although the rounding of 1.055 / 1.055 may leave a hair below 1.
  return c == 255 ? 255 : uint8_t(v);
}

// A surface has half a million vertices: each colour byte is looked up, not raised to a power.
uint8_t ModelSRGBToLinear(uint8_t c) {
  static const struct Table {
    uint8_t linear[256];
    Table() {
      for (int i = 0; i < 256; i++) linear[i] = ModelSRGBByteToLinear(uint8_t(i));
    }
  } table;
  return table.linear[c];
}

// The whole file, or false when it cannot be read whole.
static bool ModelFileRead(FileHandle f, std::vector<uint8_t>* bytes) {
  size_t size = FileSize(f);
  bytes->resize(size);
  return size > 0 && FileRead(f, bytes->data(), size) == size;
}

// ---------------------------------------------------------------------------------------------
// Static models (.geo)

bool ModelGeoHeaderCheck(const uint8_t* header, size_t headerBytes, uint64_t fileSize,
                         const char* name, int32_t* triangles, int32_t* lines) {
  *triangles = *lines = 0;
  if (headerBytes < 4 || memcmp(header, "geo ", 4) != 0) {
    LOGE("Not a valid geometry file: '%s'", name);
    return false;
  }
  GeoHeader h;
  if (headerBytes < c_geoHeaderBytes || !GeoHeaderCheck(header, fileSize, name, &h)) return false;
  if (uint64_t(GeoFileBytes(h.triangles, h.lines)) - c_geoHeaderBytes > c_modelMaxVertexBytes)
    return false;
  *triangles = h.triangles;
  *lines = h.lines;
  return true;
}

// The worlds' surfaces live in the user data folder; every other model in the program's.
static bool ModelGeoInUserFolder(const char* name) {
  static const char* const userFiles[] = {"custom.geo", "plntx.geo", "moonx.geo", "sandb.geo"};
  for (const char* u : userFiles)
    if (strcmp(name, u) == 0) return true;
  return false;
}

// Bytes of instance room for count records of floatsEach floats; 0 for a count below 1.
static uint64_t ModelInstanceBytes(int count, int floatsEach) {
  if (count < 1 || floatsEach < 1) return 0;
  return uint64_t(count) * uint64_t(floatsEach) * 4;
}

// The box holding every vertex, so that the drawing can bound an instance without the
// vertices at hand.
static void ModelGeoBounds(const GeoVertex* v, int32_t count, float lo[3], float hi[3]) {
  for (int k = 0; k < 3; k++) lo[k] = hi[k] = 0.0f;
  for (int32_t i = 0; i < count; i++) {
    const float p[3] = {v[i].x, v[i].y, v[i].z};
    for (int k = 0; k < 3; k++) {
      if (i == 0 || p[k] < lo[k]) lo[k] = p[k];
      if (i == 0 || p[k] > hi[k]) hi[k] = p[k];
    }
  }
}

// The mean length of the model's lines (model space; 0 without lines), so that the drawing
// can tell from a placed model's size how long its outlines come out on the screen.
static float ModelGeoLineLength(const GeoVertex* lines, int32_t count) {
  double sum = 0.0;
  for (int32_t i = 0; i < count; i++) {
    const GeoVertex& a = lines[2 * i];
    const GeoVertex& b = lines[2 * i + 1];
    float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    sum += sqrt(double(dx * dx + dy * dy + dz * dz));
  }
  return count > 0 ? float(sum / double(count)) : 0.0f;
}

// Whether every line vertex is opaque, so that drawing the lines blended changes nothing.
static bool ModelGeoLinesOpaque(const GeoVertex* lines, int32_t count) {
  for (int32_t i = 0; i < 2 * count; i++)
    if (lines[i].a != 255) return false;
  return true;
}

bool ModelDB::LoadGeo(const char* name, bool dynamic, int instanceCount, int slot,
                      int numFloatsPerInst, bool withGL) {
  if (!ASSERT(slot >= 0 && slot < c_modelDBCapacity)) return false;
  FileHandle f = FileOpenRead(name, ModelGeoInUserFolder(name));
  if (!f) {
    LOGE("Cannot load geometry from file '%s'", name);
    return false;
  }
  uint8_t header[c_geoHeaderBytes];
  size_t got = FileRead(f, header, sizeof header);
  int32_t t, l;
  if (!ModelGeoHeaderCheck(header, got, FileSize(f), name, &t, &l)) {
    FileClose(f);
    return false;
  }
  int32_t vertCount = 3 * t + 2 * l;  // fits: the check bounds the bytes below 2 GB
  ASSERT(vertCount > 0);
  uint64_t vertexBytes = uint64_t(vertCount) * sizeof(GeoVertex);
  uint64_t total = vertexBytes + ModelInstanceBytes(instanceCount, numFloatsPerInst);
  uint8_t* data = static_cast<uint8_t*>(calloc(total > 0 ? total : 1, 1));
  size_t bytesWant = vertexBytes, bytesRead = data && bytesWant ? FileRead(f, data, bytesWant) : 0;
  FileClose(f);
  if (!data || !ASSERT(bytesRead == bytesWant, "Expected %zu bytes, read %zu bytes.", bytesWant,
                       bytesRead)) {
    free(data);
    return false;
  }
  return GeoSlotFill(name, data, t, l, total, dynamic, instanceCount, slot, numFloatsPerInst,
                     withGL);
}

bool ModelDB::LoadGeoFrom(const char* name, const GeoVertex* vertices, int32_t triangles,
                          int32_t lines, bool dynamic, int instanceCount, int slot,
                          int numFloatsPerInst, bool withGL) {
  if (!ASSERT(slot >= 0 && slot < c_modelDBCapacity)) return false;
  // The bounds a file of these counts would have to keep.
  if (!vertices || triangles < 0 || lines < 0 ||
      uint64_t(GeoFileBytes(triangles, lines)) - c_geoHeaderBytes > c_modelMaxVertexBytes ||
      3 * int64_t(triangles) + 2 * int64_t(lines) <= 0) {
    LOGE("Not a valid geometry for '%s'", name);
    return false;
  }
  uint64_t vertexBytes = (3 * uint64_t(triangles) + 2 * uint64_t(lines)) * sizeof(GeoVertex);
  uint64_t total = vertexBytes + ModelInstanceBytes(instanceCount, numFloatsPerInst);
  uint8_t* data = static_cast<uint8_t*>(calloc(total, 1));
  if (!data) return false;
  memcpy(data, vertices, vertexBytes);
  return GeoSlotFill(name, data, triangles, lines, total, dynamic, instanceCount, slot,
                     numFloatsPerInst, withGL);
}

// Puts the model's far mesh between its vertices and the instance room of `*data` (`*total`
// bytes, reallocated), so that one buffer and one instance area serve both. A model the far
// mesh cannot simplify gets none, and so does one when memory runs short: the drawing then
// takes the model itself.
static void ModelGeoFarMeshAppend(ModelEntry& e, uint8_t** data, uint64_t* total) {
  std::vector<GeoVertex> far;
  int32_t farTriangles =
      GeoFarMeshBuild(reinterpret_cast<const GeoVertex*>(*data), e.triangleCount,
                      std::max(c_geoFarMinTriangles, e.triangleCount / c_geoFarShare), &far);
  const uint64_t farBytes = far.size() * sizeof(GeoVertex);
  if (farTriangles <= 0 || e.vertexDataSize + farBytes > c_modelMaxVertexBytes) return;
  const uint64_t instanceBytes = *total - e.vertexDataSize;
  uint8_t* grown = static_cast<uint8_t*>(realloc(*data, size_t(*total + farBytes)));
  if (!grown) {
    LOGE("Out of memory for the far mesh of '%s'", e.name.text);
    return;
  }
  memcpy(grown + e.vertexDataSize, far.data(), size_t(farBytes));
  memset(grown + e.vertexDataSize + farBytes, 0, size_t(instanceBytes));
  *data = grown;
  *total += farBytes;
  e.vertexData = grown;
  e.farFirst = e.vertCount;
  e.farTriangleCount = farTriangles;
  e.vertexDataSize += farBytes;
}

// The faces beside the lines as the layout's attributes c_modelLineFacesAttrib and the next;
// without them (no memory) every line is drawn, as the attributes' default 0 has it.
static void ModelLineFacesAdd(ModelEntry& e, const std::vector<uint64_t>& faces) {
  e.lineFacesBuffer = VBufferCreate(faces.size() * sizeof(uint64_t), faces.data(), false);
  if (!e.lineFacesBuffer) return;
  for (int k = 0; k < 2; k++)
    VLayoutAttribAdd(e.layout, c_modelLineFacesAttrib + k, e.lineFacesBuffer, VLAYOUT_BYTE4,
                     int(sizeof(uint64_t)), 4 * k);
}

bool ModelDB::GeoSlotFill(const char* name, uint8_t* data, int32_t t, int32_t l,
                          uint64_t total, bool dynamic, int instanceCount, int slot,
                          int numFloatsPerInst, bool withGL) {
  const int32_t vertCount = 3 * t + 2 * l;
  const uint64_t vertexBytes = uint64_t(vertCount) * sizeof(GeoVertex);
  if (m_sRGB) {
    for (int32_t v = 0; v < vertCount; v++)
      for (int k = 0; k < 3; k++) {
        uint8_t* c = data + size_t(v) * sizeof(GeoVertex) + offsetof(GeoVertex, r) + k;
        *c = ModelSRGBToLinear(*c);
      }
  }

  ModelEntry& e = m_models[slot];
  e = ModelEntry{};
  e.name.Assign(name);
  e.vertexData = data;
  e.triangleCount = t;
  e.lineCount = l;
  e.vertCount = vertCount;
  e.vertexDataSize = vertexBytes;
  ModelGeoBounds(reinterpret_cast<const GeoVertex*>(data), vertCount, e.boundsLo, e.boundsHi);
  const GeoVertex* lines = reinterpret_cast<const GeoVertex*>(data) + 3 * size_t(t);
  e.lineLength = ModelGeoLineLength(lines, l);
  e.linesOpaque = ModelGeoLinesOpaque(lines, l);
  if (m_dataOnly || !withGL) return true;
  if (instanceCount > 1) ModelGeoFarMeshAppend(e, &data, &total);
  e.vertexBuffer = VBufferCreate(total, data, dynamic);
  static const VLayoutAttrib attribs[2] = {VLAYOUT_FLOAT3, VLAYOUT_UBYTE4};
  e.layout = VLayoutCreate(e.vertexBuffer, sizeof(GeoVertex), 2, attribs, instanceCount,
                           int(e.vertexDataSize), numFloatsPerInst);
  if (e.layout && instanceCount > 1) {
    std::vector<uint64_t> faces;
    std::vector<uint32_t> corners;
    const bool withFaces = e.lineCount > 0 && 2 + numFloatsPerInst / 4 <= c_modelLineFacesAttrib;
    ModelCornersBuild(e, withFaces, &faces, &corners);
    if (withFaces) ModelLineFacesAdd(e, faces);
    VLayoutBind(e.layout);  // the element binding is the layout's own
    e.cornerBuffer = IBufferCreate(corners.size() * sizeof(uint32_t), corners.data(), false);
    VLayoutBind(0);
  }
  FixedString label;
  label.Assign(name);
  VBufferLabel(e.vertexBuffer, label.GetBaseName());
  VLayoutLabel(e.layout, label.GetBaseName());
  return true;
}

// ---------------------------------------------------------------------------------------------
// Animated models (.md2)

int ModelAnimsBuild(const AnimModel& m, ModelAnim* anims) {
  int count = 0;
  for (int f = 0; f < m.m_frameCount; f++) {
    if (f > 0 && ModelDB::IsSameAnimation(m.m_frameNames[f - 1], m.m_frameNames[f])) {
      anims[count - 1].frameCount++;
      continue;
    }
    ModelAnim& a = anims[count++];
    memset(a.name, 0, sizeof a.name);
    size_t len = strlen(m.m_frameNames[f]);
    while (len > 0 && m.m_frameNames[f][len - 1] >= '0' && m.m_frameNames[f][len - 1] <= '9') len--;
    memcpy(a.name, m.m_frameNames[f], len < 15 ? len : 15);
    a.firstFrame = f;
    a.frameCount = 1;
  }
  return count;
}

void ModelFramesWrite(const AnimModel& m, const ModelAnim* anims, int animCount,
                             float* out) {
  float lowest = m.m_box.min.z;
  for (int a = 0; a < animCount; a++) {
    for (int f = anims[a].firstFrame; f < anims[a].firstFrame + anims[a].frameCount; f++) {
      int next = f + 1 < anims[a].firstFrame + anims[a].frameCount ? f + 1 : anims[a].firstFrame;
      const float* here = m.m_framePositions + size_t(f) * m.m_vertsPerFrame * 3;
      const float* there = m.m_framePositions + size_t(next) * m.m_vertsPerFrame * 3;
      for (int p = 0; p < m.m_pairCount; p++, out += 8) {
        int v = m.m_pairs[2 * p], st = m.m_pairs[2 * p + 1];
        for (int k = 0; k < 3; k++) {
          out[k] = here[3 * v + k] - (k == 2 ? lowest : 0.0f);
          out[3 + k] = there[3 * v + k] - (k == 2 ? lowest : 0.0f);
        }
        out[6] = m.m_st[2 * st];
        out[7] = m.m_st[2 * st + 1];
      }
    }
  }
}

// The skin's texture: "<folder>/<skin name>" with its 4-character extension replaced by
// ".dds"; 0 for a name too short to have one.
static GraphicsId ModelSkinLoad(ModelDB* db, const char* skinName) {
  size_t len = strnlen(skinName, c_md2SkinNameBytes);
  if (len < 4) return 0;
  FixedString path;
  path.Format("%s/%.*s.dds", db->m_folder.text, int(len - 4), skinName);
  return db->LoadTexture(path.text);
}

bool ModelDB::LoadMd2(const char* name, bool dynamic, int instanceCount, int slot) {
  if (!ASSERT(slot >= 0 && slot < c_modelDBCapacity)) return false;
  FileHandle f = FileOpenRead(name, false);
  if (!f) {
    LOGE("Cannot load animated geometry from file '%s'", name);
    return false;
  }
  std::vector<uint8_t> bytes;
  bool readWhole = ModelFileRead(f, &bytes);
  FileClose(f);
  AnimModel m;
  if (!readWhole || !m.Load(bytes.data(), bytes.size(), c_md2LoadScale)) return false;
  int vertCount = m.m_pairCount;
  ASSERT(vertCount > 0);
  uint64_t vertexBytes = uint64_t(c_md2VertexBytes) * m.m_pairCount * m.m_frameCount;
  if (vertexBytes > c_modelMaxVertexBytes) {
    LOGE("Animated model '%s' has too many frames", name);
    m.Free();
    return false;
  }
  uint64_t total = vertexBytes + ModelInstanceBytes(instanceCount, 16);

  uint8_t* data = static_cast<uint8_t*>(calloc(total, 1));
  ModelAnim* anims = static_cast<ModelAnim*>(calloc(size_t(m.m_frameCount), sizeof(ModelAnim)));
  if (!data || !anims) {
    LOGE("Out of memory for animated model '%s'", name);
    free(data);
    free(anims);
    m.Free();
    return false;
  }
  ModelEntry& e = m_models[slot];
  e = ModelEntry{};
  e.name.Assign(name);
  e.indexCount = m.m_cornerCount;
  e.triangleCount = m.m_cornerCount / 3;
  e.vertCount = vertCount;
  e.vertexDataSize = vertexBytes;
  e.vertexData = data;
  e.anims = anims;
  e.animCount = ModelAnimsBuild(m, e.anims);
  ModelFramesWrite(m, e.anims, e.animCount, reinterpret_cast<float*>(e.vertexData));
  if (m_dataOnly) {
    m.Free();
    return true;
  }

  static const VLayoutAttrib attribs[3] = {VLAYOUT_FLOAT3, VLAYOUT_FLOAT3, VLAYOUT_FLOAT2};
  e.vertexBuffer = VBufferCreate(total, e.vertexData, dynamic);
  e.layout = VLayoutCreate(e.vertexBuffer, c_md2VertexBytes, 3, attribs, instanceCount,
                           int(vertexBytes), 16);
  // The element binding is part of the layout: bind it first, so the index buffer is the
  // layout's own and no other layout's binding is disturbed.
  VLayoutBind(e.layout);
  e.indexBuffer = IBufferCreate(size_t(m.m_cornerCount) * 2, m.m_pairIdxArray, false);
  VLayoutBind(0);
  if (m.m_skinCount > 0) e.texture = ModelSkinLoad(this, m.m_skinNames[0]);
  m.Free();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Textures (.dds)

static TextureFormat ModelTextureFormat(int ddsFormat) {
  switch (ddsFormat) {
    case DDS_DXT1: return TEXFMT_DXT1;
    case DDS_DXT5: return TEXFMT_DXT5;
    default: return TEXFMT_BGRA8;
  }
}

GraphicsId ModelDB::LoadTexture(const char* fileName) {
  FileHandle f = FileOpenRead(fileName, false);
  if (!f) {
    LOGE("Cannot open texture file '%s'", fileName);
    return 0;
  }
  std::vector<uint8_t> bytes;
  bool readWhole = ModelFileRead(f, &bytes);
  FileClose(f);
  DdsFile dds;
  if (!readWhole || !dds.Parse(bytes.data(), bytes.size())) return 0;
  TextureFormat format = ModelTextureFormat(dds.m_format);
  int levels = dds.UploadLevelCount();
  GraphicsId texture =
      TextureCreateEmpty(levels < 2 ? TEXFILTER_LINEAR : TEXFILTER_LINEAR_LEVELS);
  for (int i = 0; i < levels; i++) {
    int w, h;
    size_t size;
    const uint8_t* level;
    dds.GetLevel(i, &w, &h, &size, &level);
    // The level lies in our own copy of the file, so the upload may reorder it in place.
    uint8_t* pixels = const_cast<uint8_t*>(level);
    if (dds.m_rgbaOrder) {
      // The upload exchanges bytes 0 and 2; give it B, G, R, A so R, G, B, A arrive.
      for (size_t p = 0; p + 3 < size; p += 4) std::swap(pixels[p], pixels[p + 2]);
    }
    TextureUpload(texture, format, m_sRGB != 0, i, w, h, size, pixels);
  }
  return texture;
}
