// Vis: the visualisation. One object, made once the window and its OpenGL context exist and
// destroyed before they go. It owns the settings store, the model database, the Overlay, the
// news ticker, the camera, the shader programs and uniform buffers, the sound buffers and all
// the visual state of the running game (selections, clocks, matrices). It reads the
// simulation only through const views of the SolarSystem and its Worlds and reaches it only
// through the mailbox (Send).
//
// File map (a field is written only by the file that owns it: struct Vis below heads each
// block of fields with its owner):
//   vis.cpp              construction and destruction, the settings file, Reset,
//                        UpdateWindowSize
//   vis_assets.cpp       the asset lists as tables (shaders, programs, models, sounds), their
//                        loading at construction, and the globes' surfaces (LoadGlobeModel)
//   vis_frame.cpp        Update: the visualisation's half of a game frame; the selections
//   vis_events.cpp       the simulation's events ({verb, handler} table), Send, the mailbox
//   vis_cam.cpp          the camera (vis_cam.h)
//   vis_draw.cpp         the order of the drawing passes: Draw, DrawWorld, DrawLabels;
//                        SetWorldTransform
//   vis_draw_globe.cpp   the globe surfaces as drawn (GlobeDrawBuild: by cells, without
//                        what cannot show; DrawGlobeModel: the cells that may show)
//   vis_draw_stars.cpp   the star field (CreateStars, DrawStars), the cube cells it and the
//                        surfaces are stored by, and RandomGaussian on the Vis's own
//                        generator
//   vis_draw_models.cpp  instanced models: trees, rocks, deposits, items, buildings, puffs,
//                        single models with a matrix
//   vis_draw_track.cpp   track, trains and signals (warped instances)
//   vis_draw_rockets.cpp rockets and rocket trails
//   vis_draw_labels.cpp  world text, labels, status glyphs, text bubbles, tile labels, flow
//                        arcs
//   vis_draw_text.cpp    the text drawing seam (m_textLinks); screen text: news ticker,
//                        scores, help, tutorial text, credits
//   vis_input.cpp        HandleInput, SendAddRails
//   vis_pick.cpp         PickUnderCursor, DrawTileMarkers
//   vis_draw_warmup.cpp  the game's passes drawn once each over idle menu frames, so that
//                        the renderer has built their code before the first game frame
//   vis_sound.cpp        the sound front: effects, music, engines, the rocket, the listener
//   menu.h/.cpp          the main menu and the customise-planet screen (MenuUpdate, m_menu)
//   overlay.h/.cpp       the Overlay: its window stack, input, frame order and style
//   overlay_console.cpp  the Overlay's console and messages rings, fed by the log
//   overlay_windows.cpp  the Overlay's console, options and debug windows
//   overlay_panels.cpp   the Overlay's information panels (frame time, station, depot, tile)
//   overlay_train_panel.cpp  the train panel and its route editing
//   overlay_layout.h/.cpp    panel windows and rows of cells shared by the panels and chart
//   overlay_chart.cpp    the Overlay's economy chart
//   newsticker.h/.cpp    the news ticker
//   vis_uniforms.h       the uniform blocks the shaders share, with their binding points
#pragma once
#include <cstdint>
#include <vector>

#include "engine/keyval.h"
#include "engine/matrix44.h"
#include "engine/modeldb.h"
#include "vis/menu.h"
#include "vis/vis_cam.h"
#include "vis/vis_uniforms.h"

class Gui;
class Overlay;
struct InputState;
struct NewsTicker;
struct Packet;
struct SolarSystem;
struct Tutor;
struct World;

// The page the program shows. The main loop runs game frames on VIS_MENU_GAME and menu
// frames on the others.
enum VisMenuPage : int32_t {
  VIS_MENU_GAME = 0,
  VIS_MENU_MAIN = 1,
  VIS_MENU_CUSTOMISE = 2,
  VIS_MENU_CREDITS = 3,
};

// Shaders, in the order of the asset table (vis_assets.cpp): a file, or a file compiled as
// an outline (_LINE), with faces lit by their vertex stage (SURFACE_VS) or hazed (_HAZE).
enum VisShader : int32_t {
  VIS_SH_MODEL_PS,
  VIS_SH_LINE_PS,
  VIS_SH_EMISSIVE_PS,
  VIS_SH_STATIC_MODEL_VS,
  VIS_SH_STATIC_LINE_VS,
  VIS_SH_STATIC_INST_VS,
  VIS_SH_STATIC_INST_LINE_VS,
  VIS_SH_BILLOW_INST_VS,
  VIS_SH_WARPED_INST_VS,
  VIS_SH_WARPED_LINE_VS,
  VIS_SH_TEXT_VS,
  VIS_SH_TEXT_PS,
  VIS_SH_STARS_VS,
  VIS_SH_STARS_GS,
  VIS_SH_STARS_PS,
  VIS_SH_SURFACE_VS,
  VIS_SH_SURFACE_PS,
  VIS_SH_SURFACE_HAZE_PS,
  VIS_SHADER_COUNT
};

enum VisProgram : int32_t {
  VIS_PR_SURFACE,  // a surface's own drawing (VisGlobeDraw), its faces lit by their normals
  VIS_PR_STATIC_LINE,
  VIS_PR_INST_MODEL,
  VIS_PR_INST_LINE,
  VIS_PR_BILLOW,
  VIS_PR_INST_EMISSIVE,
  VIS_PR_TEXT,
  VIS_PR_STARS,
  VIS_PR_EMISSIVE_MODEL,
  VIS_PR_WARPED,
  VIS_PR_WARPED_LINE,
  VIS_PR_SURFACE_HAZE,   // the same in their outlines' colour (CBMeshPerFramePS::haze)
  VIS_PR_STATIC_MODEL,   // a surface drawn whole, as loaded: lit by its fragment stage
  VIS_PROGRAM_COUNT
};

// Uniform buffers; each carries one block of vis_uniforms.h.
enum VisCBuffer : int32_t {
  VIS_CB_FRAME_PS,  // CBMeshPerFramePS
  VIS_CB_FRAME_VS,  // CBMeshPerFrameVS
  VIS_CB_INST_VS,   // CBMeshPerInstVS
  VIS_CB_TEXT,      // CBTextPerInstVS
  VIS_CBUFFER_COUNT
};

// Model tables: lengths of the asset lists.
constexpr int VIS_TREE_MODELS = 5;  // by tree type: stump, pine, maple, apple, seedling
constexpr int VIS_ROCK_MODELS = 10;
constexpr int VIS_MINERAL_MODELS = 4;  // coal, iron, copper, grain
constexpr int VIS_ITEM_MODELS = 15;
constexpr int VIS_ANNOTATION_MODELS = 7;
constexpr int VIS_BUILDING_MODELS = 38;
constexpr int VIS_TRACK_MODELS = 8;
constexpr int VIS_TRAIN_MODELS = 1;
constexpr int VIS_ROCKET_MODELS = 1;
constexpr int VIS_SIGNAL_MODELS = 2;  // red, green
constexpr int VIS_CHARACTER_MODELS = 3;
constexpr int VIS_SOUND_COUNT = 12;

// Annotation models by their place in the list.
enum VisAnnotation : int32_t {
  VIS_ANN_SPHEREYEL,
  VIS_ANN_SPHERERED,
  VIS_ANN_DONOTENTER,
  VIS_ANN_WRONGWAY,
  VIS_ANN_ARROW,
  VIS_ANN_TARGET,
  VIS_ANN_POINTMARK,
};

// The asset lists (vis_assets.cpp): file names in the order loaded.
extern const char* const visTreeFiles[VIS_TREE_MODELS];
extern const char* const visRockFiles[VIS_ROCK_MODELS];
extern const char* const visMineralFiles[VIS_MINERAL_MODELS];
extern const char* const visItemFiles[VIS_ITEM_MODELS];
extern const char* const visAnnotationFiles[VIS_ANNOTATION_MODELS];
extern const char* const visBuildingFiles[VIS_BUILDING_MODELS];
extern const char* const visTrackFiles[VIS_TRACK_MODELS];
extern const char* const visTrainFiles[VIS_TRAIN_MODELS];
extern const char* const visRocketFiles[VIS_ROCKET_MODELS];
extern const char* const visSignalFiles[VIS_SIGNAL_MODELS];
extern const char* const visBillowFile;
extern const char* const visSoundNames[VIS_SOUND_COUNT];

// One program of the program table: its shaders in link order and the blocks it uses.
struct VisProgramDef {
  const char* name;
  int32_t shaderCount;
  VisShader shaders[3];
  int32_t blockCount;
  VisCBuffer blocks[3];
};
extern const VisProgramDef visPrograms[VIS_PROGRAM_COUNT];
// One shader of the shader table: its file and the defines it is compiled with.
struct VisShaderDef {
  const char* file;
  int32_t kind;  // ShaderType
  const char* defines;
};
extern const VisShaderDef visShaders[VIS_SHADER_COUNT];

constexpr int VIS_STAR_COUNT = 80000;
constexpr int VIS_CUBE_CELLS = 384;  // directions' cells, 8 x 8 on each face of a cube
constexpr float VIS_STAR_RADIUS = 100.0f;
constexpr int VIS_TRAJ_BUFFER_BYTES = 65536;
constexpr int VIS_MESSAGE_BYTES = 1024;  // longest event message read from the mailbox

// The UI scale index for a desktop: 2 for a height of 3440 or more, 1 for a width above
// 1920, else 0.
int32_t VisUIScale(int32_t desktopWidth, int32_t desktopHeight);
// A normally distributed number from the Vis's own random generator.
float RandomGaussian(float mean, float deviation);
// Whether a sphere (centre and radius in the space viewProj takes) reaches into the view.
bool VisSphereInView(const Matrix44& viewProj, Vec3 centre, float radius);
// Whether a sphere lies wholly hidden from eye behind the sphere of radius occluder about the
// origin (false for an eye inside it).
bool VisSphereOccluded(Vec3 eye, float occluder, Vec3 centre, float radius);
struct Vis;
// The camera in a world's own space and the radius of the sphere about its centre that hides
// what lies behind it from the camera (0 when the camera is inside it or there is no surface).
void VisWorldEye(const Vis& vis, const World& world, Vec3* eye, float* occluder);
// The cell of a direction (any length but zero) among VIS_CUBE_CELLS cells cut 8 x 8 on each
// face of a cube about the centre (the sky's stars and the globes' surfaces are stored cell by
// cell), and a cell's cone: its centre direction into *centre and the angle (radians) within
// which every direction of the cell lies.
int32_t VisCubeCell(Vec3 direction);
float VisCubeCellCone(int32_t cell, Vec3* centre);
// The cell of a direction among cells cut `side` x `side` on each face of the cube.
int32_t VisCubeCellOf(Vec3 direction, int32_t side);
// Adds `count` elements from `first` to the runs a multi-draw takes (firsts and counts,
// *runs of them): onto the last run where they continue it, else as a run of their own.
void VisRunAdd(int32_t first, int32_t count, int32_t* firsts, int32_t* counts, int32_t* runs);
// The surfaces' cells, finer than the sky's: a cell's tiles share one choice of drawing
// (hidden, outlined or not), which smaller cells bring closer to each tile's own.
constexpr int VIS_SURFACE_CELL_SIDE = 16;
constexpr int VIS_SURFACE_CELLS = 6 * VIS_SURFACE_CELL_SIDE * VIS_SURFACE_CELL_SIDE;

// What the Vis hands on to services bound from outside: the store's statistics,
// achievements and leaderboards (a null hook drops the request), and, when set, the sound
// requests instead of the sound front (a silent run, tests).
struct VisLinks {
  void* owner = nullptr;
  void (*intStat)(void* owner, const char* name, int32_t val, int32_t delta, bool sync) = nullptr;
  void (*achievement)(void* owner, const char* name, bool sync) = nullptr;
  void (*score)(void* owner, const char* board, int32_t score, bool sync) = nullptr;
  void (*soundPlay)(void* owner, const char* name, float gain, Vec3 position) = nullptr;
  void (*music)(void* owner, const char* nameOrNullToStop) = nullptr;
  // Opens the sound device, once, just before the world's sounds load (after the first menu
  // frame, or at a start chosen before it). Unset, the device is the caller's own affair.
  void (*soundOpen)(void* owner) = nullptr;
  // At the end of each drawing pass of a frame, the pass's name (a per-pass timing; the
  // passes of each world come once per world, the moon's named with "moon " ahead).
  void (*passDone)(void* owner, const char* pass) = nullptr;
};

// A "newsflash" event's text as the ticker shows it: the news glyph, two blanks, and the
// text with its underscores turned into blanks.
void VisNewsflashFormat(const char* message, char* out, int32_t size);

// How the text and arc drawing reaches GL: the game's links upload the text block
// ("CBTextPerInstVS") and draw; tests record instead. Colours are RGBA floats.
struct VisTextLinks {
  void* owner = nullptr;
  // TextDraw (engine/text.h) with the text block set to transform and colour.
  float (*text)(void* owner, const Matrix44& transform, const float colour[4], const char* text,
                const float pos[2], const float size[2], const char* hAlign, const char* vAlign,
                bool prepare, bool release) = nullptr;
  // A mesh made before (a news message), drawn with the text block set.
  void (*mesh)(void* owner, const Matrix44& transform, const float colour[4], uint64_t vlay,
               uint64_t vbuf, int32_t vertexCount) = nullptr;
  // A supply-arc ribbon: count vertices of three floats and an RGBA byte word, one strip.
  void (*ribbon)(void* owner, const void* vertices, int32_t count) = nullptr;
};
struct Vis;
VisTextLinks VisTextGameLinks(Vis* vis);

// The picking's pieces (vis_pick.cpp): the point that window point (x, y from the bottom) at
// that depth unprojects to through mvp; the tile of the globe whose centre lies nearest to a
// point in globe radii (the first wins a tie; -1 for an empty globe); and the edge of that
// tile whose neighbour lies nearest (-1 for no tile).
Vec3 VisUnproject(const Matrix44& mvp, int32_t mouseX, int32_t mouseY, float depth,
                  int32_t winWidth, int32_t winHeight);
struct Globe;
int32_t VisNearestTile(const Globe& globe, Vec3 point);
int32_t VisNearestEdge(const Globe& globe, int32_t tile, Vec3 point);

// What a rail drag from edge fromEdge of tile `from` to edge toEdge of tile `to` would lay:
// the piece (fr, md, to) and whether the world takes it. The drag's markers show this verdict
// and the drag's end acts on it, so a drag lays exactly what its preview showed.
enum VisDragVerdict : int32_t {
  VIS_DRAG_NONE,      // the edges share no middle tile (or name no tiles): no piece at all
  VIS_DRAG_OK,        // a new piece that can be laid
  VIS_DRAG_SHARP,     // its ends touch: the turn is too sharp
  VIS_DRAG_EXISTS,    // the piece is there already
  VIS_DRAG_STATION,   // its middle tile is a station's, which takes no track
  VIS_DRAG_NOENTRY,   // a one-way piece on its last tile comes towards it
  VIS_DRAG_WRONGWAY,  // a one-way piece on its first tile runs into it
};
struct VisDragPiece {
  int32_t fr = -1, md = -1, to = -1;
  VisDragVerdict verdict = VIS_DRAG_NONE;
};
VisDragPiece VisDragPieceOf(const World& world, int32_t from, int32_t fromEdge, int32_t to,
                            int32_t toEdge);

// The state every pass of a world's drawing shares (faces culled, depth tested and written,
// faces pushed back behind their outlines, what the globe hides clipped, sRGB bytes written by
// the fragment stage where the framebuffer encodes), and its end: no blending, no push, no
// clipping, the framebuffer's encoding back (vis_draw.cpp).
void VisWorldStateBegin(Vis& vis);
void VisWorldStateEnd(Vis& vis);

// The screen text drawn opaque (the news ticker, the scores, the help) between begin and end:
// the framebuffer's sRGB encoding off and the text's colours encoded once a draw, where the
// framebuffer would encode every sample of every glyph (vis_draw_text.cpp).
void VisScreenTextEncodedBegin(const Vis& vis);
void VisScreenTextEncodedEnd(const Vis& vis);

// Outlines blend by alpha, but an opaque line blended only copies its colour while the
// rasteriser still reads and mixes every sample it covers: a pass whose every line is opaque
// (the game's own models all are) draws its outlines unblended. `models` are ModelDB slots;
// -1 and empty slots draw no lines (vis_draw.cpp).
bool VisLinesOpaque(const Vis& vis, const int32_t* models, int32_t count);
bool VisPropLinesOpaque(const Vis& vis);   // trees, rocks, deposits, items and buildings
bool VisTrackLinesOpaque(const Vis& vis);  // the track models and the trains
void VisOutlinesBlend(bool opaque);        // blending on, unless the lines are all opaque

// The vertex layout of a surface's drawing over a buffer of GeoVertex (0 for none).
uint64_t VisSurfaceLayoutCreate(uint64_t vbuffer);

// The view a surface's cells were last sorted for (VisGlobeDraw::cellShown): the world's
// transform to clip space, the camera and the hiding sphere in its space, the pixels a unit
// spans at w 1 (0 keeps every outline) and the tiles' spacing.
struct VisSurfaceView {
  Matrix44 mvp;
  Vec3 eye;
  float occluder = 0, pixelsPerUnit = 0, spacing = 0;
};
// How a surface cell shows in a view: not at all, with its outlines (but for the upright
// ones too short to show, and the walls too low to show between the outlines of their top
// and foot: VisGlobeDraw::cellLinesEnd, cellTrianglesEnd), or without them.
enum VisCellShown : uint8_t { VIS_CELL_HIDDEN, VIS_CELL_OUTLINED, VIS_CELL_BARE };

// A globe surface as drawn: the surface model's vertices without the primitives that cannot
// show (see GlobeDrawBuild), in a buffer of the Vis's own; model -1 when there is none.
struct VisGlobeDraw {
  int32_t model = -1;  // the ModelDB surface it was made from
  // The vertices, their corners and, in nbuffer, a normal (3 floats) per vertex: the face
  // normal of the triangle whose corners it ends (its provoking vertex), 0 where it ends none.
  uint64_t vbuffer = 0, ibuffer = 0, nbuffer = 0, layout = 0;
  int32_t triangles = 0, lines = 0;
  // Triangles, then lines, stored cell by cell (VisCubeCellOf their middles, side
  // VIS_SURFACE_CELL_SIDE): cell c's triangles are [triFirst[c], triFirst[c + 1]), its lines
  // likewise; each cell's vertices lie within its bounding sphere. The index buffer holds
  // their corners (32-bit, 3 per triangle, 2 per line), the vertex buffer each distinct
  // vertex once.
  int32_t triFirst[VIS_SURFACE_CELLS + 1] = {};
  int32_t lineFirst[VIS_SURFACE_CELLS + 1] = {};
  // A cell's upright lines (along a direction from the centre: the corners of the steps
  // between tiles of two heights) come after its others, from lineUprightFirst[c] on, the
  // longest first; uprightLengths[l] is line l's length when upright (the world's units),
  // else 0. Likewise the triangles of the steps' walls, from triWallFirst[c], the highest
  // first, with wallHeights[t].
  int32_t lineUprightFirst[VIS_SURFACE_CELLS] = {};
  std::vector<float> uprightLengths;
  int32_t triWallFirst[VIS_SURFACE_CELLS] = {};
  std::vector<float> wallHeights;
  Vec3 cellCentre[VIS_SURFACE_CELLS] = {};
  float cellRadius[VIS_SURFACE_CELLS] = {};
  // Each cell's vertices seen from the globe's centre: within cellSpread[c] radians of the
  // unit direction cellAxis[c], none farther out than cellReach[c] (VisCellHidden).
  Vec3 cellAxis[VIS_SURFACE_CELLS] = {};
  float cellSpread[VIS_SURFACE_CELLS] = {};
  float cellReach[VIS_SURFACE_CELLS] = {};
  // Written as the surface is drawn: how each cell shows in the view cellsFor, and where the
  // lines and triangles of each outlined cell end (after the uprights and walls that show).
  uint8_t cellShown[VIS_SURFACE_CELLS] = {};
  int32_t cellLinesEnd[VIS_SURFACE_CELLS] = {};
  int32_t cellTrianglesEnd[VIS_SURFACE_CELLS] = {};
  VisSurfaceView cellsFor;
  bool cellsSorted = false;
};

// Whether every point within `spread` radians of the unit direction `axis` and no farther than
// `reach` from the centre lies hidden from `eye` behind the sphere of radius `occluder` about
// the centre: the segment from the eye to each passes through the sphere, as the vertex
// stage's clip distance has it, so a cell of such points draws no pixel. A point at radius r
// is seen over the sphere's horizon while its angle from the eye, at the centre, stays within
// acos(occluder / |eye|) + acos(occluder / r).
bool VisCellHidden(Vec3 eye, float occluder, Vec3 axis, float spread, float reach);

// A headless Vis makes no GL object, loads no asset and writes no settings: the frame's
// logic, the events and the camera run without a window (tests, tools). A Vis started for the
// menu makes what the menu draws with (its program, the settings, the window's state) and
// leaves what only a game needs (the world's programs, sounds, models, the star field, the
// trail buffer) to WorldAssetsLoad, which the first menu frame calls once it has been shown:
// the player looks at the menu while the rest loads. A full Vis loads everything as it is
// made.
enum VisStart : int32_t { VIS_START_FULL, VIS_START_HEADLESS, VIS_START_MENU };

// What the world drawing leaves out of its instanced draws: instances whose bounding sphere
// lies outside the view or wholly behind the world's surface (where the vertex stage's clip
// distance would drop every vertex anyway), and the outlines of instances so far off that
// their lines come out shorter than a pixel. Off outside Vis::DrawWorld, so a draw made on its
// own draws every instance with its outlines.
struct VisInstanceView {
  bool on = false;
  Matrix44 mvp;        // the world's space to clip space
  Vec3 eye;            // the camera in the world's space
  float occluder = 0;  // the hiding sphere's radius about the world's centre; 0 hides nothing
  // Screen pixels that a length in the world's space spans at clip w 1 (divide by a point's
  // clip w for its pixels there); 0 outlines every instance that shows.
  float pixelsPerUnit = 0;
};

// Whether a surface cell's tile outlines, `spacing` apart in the world's space, come out at
// least c_outlineMinPixels apart anywhere in the cell (the sphere centre, radius), seen from
// the view's eye at its nearest and most face-on. Closer than that (a far globe's tiles of a
// pixel, or its rim seen edge on) the dark lines all but cover tiles too small to tell
// apart, and the cell's faces are drawn in the lines' colour instead (CBMeshPerFramePS::haze).
// A view whose pixelsPerUnit is 0 shows every cell's outlines.
constexpr float c_outlineMinPixels = 2.0f;
bool VisCellOutlinesShow(const VisInstanceView& view, Vec3 centre, float radius, float spacing);
// The least length (the world's space) of something upright (along a direction from the
// centre) that comes out `pixels` long or more anywhere in the cell, seen at its nearest and
// most edge-on. 0 where everything shows (a view whose pixelsPerUnit is 0, a cell reaching
// the camera's plane). Shorter than c_outlineMinPixels, the upright corner of a step is a dot
// on the outlines of the tops beside it; lower than c_wallHiddenPixels, the wall of a step
// lies under the outlines of its top and its foot, a pixel wide each: both are left out of
// an outlined cell.
constexpr float c_wallHiddenPixels = 1.0f;
float VisCellUprightLeast(const VisInstanceView& view, Vec3 centre, float radius, float pixels);

// Which faces drawn next take their outlines' colour (CBMeshPerFramePS::haze): none, a far
// surface's (its lines' grey), or far models' (their own colour's outline shade).
enum VisHaze : int32_t { VIS_HAZE_NONE, VIS_HAZE_SURFACE, VIS_HAZE_MODELS };
struct Vis;
void VisWorldHazeSet(Vis& vis, VisHaze haze);

// Which of a surface's cells that show a draw takes: all, those that keep their outlines, or
// those that lose them (VisCellOutlinesShow).
enum VisCells : int32_t { VIS_CELLS_ALL, VIS_CELLS_OUTLINED, VIS_CELLS_BARE };

// A selection request's "nothing asked": -1 asks to clear the selection, a number from 0 on
// to select that one.
constexpr int32_t VIS_SHOW_NONE = -2;

// The Vis's fields in blocks, each headed by the one file that writes it; the others read.
// Another file that wants a field changed calls the owner's function named in the block or
// posts a request. The objects the Vis holds (Overlay, NewsTicker, Camera, ModelDB, KeyVal)
// change through their own members. scripts/fieldowners reads the heads and refuses an
// assignment to a field outside its owner file.
struct Vis {
  // vis.cpp: construction, the held objects, the settings file and the window's size.
  int32_t m_desktopWidth = 0, m_desktopHeight = 0;
  uint8_t m_headless = 0;
  uint8_t m_constructed = 0;
  uint8_t m_sRGB = 0;  // the sRGB option as it was at start and the framebuffer supports it
  Overlay* m_overlay = nullptr;        // owned
  Gui* m_gui = nullptr;  // the GUI that sees input before the game (the Overlay's); null none
  NewsTicker* m_newsTicker = nullptr;  // owned
  Camera m_camera;  // driven by vis_input.cpp, vis_pick.cpp, vis_frame.cpp and vis_events.cpp
  ModelDB m_modelDB;  // set up here, filled by vis_assets.cpp
  KeyVal m_settings;
  uint32_t m_optionsChangesSaved = 0;  // the Overlay's count of option changes last written
  int32_t m_winWidth = 0, m_winHeight = 0;  // points; 0 until known
  float m_pixelScale = 1.0f;                // drawable pixels per point
  VisTextLinks m_textLinks = VisTextGameLinks(this);  // tests record instead

  // app/main.cpp (or a test) binds these before the first frame.
  VisLinks m_links;

  // vis_assets.cpp: the GL objects of the programs and the trail buffer, the sound buffers,
  // the model tables and the globes' surfaces as loaded (LoadGlobeModel).
  uint64_t m_shaders[VIS_SHADER_COUNT] = {};  // GL ids, 0 none
  uint64_t m_programs[VIS_PROGRAM_COUNT] = {};
  uint64_t m_cbuffers[VIS_CBUFFER_COUNT] = {};
  uint64_t m_trajVBuffer = 0, m_trajVLayout = 0;
  uint8_t m_worldAssetsLoaded = 0;  // by WorldAssetsLoad, once
  int32_t m_soundFXArray[VIS_SOUND_COUNT] = {};  // audio buffers by sound name; 0 none
  // ModelDB ids; -1 not loaded. The lists below hold one -1 per model:
  static_assert(VIS_TREE_MODELS == 5 && VIS_ROCK_MODELS == 10 && VIS_MINERAL_MODELS == 4 &&
                VIS_ITEM_MODELS == 15 && VIS_ANNOTATION_MODELS == 7 &&
                VIS_BUILDING_MODELS == 38 && VIS_TRACK_MODELS == 8 && VIS_TRAIN_MODELS == 1 &&
                VIS_ROCKET_MODELS == 1 && VIS_CHARACTER_MODELS == 3 && VIS_SIGNAL_MODELS == 2);
  int32_t m_treeModels[VIS_TREE_MODELS] = {-1, -1, -1, -1, -1};
  int32_t m_rockModels[VIS_ROCK_MODELS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t m_mineralModels[VIS_MINERAL_MODELS] = {-1, -1, -1, -1};
  int32_t m_itemModels[VIS_ITEM_MODELS] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                           -1, -1, -1, -1, -1, -1, -1};
  int32_t m_annotationModels[VIS_ANNOTATION_MODELS] = {-1, -1, -1, -1, -1, -1, -1};
  int32_t m_buildingModels[VIS_BUILDING_MODELS] = {
      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t m_trackModels[VIS_TRACK_MODELS] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t m_trainModels[VIS_TRAIN_MODELS] = {-1};
  int32_t m_rocketModels[VIS_ROCKET_MODELS] = {-1};
  int32_t m_characterModels[VIS_CHARACTER_MODELS] = {-1, -1, -1};
  int32_t m_billowModel = -1;
  int32_t m_signalModels[VIS_SIGNAL_MODELS] = {-1, -1};
  int32_t m_globeModels[2] = {-1, -1};  // the planet's and moon's surfaces
  Matrix44* m_globeTileFrames[2] = {};  // per world, one frame per tile; owned
  int32_t m_globeTileCounts[2] = {};
  float m_globeInnerRadius[2] = {};  // no surface vertex lies nearer the centre; 0 none
  float m_globeOuterRadius[2] = {};  // no surface vertex lies farther from the centre; 0 none

  // vis_draw_stars.cpp: the star field.
  uint64_t m_starsVBuffer = 0, m_starsVLayout = 0;
  int32_t m_starsMatV = -1, m_starsMatP = -1, m_starsPointSize = -1;  // the stars' uniforms
  int32_t m_starsHidden = -1;
  int32_t m_starCellFirst[VIS_CUBE_CELLS + 1] = {};  // cell c's stars: [first[c], first[c + 1])

  // vis_draw_globe.cpp: the globe surfaces as drawn.
  VisGlobeDraw m_globeDraw[2];

  // vis_draw.cpp: the frame's matrices and what the drawing leaves for the next frame.
  Matrix44 m_view = Matrix44::MakeScale(Vec3{1, 1, 1});  // identity until the first frame
  Matrix44 m_proj = Matrix44::MakeScale(Vec3{1, 1, 1});
  Matrix44 m_mvp = Matrix44::MakeScale(Vec3{1, 1, 1});  // of the world set last
  VisInstanceView m_instanceView;  // set for the world being drawn
  // Draws every outline however small (the instance view's pixelsPerUnit 0): the picture the
  // far view's level of detail is compared with.
  bool m_detailFull = false;
  // Leaves the worlds' sRGB encoding to the framebuffer, sample by sample, as a reference for
  // the fragment stage's own (the pictures compare the two).
  bool m_encodeByFramebuffer = false;
  CBMeshPerFramePS m_worldPS = {};  // the fragment block of the world being drawn
  uint32_t m_drawCalls = 0;  // of the last frame, counted by the draw files (DrawCallCount)
  float m_mouseDepth = 1.0f;  // depth under the mouse, one frame old; 1.0 the sky

  // vis_draw_track.cpp: the fewer lines each track model keeps where its pieces are drawn a
  // few pixels wide (TrackFarLinesBuild): corners [first, first + count) of its corner
  // buffer, count 0 none; and of the pieces a model drew last, how many of the first keep
  // all their lines.
  int32_t m_trackFarFirst[VIS_TRACK_MODELS] = {};
  int32_t m_trackFarCorners[VIS_TRACK_MODELS] = {};
  int32_t m_trackFullCounts[VIS_TRACK_MODELS] = {};

  // vis_draw_models.cpp
  int32_t m_instanceCounts[c_modelDBCapacity] = {};  // instances each model's buffer holds
  int32_t m_outlineCounts[c_modelDBCapacity] = {};   // the first of those whose outlines are drawn
  int32_t m_farCounts[c_modelDBCapacity] = {};       // the last of those drawn as the far mesh

  // vis_pick.cpp: what lies under the mouse this frame; -1 nothing.
  Vec3 m_pickedPoint = {0, 0, 0};  // in picked-globe radii, relative to its centre
  int32_t m_pickedGlobe = -1, m_pickedTile = -1, m_pickedEdge = -1, m_pickedTrain = -1;

  // vis_input.cpp: the player's input as it stands; Quit and HelpShow for the others.
  int32_t m_mouseX = 0, m_mouseY = 0;  // points, y from the bottom
  uint8_t m_shiftDown = 0, m_accelerated = 0, m_slowmotion = 0;
  uint8_t m_quit = 0;
  uint8_t m_showHelp = 0;
  uint8_t m_follow = 0;  // the camera follows the selected train
  // A Shift drag: it began at edge m_dragEdge of tile m_dragTile; -1 no drag.
  int32_t m_dragTile = -1, m_dragEdge = -1;

  // Requests, applied and cleared once a frame by ApplySelections (vis_frame.cpp): a click's
  // globe and tile (vis_input.cpp), and the train, station and depot to show (VIS_SHOW_NONE,
  // -1 to clear) posted by input, the simulation's events and the Overlay.
  int32_t m_clickedGlobe = -1, m_clickedTile = -1;
  int32_t m_showTrain = VIS_SHOW_NONE, m_showStation = VIS_SHOW_NONE;
  int32_t m_showDepot = VIS_SHOW_NONE;

  // vis_frame.cpp: the selections (ApplySelections, SelectionsReset) and the clocks.
  int32_t m_shownGlobe = 0;
  int32_t m_selectedTile = -1, m_selectedTrain = -1, m_selectedStation = -1;
  int32_t m_selectedDepot = -1;
  double m_clock = 0.0;  // game seconds
  float m_hourOfDay = 6.0f;
  Vec3 m_lightDir = {0, 0, 1};

  // vis_sound.cpp
  float m_musicVolume = 0.0f;
  float m_warp = 1.0f;

  // vis_events.cpp
  Packet* m_sendPacket = nullptr;  // owned: outgoing messages to the simulation

  // vis_draw_warmup.cpp: the next pass WarmUpStep draws (all done past the last).
  int32_t m_warmPass = 0;

  // menu.cpp: the page (MenuSetPage for the others) and the menu's own state.
  VisMenuPage m_menuMode = VIS_MENU_MAIN;
  VisMenuState m_menu;

  Vis(int32_t desktopWidth, int32_t desktopHeight, VisStart start = VIS_START_FULL);
  ~Vis();
  Vis(const Vis&) = delete;
  Vis& operator=(const Vis&) = delete;

  // vis.cpp
  // Everything of the last game forgotten: the selections, the drag, the camera, the
  // Overlay's windows and the ticker.
  void Reset();
  void UpdateWindowSize();
  void SettingsRead();
  void SettingsWrite();
  // Writes the settings file once the windows that changed options have closed.
  void SettingsKeep();

  // vis_assets.cpp
  // The world's programs, the sounds, the models, the star field and the trail buffer, once;
  // nothing headless. A game start calls it before it loads a world, whatever the menu did.
  void WorldAssetsLoad();
  // The menu's programs and the uniform buffers (menu), or every other program.
  void ProgramsCreate(bool menu);
  void ProgramsDelete();
  void TrailBufferCreate();
  void TrailBufferDelete();
  void ModelsLoad();
  void SoundsLoad();
  // 1, or -1 when the model cannot be loaded or does not fit the world's globe; then the
  // caller must not hand m_globeTileFrames[globe] to the Globe.
  int32_t LoadGlobeModel(int32_t globe, const char* file, const World* world);
  // As LoadGlobeModel, from the surface just built in memory (3T + 2L vertices, as the file
  // `file` holds them): the same slot, frames and drawing, without reading the file back.
  int32_t LoadGlobeSurface(int32_t globe, const char* file, const World* world,
                           const GeoVertex* vertices, int32_t triangles, int32_t lines);
  // The rest of both: the model now in `model`'s slot (or -1) becomes globe's surface.
  int32_t GlobeModelTake(int32_t globe, const char* file, const World* world, int32_t model);
  void GlobeModelsDelete();  // both globes' tile frames and drawn surfaces

  // vis_frame.cpp
  bool Update(float dt, int32_t steps, float stepSeconds, const SolarSystem* ss,
              const Tutor* tutor);
  // The requests of this frame's input, of last frame's events and of the Overlay, applied
  // and cleared.
  void ApplySelections(const SolarSystem* ss);
  void SelectionsReset();  // the planet shown, nothing selected
  void UpdateDayNight(float ds);

  // vis_events.cpp
  bool HandleSimEvent(const char* message, const SolarSystem* ss);
  void Send(const char* message);
  void ReceiveSimEvents(const SolarSystem* ss);  // at most one packet per frame
  void PostSendPacket();
  void SendPacketCreate();
  void SendPacketDelete();

  // vis_draw.cpp
  void Draw(const SolarSystem* ss, const Tutor* tutor);
  void DrawWorld(const World* world, int32_t globeModel);
  // The stars over the cleared frame, with the blending they need. `drawn` (two worlds, null
  // for none) names the worlds this frame draws: no star is rasterised where the surface of
  // one of them will cover it.
  void DrawSky(const World* const* drawn = nullptr);
  void DrawLabels(const World* world);
  void GetCameraMatrix(Matrix44& out) const;
  void SetWorldTransform(const World* world);  // m_mvp and the frame block for the world
  void GuiDraw();  // the Overlay's windows over the whole frame
  void ProgramSelect(VisProgram program);  // makes the program current
  void DrawCallCount(uint32_t calls);

  // vis_draw_globe.cpp
  // A surface's faces (pass 0) or outlines (pass 1), in the cells that show and of those the
  // ones `cells` asks for, with the program selected (VIS_PR_SURFACE or _HAZE for faces). A
  // surface without its own drawing is drawn whole, its faces with VIS_PR_STATIC_MODEL.
  void DrawGlobeModel(const World* world, int32_t model, int32_t pass,
                      VisCells cells = VIS_CELLS_ALL);
  void GlobeDrawBuild(int32_t globe, int32_t model);
  void GlobeDrawDelete(int32_t globe);

  // vis_draw_stars.cpp
  void CreateStars(float radius);
  void DeleteStars();
  void DrawStars(const World* const* drawn = nullptr);

  // vis_draw_models.cpp. Every draw returns at once for a model below 0 or an empty slot.
  void DrawTrees(const World* world, int32_t type, int32_t model, int32_t pass);
  void DrawRocks(const World* world, int32_t type, int32_t model, int32_t pass);
  void DrawMinerals(const World* world, int32_t kind, int32_t model, int32_t pass);
  void DrawItems(const World* world, int32_t model, const char* file, int32_t pass);
  void DrawBuildings(const World* world, int32_t model, const char* file, int32_t pass);
  void DrawBillows(const World* world, int32_t model, int32_t pass);
  void DrawAnnotation(const Matrix44& transform, bool red);
  void DrawAnnotationScaled(Vec3 position, float scale, int32_t index);

  // vis_draw_track.cpp
  void TrackFarLinesBuild();  // as the track models load, while their vertices are in memory
  void DrawRails(const World* world, int32_t model, uint32_t mask, uint32_t value, int32_t pass);
  void DrawTrains(const World* world, int32_t model, int32_t pass);
  void DrawSignals(const World* world, int32_t model, uint32_t mask, uint32_t value);

  // vis_draw_rockets.cpp
  void DrawRockets(const SolarSystem* ss, int32_t model, int32_t pass);
  void DrawRocketTrails(const SolarSystem* ss);

  // vis_draw_labels.cpp
  void DrawWorldText(const World* world, const Matrix44& transform, Vec3 position,
                     const char* text, Vec3 colour, float widthFactor, float heightFactor);
  const char* GetStationGlyphs(const World* world, int32_t station);  // null for none
  void DrawStationIcons(const World* world, const Matrix44& transform);
  void DrawTextBubbles(const World* world, const Matrix44& transform);
  void DrawTileLabels(const World* world, const Matrix44& transform);
  void DrawFlowArcs(const World* world, int32_t station, int32_t product);
  // The arcs of the selected station's product on the panel line `line` (the Overlay's
  // hovered line): the panel lists the accepted products, then the produced one, in the
  // order of Stations::GetProducts; a line past them names no product and draws nothing.
  void DrawPanelFlowArcs(const World* world, int32_t line);
  void DrawRibbon(Vec3 p0, Vec3 t0, Vec3 p1, Vec3 t1, float width, uint32_t colour);
  float LabelScale() const;  // world text's size factor for the camera's distance
  // vis_draw_text.cpp
  float TextOut(const Matrix44& transform, const float colour[4], const char* text, float x,
                float y, float sx, float sy, const char* hAlign, const char* vAlign,
                bool prepare, bool release);
  void DrawNewsTicker(NewsTicker* ticker);
  void DrawScores(const SolarSystem* ss);
  void DrawHelp();
  void DrawTutorText(const World* planet, const Tutor* tutor);
  void DrawCredits();
  // The tutorial's step, -1 when there is no tutor.
  int32_t TutorStep(const Tutor* tutor) const;

  // vis_draw_warmup.cpp
  // The next of the game's passes drawn into a pixel of the frame, once the world's assets
  // are loaded and while the window has a size; nothing once every pass has been drawn. For an idle menu frame, before the
  // menu clears: it leaves the state as the menu's drawing leaves it. True when it drew.
  bool WarmUpStep();

  // vis_input.cpp
  void HandleInput(const SolarSystem* ss);
  // One key, button or text event: the keys that act before the GUI, the GUI, then the rest.
  // moved: the mouse moved more than a point since the last button press.
  void InputEvent(const SolarSystem* ss, uint32_t code, uint32_t modifiers, const char* text,
                  bool down, bool moved);
  void InputClampCamera();  // the target distance and the tilt limit into their ranges
  void InputFocusLost();    // lets go of every button the GUI and the camera hold
  void InputReset();        // no drag, no following
  void Quit();              // the program ends after this frame
  void HelpShow(bool show);
  void SendAddRails(const World* world);

  // vis_pick.cpp
  // Also the mouse's camera control: true when the mouse turned the camera (a globe drag or
  // an orbit), which ends following a train.
  bool PickUnderCursor(const SolarSystem* ss, const InputState& state);
  void DrawTileMarkers(const World* world);

  // vis_sound.cpp
  int32_t SoundLoad(const char* name);  // audio buffer, 0 when missing or unreadable
  void SoundPlay(const char* name, float gain, Vec3 position);  // zero: at the listener
  void MusicPlay(const char* name);
  void MusicStop();
  void SoundStopAll();  // every channel and engine
  void MusicUpdateVolume();
  void SoundSetWarp(float warp);
  void SoundRocket(Vec3 position, Vec3 velocity, float gain);
  void SoundSetListener(Vec3 position, Vec3 forward, Vec3 up);
  void SoundEngines(const SolarSystem* ss);  // trains' engines and the rocket, once per game frame

  // menu.cpp
  void MenuSetPage(VisMenuPage page);
  // Null when the program is to quit, "" when nothing was chosen, else the chosen item.
  // A frame whose picture is the one already on the screen, with no row pulsing, is not drawn
  // (menu.h says when the menu draws); MenuPresented tells whether the last one presented a
  // frame.
  const char* MenuUpdate(float dt, VisMenuShell shell);
  bool MenuPresented() const;
  void MenuNoteEvents(float dt);                   // wakes the menu on any event
  void MenuItemsEnable();                          // the main page's enabled bytes
  MenuPicture MenuPictureNow();
  bool MenuFrameWanted(MenuPicture& picture);      // whether this frame is drawn, and what
  void MenuPresent(const MenuPicture& picture);    // after the frame is on its way
  // The band of drawable pixels (x, y from the bottom, w, h) that alone changes when the
  // picture is drawn again: the pulsing row's, when the screen shows this picture already.
  // False when the whole picture is to be drawn.
  bool MenuPulseBand(const MenuPicture& picture, int32_t band[4]) const;
  // One input event of a menu frame; true when it chose a main-menu item (choice set), which
  // ends the frame before anything is drawn.
  bool MenuHandleEvent(uint32_t code, uint32_t modifiers, bool down, const char*& choice);
  // Clear, the square viewport, the page; with a band, only the pixels inside it change.
  void MenuDraw(float dt, const int32_t* band);
  void DrawMainMenu(float dt);
  void DrawCustomizeMenu(float dt);
  const char* ActivateMainMenuItem();     // the hovered row's item; "" for none
  void StepCustomizeOption(int32_t delta);  // the hovered customise row
  int32_t GetCustomizeValue(const char* name) const;  // value index; -1 for an unknown name
  void RandomizeCustomizeOptions();  // once at start-up, from the clock
  void RandomizeCustomizeOptionsSeeded(unsigned seed);
};
