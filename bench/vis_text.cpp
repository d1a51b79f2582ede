// The Vis's text per frame: the news ticker's update over all 30 slots, and the world text
// of a busy station field (40 station glyphs, 32 bubbles, 3 labels) drawn through the real
// text path. The drawing needs an X display (Xvfb will do).
#include "engine/files.h"
#include "sim/solarsys.h"
#include "sim/stations.h"
#include "tests/engine/gl_context.h"
#include "tests/sim/world_build.h"
#include "tests/support/temp_dir.h"
#include "vis/newsticker.h"
#include "vis/vis.h"
#include "vis/vis_uniforms.h"

#include <benchmark/benchmark.h>

namespace {

void NewsTickerUpdateFull(benchmark::State& state) {
  NewsTicker ticker(NewsTickerMeasureLinks());
  for (int i = 0; i < MAXNUMNEWS; i++) ticker.Add("Farm-03 started production.", i % 3, 1e9f, true);
  for (int i = 0; i < 2000; i++) ticker.Update(0.016f);  // several shown, the rest waiting
  for (auto _ : state) {
    ticker.Update(0.0001f);
    benchmark::DoNotOptimize(ticker.m_x[0]);
  }
}
BENCHMARK(NewsTickerUpdateFull);

void VisWorldTextFrame(benchmark::State& state) {
  if (!GLContextShared(1280, 720)) {
    state.SkipWithError("no GL context (set DISPLAY)");
    return;
  }
  FileSetFolders(TempDirShared().c_str(), TempDirShared().c_str());
  SolarSystem ss("Sol", false);
  World& w = *ss.m_wlds[WORLD_PLANET];
  if (!WorldBuildGlobe(w, 4, 5)) {
    state.SkipWithError("no planet4 dump in the build's data");
    return;
  }
  Vis vis(1920, 1080, VIS_START_HEADLESS);
  vis.m_textLinks = VisTextGameLinks(&vis);
  vis.m_cbuffers[VIS_CB_TEXT] = CBufferCreate(sizeof(CBTextPerInstVS), nullptr, true);
  Stations& st = w.m_stations;
  for (int i = 0; i < 40; i++) {
    const int32_t nr = st.m_cnt++;
    st.m_attrib[nr] = (1u << SK_SMELTER) | SA_SERVED | SA_LACKINPUT;
    st.m_loc[nr] = 30 + 11 * i;
    st.m_name[nr].Format("Smelter-%02d", nr);
  }
  FixedString amount;
  amount.Format("%c%d", 1, 120);
  for (int i = 0; i < 32; i++) w.m_textbubbles.Add(amount, w.m_globe.GetTilePos(40 + 9 * i), 1.0f);
  const Vec3 colour = {1, 1, 1};
  for (auto _ : state) {
    vis.DrawStationIcons(&w, vis.m_mvp);
    vis.DrawTextBubbles(&w, vis.m_mvp);
    for (int i = 0; i < 3; i++)
      vis.DrawWorldText(&w, vis.m_mvp, w.m_globe.GetTilePos(i), st.m_name[i].text, colour, 0.1f, 0.2f);
    glFlush();
  }
  glFinish();
  CBufferDelete(vis.m_cbuffers[VIS_CB_TEXT]);
  vis.m_cbuffers[VIS_CB_TEXT] = 0;
}
BENCHMARK(VisWorldTextFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
