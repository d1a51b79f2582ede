// The instance records of the world drawing and the builders that fill them. Each builder
// writes at most `max` records into the caller's buffer (mapped GPU memory in the game, a
// plain array in tests), writes each record once and never reads it back, and returns the
// number written. The draw files map the models' instance areas and call these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/geo.h"
#include "engine/matrix44.h"
#include "engine/modeldb.h"
#include "sim/rails.h"

struct SolarSystem;
struct World;

// Instances each model's buffer holds (the model tables load them with these capacities).
constexpr int32_t VIS_CAP_STUMPS = 6144;
constexpr int32_t VIS_CAP_TREES = 2048;
constexpr int32_t VIS_CAP_ROCKS = 512;
constexpr int32_t VIS_CAP_MINERALS = 1024;
constexpr int32_t VIS_CAP_ITEMS = 90;
constexpr int32_t VIS_CAP_BUILDINGS = 1000;
constexpr int32_t VIS_CAP_BILLOWS = 2048;
constexpr int32_t VIS_CAP_TRACK = 3000;
constexpr int32_t VIS_CAP_TRAINS = 40;
constexpr int32_t VIS_CAP_ROCKETS = 2;
constexpr int32_t VIS_CAP_SIGNALS = 3000;

// A track piece or a train bent along up to three rail frames (7 vec4, 112 bytes): frames A,
// B and C, then (t, 0, 0, tile width). A track piece has A zero, B its entry, C its exit.
struct WarpedInstance {
  RailFrame a, b, c;
  float param[4];
};
static_assert(sizeof(WarpedInstance) == 112);

// The bounce of an animated item: entry k (0..255) of the shaping table.
float VisItemBounce(int32_t k);

// Trees of one type (0..4), tiles in order, each at its tile slot.
int32_t VisTreeInstances(const World& w, int32_t type, Matrix44* out, int32_t max);
// Items whose name contains stem, each at its tile slot after the tile's trees.
int32_t VisItemInstances(const World& w, const char* stem, Matrix44* out, int32_t max);
// Buildings whose name begins with stem.
int32_t VisBuildingInstances(const World& w, const char* stem, Matrix44* out, int32_t max);

// Instances a track selection needs (before clamping): looping pairs 3 each, tower pieces 2,
// two-way pairs 1, one-way pieces 1.
int32_t VisRailInstanceCount(const World& w, uint32_t mask, uint32_t value);
int32_t VisRailInstances(const World& w, uint32_t mask, uint32_t value, WarpedInstance* out,
                         int32_t max);
int32_t VisTrainInstances(const World& w, WarpedInstance* out, int32_t max);

// The lines a track model keeps where its pieces are drawn small: of those that run along the
// piece (straight along x), one band of lines for every c_trackFarCover across it, the first
// line of a band deciding its place, each band's lengths joined into runs of at most
// c_trackFarRun; lines across the piece go where they lie within c_trackFarCover of a band.
// `lines` are the model's 2 x count line vertices, numbered from firstVertex; writes the
// vertex numbers of the kept lines, two a line, and returns how many lines it kept.
constexpr float c_trackFarCover = 0.075f;  // tile widths across the piece
constexpr float c_trackFarRun = 0.5f;     // pieces along it
int32_t VisTrackFarLines(const GeoVertex* lines, int32_t count, uint32_t firstVertex,
                         std::vector<uint32_t>* vertices);
// Whether a track piece takes its model's far lines: what they leave out lies within
// c_trackFarCover tile widths of what they keep, which comes out under c_trackFarPixels
// where the piece is nearest the camera.
constexpr float c_trackFarPixels = 2.0f;
struct VisInstanceView;
bool VisTrackLinesFar(const VisInstanceView& view, const WarpedInstance& record);
// Signal lamps at the exits of the pieces that match and are not deleted.
int32_t VisSignalInstances(const World& w, uint32_t mask, uint32_t value, Matrix44* out,
                           int32_t max);

int32_t VisRocketInstances(const SolarSystem& ss, Matrix44* out, int32_t max);

// The shared instanced draw (vis_draw_models.cpp). Map: the model's instance area for count
// records (0 for a missing model or no records: nothing is mapped then), with the model's
// recorded counts set to 0 until Unmap stores the number written, how many of the first of
// them are outlined (-1: all) and how many of the last take the far mesh (none without one).
// Draw: the recorded count of the model's triangles (pass 0; the far mesh's for the last
// ones), or the outlined count of its lines (pass 1); nothing when it is not above 0.
struct ModelEntry;
struct Vis;
const ModelEntry* VisInstancedModel(const Vis& vis, int32_t model);
bool VisInstanceViewOn(const Vis& vis);
void* VisInstancesMap(Vis& vis, int32_t model, int32_t count, int32_t recordBytes);
void VisInstancesUnmap(Vis& vis, int32_t model, int32_t written, int32_t outlined = -1,
                       int32_t far = 0);
void VisInstancedDraw(Vis& vis, int32_t model, int32_t pass);
// Instances [from, from + n) of the model, `count` corners of it from corner `first`.
void VisInstancedDrawRange(Vis& vis, const ModelEntry& e, uint32_t mode, int32_t first,
                           int32_t count, int32_t from, int32_t n);
// One instance of the model from `record` drawn in the pass, its counts left at 0 after.
void VisInstancedDrawOne(Vis& vis, int32_t model, const void* record, int32_t recordBytes,
                         int32_t pass);

// Whether an instance can show in the world being drawn (Vis::m_instanceView): its model's
// box, placed by the record, reaches into the view and is not wholly behind the surface. A
// Matrix44 record is the model's transform; a WarpedInstance record is a track piece, bent
// from frame B to frame C (t 0, frame A unused).
bool VisInstanceShows(const Vis& vis, const ModelEntry& e, const Matrix44& record);
bool VisInstanceShows(const Vis& vis, const ModelEntry& e, const WarpedInstance& record);
// Whether an instance that shows gets its outlines: its model's mean line length, placed by
// the record, spans a pixel or more at the instance's distance. Below that the outlines are
// a smudge of lines shorter than a pixel over a model a few pixels across. Track pieces keep
// theirs.
bool VisInstanceOutlined(const Vis& vis, const ModelEntry& e, const Matrix44& record);
bool VisInstanceOutlined(const Vis& vis, const ModelEntry& e, const WarpedInstance& record);
// How the world drawing draws an instance, by what of it can show and how large it comes out
// on the screen (Vis::m_instanceView; everything that shows is outlined while its
// pixelsPerUnit is 0):
enum VisDetail : int32_t {
  VIS_DETAIL_HIDDEN,    // nothing: it cannot show, or it is too small to (c_instanceMinPixels)
  VIS_DETAIL_OUTLINED,  // the model with its outlines (VisInstanceOutlined)
  VIS_DETAIL_BARE,      // the model in its outlines' shade, without them
  VIS_DETAIL_FAR,       // its far mesh in its outlines' shade, without outlines
};
// An instance whose box's diagonal comes out shorter than this is left out: a speck well
// below a pixel. A lamp (VIS_CULL_LAMPS) is left out once its box's middle side, its breadth
// seen from wherever, comes out narrower: what shows of it is its light, not its shape.
constexpr float c_instanceMinPixels = 1.0f;
// An instance whose box's diagonal comes out this long or shorter is drawn as its far mesh,
// whatever the length of its lines: at that size its outlines, a pixel long or so, all but
// cover its faces, and the mesh's few faces in the outlines' shade show the same dark blot.
constexpr float c_farMeshPixels = 8.0f;
enum VisCull : int32_t;
VisDetail VisInstanceDetail(const Vis& vis, const ModelEntry& e, const Matrix44& record,
                            VisCull cull);
// A track piece is outlined while it shows.
VisDetail VisInstanceDetail(const Vis& vis, const ModelEntry& e, const WarpedInstance& record,
                            VisCull cull);

// Room for `bytes` of records that pass 0 fills before it keeps those that show; valid until
// the next call.
void* VisInstanceScratch(size_t bytes);

// Which kinds the world drawing may leave instances out of: those whose records bound them
// (VisInstanceShows), not the puffs that swell past their model or the trains bent over
// three frames; lamps also once they are thinner than a pixel.
enum VisCull : int32_t { VIS_CULL_NONE, VIS_CULL_HIDDEN, VIS_CULL_LAMPS };

// Pass 0 of an instanced kind: map room for count records (clamped to cap), let fill write
// them, unmap and keep the number written; then, in either pass, the draw. With a VisCull
// other than VIS_CULL_NONE and the instance view on, fill writes into scratch memory and
// only the records that show are mapped and kept, grouped by their VisDetail (outlined,
// bare, far), each group in its order, so that pass 1 draws the lines of the first ones only.
template <typename Record, typename Fill>
void VisInstancedPass(Vis& vis, int32_t model, int32_t pass, int32_t count, int32_t cap,
                      VisCull cull, Fill fill) {
  if (model < 0 || model >= c_modelDBCapacity || (pass != 0 && pass != 1)) return;
  if (pass == 0) {
    int32_t n = count < cap ? count : cap;
    const ModelEntry* e = VisInstancedModel(vis, model);
    if (cull != VIS_CULL_NONE && VisInstanceViewOn(vis) && e && n > 0) {
      auto* local = static_cast<Record*>(VisInstanceScratch(3 * size_t(n) * sizeof(Record)));
      Record* bare = local + n;     // those that show without their outlines
      Record* far = local + 2 * n;  // those drawn as the far mesh
      int32_t written = fill(local, n), outlined = 0, bareCount = 0, farCount = 0;
      for (int32_t i = 0; i < written; i++) {
        switch (VisInstanceDetail(vis, *e, local[i], cull)) {
          case VIS_DETAIL_OUTLINED: local[outlined++] = local[i]; break;
          case VIS_DETAIL_BARE: bare[bareCount++] = local[i]; break;
          case VIS_DETAIL_FAR: far[farCount++] = local[i]; break;
          case VIS_DETAIL_HIDDEN: break;
        }
      }
      int32_t kept = outlined + bareCount + farCount;
      auto* out = static_cast<Record*>(VisInstancesMap(vis, model, kept, int32_t(sizeof(Record))));
      if (!out) return;
      memcpy(static_cast<void*>(out), local, size_t(outlined) * sizeof(Record));
      memcpy(static_cast<void*>(out + outlined), bare, size_t(bareCount) * sizeof(Record));
      memcpy(static_cast<void*>(out + outlined + bareCount), far,
             size_t(farCount) * sizeof(Record));
      VisInstancesUnmap(vis, model, kept, outlined, farCount);
    } else {
      auto* out = static_cast<Record*>(VisInstancesMap(vis, model, n, int32_t(sizeof(Record))));
      if (!out) return;
      VisInstancesUnmap(vis, model, fill(out, n));
    }
  }
  VisInstancedDraw(vis, model, pass);
}
