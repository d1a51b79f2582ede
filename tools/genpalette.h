// The one palette every generated model takes its colours from (sRGB bytes), so that trees,
// rocks, towns, industries and track read as one world. Industries wear the colour their
// product has in the economy chart, toned down to sit beside the rest.
#pragma once
#include "tools/genmesh.h"

namespace pal {

// Nature
constexpr Rgb pineLeaf{44, 92, 56}, mapleLeaf{92, 138, 50}, appleLeaf{68, 120, 48};
constexpr Rgb youngLeaf{128, 176, 72}, apple{206, 44, 36}, blossom{236, 220, 120};
constexpr Rgb bark{98, 68, 44}, barkDark{70, 48, 32}, cutWood{206, 168, 112};
constexpr Rgb rock{132, 130, 126}, rockLight{160, 158, 150}, rockDark{98, 98, 104};
constexpr Rgb sandstone{170, 146, 112}, basalt{74, 76, 84}, moss{96, 122, 62};
constexpr Rgb soil{104, 82, 60}, soilDark{66, 56, 48}, grass{100, 140, 64};
constexpr Rgb coal{34, 34, 38}, ironOre{70, 96, 128}, rust{150, 80, 52};
constexpr Rgb copperOre{36, 52, 132}, malachite{70, 150, 120}, grainGold{226, 196, 72};
constexpr Rgb grainPale{238, 216, 120}, hay{214, 178, 84};
constexpr Rgb water{64, 136, 206}, waterLight{120, 182, 230};

// Town
constexpr Rgb brick{172, 86, 62}, brickDark{138, 68, 50}, plaster{228, 214, 182};
constexpr Rgb plasterWarm{222, 186, 140}, roofTile{170, 74, 52}, slate{80, 88, 102};
constexpr Rgb slateLight{104, 112, 126}, stone{176, 170, 158}, concrete{190, 188, 182};
constexpr Rgb asphalt{84, 84, 88}, paving{160, 154, 142}, timber{152, 110, 70};
constexpr Rgb window{60, 86, 112}, door{96, 60, 40}, white{236, 234, 226};
constexpr Rgb steel{122, 130, 140}, steelDark{76, 82, 92}, glass{120, 170, 210};
constexpr Rgb gold{214, 176, 70}, red{196, 44, 38}, warning{232, 184, 40}, black{36, 36, 40};

// Industry accents by product (the chart's hues, toned)
constexpr Rgb lumber{139, 69, 19}, grainProduct{230, 210, 40}, coalProduct{40, 128, 48};
constexpr Rgb ironProduct{70, 130, 180}, copperProduct{30, 40, 140}, metal{200, 40, 34};
constexpr Rgb food{70, 170, 60}, goods{40, 170, 180}, moonRock{190, 60, 180};
constexpr Rgb crystal{255, 228, 181};

// Track and vehicles
constexpr Rgb ballast{132, 124, 112}, sleeper{84, 62, 44}, rail{176, 180, 186};
constexpr Rgb fence{196, 184, 160}, bridgeDeck{150, 146, 138}, pier{128, 124, 118};
constexpr Rgb arrow{240, 214, 64}, trainBody{200, 50, 44}, trainTrim{238, 236, 228};
constexpr Rgb trainGlass{40, 56, 76}, trainRoof{150, 156, 164}, bogie{46, 46, 50};
constexpr Rgb lampRed{255, 40, 30}, lampGreen{60, 240, 80};

}  // namespace pal
