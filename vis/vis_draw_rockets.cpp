// What belongs to the solar system rather than to one world: the rockets and their trails.
#include "engine/graphics.h"
#include "engine/log.h"
#include "sim/solarsys.h"
#include "vis/vis.h"
#include "vis/vis_instances.h"
#include "vis/vis_uniforms.h"

// Every rocket at the planet's scale, also one at the moon: it is the same ship.
int32_t VisRocketInstances(const SolarSystem& ss, Matrix44* out, int32_t max) {
  const World* planet = ss.m_wlds[WORLD_PLANET];
  const Rocketships& r = ss.m_rocketships;
  if (!planet) return 0;
  float s = 0.5f * planet->m_globe.m_hexw;
  int32_t n = 0;
  for (int32_t i = 0; i < r.m_cnt && i < MAXROCKETS && n < max; i++) {
    Matrix44 m = r.m_trfs[i];
    // Only the axes are scaled; the translation stays, so a rocket changes size without leaving
    // its place.
    m.SetXAxis(m.GetXAxis() * s);
    m.SetYAxis(m.GetYAxis() * s);
    m.SetZAxis(m.GetZAxis() * s);
    out[n++] = m;
  }
  return n;
}

// Pass 0 fills the model's instance area and draws the triangles; pass 1 reuses those records and
// counts for the lines, so it must come after pass 0.
void Vis::DrawRockets(const SolarSystem* ss, int32_t model, int32_t pass) {
  if (!ss || model < 0 || model >= c_modelDBCapacity || (pass != 0 && pass != 1)) return;
  if (pass == 0) {
    int32_t count = ss->m_rocketships.m_cnt;
    int32_t n = count < VIS_CAP_ROCKETS ? count : VIS_CAP_ROCKETS;
    // Called even for n = 0: the mapping first zeroes the model's counts, so pass 1 cannot redraw
    // an earlier fill.
    auto* out = static_cast<Matrix44*>(VisInstancesMap(*this, model, n, sizeof(Matrix44)));
    if (!out) {
      // Null is normal with no rockets or no drawable model; only a refused mapping is reported.
      if (n > 0 && VisInstancedModel(*this, model))
        LogAssertFailedDetail("trfs", LOG_FILE_NAME, __LINE__,
                              "Failed to VBufferMap for %d rocketships.", n);
      return;
    }
    VisInstancesUnmap(*this, model, VisRocketInstances(*ss, out, n));
  }
  VisInstancedDraw(*this, model, pass);
}

void Vis::DrawRocketTrails(const SolarSystem* ss) {
  if (!ss || !m_trajVBuffer || !m_trajVLayout) return;
  const Trajectories& t = ss->m_rocketships.m_trajectories;
  int32_t n = t.Count();
  if (n <= 0) return;
  // Two vertices per segment: 3 segments take 6 vertices.
  size_t bytes = size_t(n) * 2 * sizeof(TrajectoryVertex);
  if (!ASSERT(bytes <= size_t(VIS_TRAJ_BUFFER_BYTES), "%d trail segments", n)) return;
  auto* out = static_cast<TrajectoryVertex*>(VBufferMap(m_trajVBuffer, 0, bytes));
  if (!ASSERT(out, "data")) return;
  int32_t v = t.FillVertices(out);
  // Unmapped before the count is tested, so the early return cannot leave the buffer mapped.
  VBufferUnmap(m_trajVBuffer);
  if (v <= 0) return;
  CBMeshPerInstVS inst = {};
  // The block is shared with single models, whose last transform would otherwise move the trails.
  inst.transform.MakeIdentity();
  CBufferBind(m_cbuffers[VIS_CB_FRAME_VS], VIS_BIND_FRAME_VS);
  CBufferUpdate(m_cbuffers[VIS_CB_INST_VS], sizeof inst, &inst);
  CBufferBind(m_cbuffers[VIS_CB_INST_VS], VIS_BIND_INST_VS);
  VLayoutBind(m_trajVLayout);
  glDrawArrays(GL_LINES, 0, v);
  DrawCallCount(1);
}
