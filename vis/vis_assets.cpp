// What the Vis loads at construction, as tables: the shader files, the programs linked from
// them with their uniform blocks, the model lists and the sounds; the rocket trails' buffer;
// and the globes' surfaces each game start loads. Everything of the tables is made once; a
// missing file logs and leaves its id at 0 (GL objects) or -1 (models, sounds), and the
// drawing then skips it.
#include <cstdio>

#include "engine/audio.h"
#include "engine/geo.h"
#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/shadersource.h"
#include "planet/tileframes.h"
#include "sim/wld.h"
#include "vis/overlay.h"
#include "vis/vis.h"
#include "vis/vis_surface.h"
#include "vis/vis_instances.h"
#include "vis/vis_uniforms.h"

static_assert(VIS_BIND_LIMIT == c_cbufferSlotLimit, "the blocks' binding points must stay tracked");

constexpr const char* c_outline = "#define OUTLINE\n";
constexpr const char* c_faceNormal = "#define FACE_NORMAL\n";
constexpr const char* c_haze = "#define HAZE\n";

const VisShaderDef visShaders[VIS_SHADER_COUNT] = {
    {"data/shaders/common_model_ps.glsl", SHADER_FRAGMENT, nullptr},
    {"data/shaders/common_line_ps.glsl", SHADER_FRAGMENT, nullptr},
    {"data/shaders/emissive_model_ps.glsl", SHADER_FRAGMENT, nullptr},
    {"data/shaders/static_model_vs.glsl", SHADER_VERTEX, nullptr},
    {"data/shaders/static_model_vs.glsl", SHADER_VERTEX, c_outline},
    {"data/shaders/static_inst_vs.glsl", SHADER_VERTEX, nullptr},
    {"data/shaders/static_inst_vs.glsl", SHADER_VERTEX, c_outline},
    {"data/shaders/billow_inst_vs.glsl", SHADER_VERTEX, nullptr},
    {"data/shaders/warped_inst_vs.glsl", SHADER_VERTEX, nullptr},
    {"data/shaders/warped_inst_vs.glsl", SHADER_VERTEX, c_outline},
    {"data/shaders/text_vs.glsl", SHADER_VERTEX, nullptr},
    {"data/shaders/text_ps.glsl", SHADER_FRAGMENT, nullptr},
    {"data/shaders/stars_vs.glsl", SHADER_VERTEX, nullptr},
    {"data/shaders/stars_gs.glsl", SHADER_GEOMETRY, nullptr},
    {"data/shaders/stars_ps.glsl", SHADER_FRAGMENT, nullptr},
    {"data/shaders/static_model_vs.glsl", SHADER_VERTEX, c_faceNormal},
    {"data/shaders/surface_ps.glsl", SHADER_FRAGMENT, nullptr},
    {"data/shaders/surface_ps.glsl", SHADER_FRAGMENT, c_haze},
};

// Flat faces take their normals from screen-space derivatives in the fragment stage: no
// geometry stage, which software GL runs slowly and on the submitting thread. The globes'
// surfaces, whose drawing carries each face's normal on its provoking vertex, are lit once a
// face by their vertex stage instead: the fragment stage is the largest part of their pass.
const VisProgramDef visPrograms[VIS_PROGRAM_COUNT] = {
    {"surface", 2, {VIS_SH_SURFACE_VS, VIS_SH_SURFACE_PS}, 3,
     {VIS_CB_FRAME_PS, VIS_CB_FRAME_VS, VIS_CB_INST_VS}},
    {"static line", 2, {VIS_SH_STATIC_LINE_VS, VIS_SH_LINE_PS}, 3,
     {VIS_CB_FRAME_PS, VIS_CB_FRAME_VS, VIS_CB_INST_VS}},
    {"instanced model", 2, {VIS_SH_STATIC_INST_VS, VIS_SH_MODEL_PS}, 2,
     {VIS_CB_FRAME_PS, VIS_CB_FRAME_VS}},
    {"instanced line", 2, {VIS_SH_STATIC_INST_LINE_VS, VIS_SH_LINE_PS}, 2,
     {VIS_CB_FRAME_PS, VIS_CB_FRAME_VS}},
    {"billow", 2, {VIS_SH_BILLOW_INST_VS, VIS_SH_MODEL_PS}, 2, {VIS_CB_FRAME_PS, VIS_CB_FRAME_VS}},
    {"instanced emissive", 2, {VIS_SH_STATIC_INST_VS, VIS_SH_EMISSIVE_PS}, 2,
     {VIS_CB_FRAME_PS, VIS_CB_FRAME_VS}},
    {"text", 2, {VIS_SH_TEXT_VS, VIS_SH_TEXT_PS}, 1, {VIS_CB_TEXT}},
    {"stars", 3, {VIS_SH_STARS_VS, VIS_SH_STARS_GS, VIS_SH_STARS_PS}, 0, {}},
    {"emissive model", 2, {VIS_SH_STATIC_MODEL_VS, VIS_SH_EMISSIVE_PS}, 3,
     {VIS_CB_FRAME_PS, VIS_CB_FRAME_VS, VIS_CB_INST_VS}},
    {"warped", 2, {VIS_SH_WARPED_INST_VS, VIS_SH_MODEL_PS}, 2, {VIS_CB_FRAME_PS, VIS_CB_FRAME_VS}},
    {"warped line", 2, {VIS_SH_WARPED_LINE_VS, VIS_SH_LINE_PS}, 2,
     {VIS_CB_FRAME_PS, VIS_CB_FRAME_VS}},
    {"hazed surface", 2, {VIS_SH_SURFACE_VS, VIS_SH_SURFACE_HAZE_PS}, 3,
     {VIS_CB_FRAME_PS, VIS_CB_FRAME_VS, VIS_CB_INST_VS}},
    {"static model", 2, {VIS_SH_STATIC_MODEL_VS, VIS_SH_MODEL_PS}, 3,
     {VIS_CB_FRAME_PS, VIS_CB_FRAME_VS, VIS_CB_INST_VS}},
};

const char* const visTreeFiles[VIS_TREE_MODELS] = {
    "data/props/stmp.geo", "data/props/pine.geo", "data/props/mapl.geo", "data/props/appl.geo",
    "data/props/seedling.geo"};
const char* const visRockFiles[VIS_ROCK_MODELS] = {
    "data/props/rock0.geo", "data/props/rock1.geo", "data/props/rock2.geo",
    "data/props/rock3.geo", "data/props/rock4.geo", "data/props/rock5.geo",
    "data/props/rock6.geo", "data/props/rock7.geo", "data/props/rock8.geo",
    "data/props/rock9.geo"};
const char* const visMineralFiles[VIS_MINERAL_MODELS] = {
    "data/props/coalfield.geo", "data/props/ironfield.geo", "data/props/copperfield.geo",
    "data/props/grainfield.geo"};
const char* const visItemFiles[VIS_ITEM_MODELS] = {
    "data/props/stone.geo",     "data/props/timber.geo",    "data/props/lumber.geo",
    "data/props/water.geo",     "data/props/provisions.geo", "data/props/poop.geo",
    "data/props/redgem.geo",    "data/props/bluegem.geo",   "data/props/greengem.geo",
    "data/props/cyangem.geo",   "data/props/purplegem.geo", "data/props/pinkgem.geo",
    "data/props/yellowgem.geo", "data/props/orangegem.geo", "data/props/chest.geo"};
const char* const visAnnotationFiles[VIS_ANNOTATION_MODELS] = {
    "data/annotations/sphereyel.geo", "data/annotations/spherered.geo",
    "data/annotations/donotenter.geo", "data/annotations/wrongway.geo",
    "data/annotations/arrow.geo",     "data/annotations/target.geo",
    "data/annotations/pointmark.geo"};
const char* const visBuildingFiles[VIS_BUILDING_MODELS] = {
    "data/buildings/depot.geo",           "data/buildings/traindepot.geo",
    "data/buildings/streetstraight.geo",  "data/buildings/streetright.geo",
    "data/buildings/streetleft.geo",      "data/buildings/plaza.geo",
    "data/buildings/plconstruction.geo",  "data/buildings/ssconstruction.geo",
    "data/buildings/slconstruction.geo",  "data/buildings/srconstruction.geo",
    "data/buildings/faconstruction.geo",  "data/buildings/singledeck.geo",
    "data/buildings/doubledeck.geo",      "data/buildings/trippledeck.geo",
    "data/buildings/storage.geo",         "data/buildings/stargate.geo",
    "data/buildings/foundationsingle.geo", "data/buildings/foundationdouble.geo",
    "data/buildings/foundationtriple.geo", "data/buildings/foundationunit.geo",
    "data/buildings/trainstation.geo",    "data/buildings/trainstop.geo",
    "data/buildings/factory.geo",         "data/buildings/smelter.geo",
    "data/buildings/sawmill.geo",         "data/buildings/grainsilos.geo",
    "data/buildings/stacker.geo",         "data/buildings/warehouse.geo",
    "data/buildings/bakery.geo",          "data/buildings/city00.geo",
    "data/buildings/city01.geo",          "data/buildings/city02.geo",
    "data/buildings/city03.geo",          "data/buildings/tunnel.geo",
    "data/buildings/launchtower.geo",     "data/buildings/moonlab.geo",
    "data/buildings/university.geo",      "data/buildings/barrierclosed.geo"};
const char* const visTrackFiles[VIS_TRACK_MODELS] = {
    "data/rails/trackfenced.geo",    "data/rails/trackopen.geo",
    "data/rails/trackbridge.geo",    "data/rails/trackuni.geo",
    "data/rails/trackfenceduni.geo", "data/rails/trackbridgeuni.geo",
    "data/rails/tracklooping.geo",   "data/rails/tracktower.geo"};
const char* const visTrainFiles[VIS_TRAIN_MODELS] = {"data/rails/ziptrain.geo"};
const char* const visRocketFiles[VIS_ROCKET_MODELS] = {"data/props/rocketship.geo"};
const char* const visSignalFiles[VIS_SIGNAL_MODELS] = {"data/rails/signalred.geo",
                                                       "data/rails/signalgrn.geo"};
const char* const visBillowFile = "data/props/icosahedron.geo";
static const char* const visCharacterFiles[VIS_CHARACTER_MODELS] = {
    "data/props/ork.md2", "data/props/druid.md2", "data/props/dragon.md2"};

const char* const visSoundNames[VIS_SOUND_COUNT] = {
    "townthemeraw", "diesel", "rocket", "destroy", "globeswitch", "newtrack",
    "brake0",       "brake1", "routeset", "tick", "ting", "confirm"};

void Vis::WorldAssetsLoad() {
  if (m_headless || m_worldAssetsLoaded) return;
  m_worldAssetsLoaded = 1;
  if (m_links.soundOpen) {
    m_links.soundOpen(m_links.owner);
    AudioSetListenerGain(m_overlay->m_masterVolume);  // the construction's setting found none
  }
  ProgramsCreate(false);
  SoundsLoad();
  ModelsLoad();
  CreateStars(VIS_STAR_RADIUS);
  TrailBufferCreate();
}

// The menu draws with the text program alone; the others wait for the world's assets.
static bool VisProgramForMenu(int p) { return p == VIS_PR_TEXT; }

void Vis::ProgramsCreate(bool menu) {
  // The shaders that this set's programs use and that are not loaded yet. A shader that both
  // sets use and that failed is tried (and reported) again with the second.
  bool wanted[VIS_SHADER_COUNT] = {};
  for (int p = 0; p < VIS_PROGRAM_COUNT; p++) {
    if (VisProgramForMenu(p) != menu) continue;
    for (int s = 0; s < visPrograms[p].shaderCount; s++) wanted[visPrograms[p].shaders[s]] = true;
  }
  for (int i = 0; i < VIS_SHADER_COUNT; i++) {
    if (!wanted[i] || m_shaders[i]) continue;
    m_shaders[i] = ShaderLoad(ShaderType(visShaders[i].kind), visShaders[i].file,
                              visShaders[i].defines);
  }
  for (int p = 0; p < VIS_PROGRAM_COUNT; p++) {
    if (VisProgramForMenu(p) != menu) continue;
    const VisProgramDef& def = visPrograms[p];
    GraphicsId shaders[3] = {};
    bool complete = true;
    for (int s = 0; s < def.shaderCount; s++) {
      shaders[s] = m_shaders[def.shaders[s]];
      complete = complete && shaders[s];
    }
    m_programs[p] = complete ? ProgramLink(def.shaderCount, shaders) : 0;
    if (!m_programs[p]) {
      LOGE("Failed to link the %s program", def.name);
      continue;
    }
    for (int b = 0; b < def.blockCount; b++) {
      const VisBlockDef& block = visBlocks[def.blocks[b]];
      ProgramBindBlock(m_programs[p], block.name, unsigned(block.binding));
    }
  }
  if (!menu) return;
  // Zeros until first written: no world's encoding (`encode` 0) for what draws before one.
  std::vector<uint8_t> zeros;
  for (int b = 0; b < VIS_CBUFFER_COUNT; b++) {
    zeros.assign(size_t(visBlocks[b].bytes), 0);
    m_cbuffers[b] = CBufferCreate(visBlocks[b].bytes, zeros.data(), true);
  }
}

void Vis::ProgramsDelete() {
  for (uint64_t& p : m_programs) {
    ProgramDelete(p);
    p = 0;
  }
  for (uint64_t& s : m_shaders) {
    ShaderDelete(s);
    s = 0;
  }
  for (uint64_t& b : m_cbuffers) {
    CBufferDelete(b);
    b = 0;
  }
}

void Vis::TrailBufferCreate() {
  // Rewritten every frame a trail shows: a static buffer would make the driver warn each time.
  m_trajVBuffer = VBufferCreate(VIS_TRAJ_BUFFER_BYTES, nullptr, true);
  static const VLayoutAttrib trajAttribs[2] = {VLAYOUT_FLOAT3, VLAYOUT_UBYTE4};
  m_trajVLayout = m_trajVBuffer ? VLayoutCreate(m_trajVBuffer, 16, 2, trajAttribs, 0, 0, 0) : 0;
  ASSERT(m_trajVBuffer > 0);
  ASSERT(m_trajVLayout > 0);
  VBufferLabel(m_trajVBuffer, "traject");
  VLayoutLabel(m_trajVLayout, "traject");
}

void Vis::TrailBufferDelete() {
  VLayoutDelete(m_trajVLayout);
  VBufferDelete(m_trajVBuffer);
  m_trajVLayout = m_trajVBuffer = 0;
}

// One list of instanced models: every entry gets its slot or -1. A missing model is reported
// once here; the drawing skips it from then on.
static void VisModelListLoad(ModelDB& db, const char* const* files, int count, int32_t* ids,
                             int instances, int floatsPerInstance, const char* tableName) {
  for (int i = 0; i < count; i++) {
    ids[i] = db.Load(files[i], true, instances, floatsPerInstance);
    if (ids[i] < 0) LogAssertFailedDetail(tableName, LOG_FILE_NAME, __LINE__, "'%s'", files[i]);
  }
}

void Vis::ModelsLoad() {
  for (int i = 0; i < VIS_CHARACTER_MODELS; i++) {
    m_characterModels[i] = m_modelDB.Load(visCharacterFiles[i], false, 0, 16);
    LOGI("Loaded animated character '%s':", visCharacterFiles[i]);
  }
  // Stumps outnumber the standing trees: every felled tree leaves one.
  ModelDB& db = m_modelDB;
  VisModelListLoad(db, visTreeFiles, 1, m_treeModels, VIS_CAP_STUMPS, 16, "m_treeModels[i]");
  VisModelListLoad(db, visTreeFiles + 1, VIS_TREE_MODELS - 1, m_treeModels + 1, VIS_CAP_TREES,
                   16, "m_treeModels[i]");
  VisModelListLoad(db, visRockFiles, VIS_ROCK_MODELS, m_rockModels, VIS_CAP_ROCKS, 16,
                   "m_rockModels[i]");
  VisModelListLoad(db, visMineralFiles, VIS_MINERAL_MODELS, m_mineralModels, VIS_CAP_MINERALS,
                   16, "m_mineralModels[i]");
  VisModelListLoad(db, visItemFiles, VIS_ITEM_MODELS, m_itemModels, VIS_CAP_ITEMS, 16,
                   "m_itemModels[i]");
  VisModelListLoad(db, visAnnotationFiles, VIS_ANNOTATION_MODELS, m_annotationModels, 256, 16,
                   "m_annotationModels[i]");
  VisModelListLoad(db, visBuildingFiles, VIS_BUILDING_MODELS, m_buildingModels,
                   VIS_CAP_BUILDINGS, 16, "m_buildingModels[i]");
  VisModelListLoad(db, visTrackFiles, VIS_TRACK_MODELS, m_trackModels, VIS_CAP_TRACK, 28,
                   "m_trackModels[i]");
  TrackFarLinesBuild();
  VisModelListLoad(db, visTrainFiles, VIS_TRAIN_MODELS, m_trainModels, VIS_CAP_TRAINS, 28,
                   "m_trainModels[i]");
  VisModelListLoad(db, visRocketFiles, VIS_ROCKET_MODELS, m_rocketModels, VIS_CAP_ROCKETS, 16,
                   "m_rocketModels[i]");
  VisModelListLoad(db, &visBillowFile, 1, &m_billowModel, VIS_CAP_BILLOWS, 16, "m_billowModel");
  VisModelListLoad(db, visSignalFiles, VIS_SIGNAL_MODELS, m_signalModels, VIS_CAP_SIGNALS, 16,
                   "m_signalModels[i]");
  LOGI("Loaded %d models. ModelDB is %d%% full.", m_modelDB.m_modelCount,
       m_modelDB.m_modelCount * 100 / c_modelDBCapacity);
  // The drawing writes instances into the GL buffers and reads nothing back from memory.
  for (int s = 0; s < db.m_modelCount; s++) db.DropVertexData(s);
}

void Vis::SoundsLoad() {
  // A machine without a sound device plays silent: one line, not a failure per sound.
  if (!AudioAvailable()) {
    LOGW("No sound device: the game plays without sound.");
    return;
  }
  for (int i = 0; i < VIS_SOUND_COUNT; i++) {
    m_soundFXArray[i] = SoundLoad(visSoundNames[i]);
    if (m_soundFXArray[i] == 0)
      LogAssertFailedDetail("m_soundFXArray[i]", LOG_FILE_NAME, __LINE__, "'%s'",
                            visSoundNames[i]);
    if (i == 1 && m_soundFXArray[i] != 0) AudioEnginesCreate(m_soundFXArray[i], 1.7f);
  }
}

// Before a globe's model is loaded again: nothing of the old surface stays.
static void VisGlobeForget(Vis& vis, int32_t globe) {
  delete[] vis.m_globeTileFrames[globe];
  vis.m_globeTileFrames[globe] = nullptr;
  vis.m_globeTileCounts[globe] = 0;
  vis.m_globeInnerRadius[globe] = vis.m_globeOuterRadius[globe] = 0.0f;
  if (!vis.m_headless) vis.GlobeDrawDelete(globe);  // a headless Vis draws nothing, holds no GL
}

int32_t Vis::LoadGlobeModel(int32_t globe, const char* file, const World* world) {
  if (!ASSERT(globe == 0 || globe == 1) || !world) return -1;
  VisGlobeForget(*this, globe);
  return GlobeModelTake(globe, file, world, m_modelDB.Reload(file, false, 1));
}

int32_t Vis::LoadGlobeSurface(int32_t globe, const char* file, const World* world,
                              const GeoVertex* vertices, int32_t triangles, int32_t lines) {
  if (!ASSERT(globe == 0 || globe == 1) || !world) return -1;
  VisGlobeForget(*this, globe);
  return GlobeModelTake(globe, file, world,
                        m_modelDB.ReloadFrom(file, vertices, triangles, lines, false, 1));
}

int32_t Vis::GlobeModelTake(int32_t globe, const char* file, const World* world, int32_t model) {
  const Globe& g = world->m_globe;
  m_globeModels[globe] = model;
  if (model < 0) return -1;
  const ModelEntry& e = m_modelDB.m_models[model];
  LOGI("Loaded vertex buffer of size %d vertices from '%s'.", e.vertCount, file);
  if (g.m_sz <= 0) return -1;
  Matrix44* frames = new Matrix44[g.m_sz];
  const GeoVertex* vertices = reinterpret_cast<const GeoVertex*>(e.vertexData);
  if (!VisSurfaceFitsGlobe(g, vertices, e.triangleCount) ||
      TileFramesCompute(g, e.vertexData, e.triangleCount, frames) != 1) {
    LOGE("The surface '%s' does not fit the globe of %d tiles.", file, g.m_sz);
    delete[] frames;
    return -1;
  }
  m_globeTileFrames[globe] = frames;
  m_globeTileCounts[globe] = g.m_sz;
  VisSurfaceRadii(vertices, e.triangleCount, &m_globeInnerRadius[globe], &m_globeOuterRadius[globe]);
  if (m_headless) return 1;  // nothing is drawn: the vertices are all there is
  GlobeDrawBuild(globe, model);
  // Everything above read the surface from memory; the drawing reads its own GL buffers.
  m_modelDB.ForgetVertexData(model);
  if (m_globeDraw[globe].model != model) {
    LOGE("Cannot draw the surface '%s'.", file);
    return -1;
  }
  return 1;
}

void Vis::GlobeModelsDelete() {
  for (int g = 0; g < 2; g++) {
    delete[] m_globeTileFrames[g];
    m_globeTileFrames[g] = nullptr;
    if (!m_headless) GlobeDrawDelete(g);
  }
}
