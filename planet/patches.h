// Patch search shared by trees, rocks, minerals and cities: breadth-first numbering of the
// connected patches of member tiles into a byte map (PATCH_NONE for none).
#pragma once
#include <cstdint>

struct Globe;

constexpr uint8_t PATCH_NONE = 255;
constexpr int MAXPATCHES = 255;  // numbers 0..254 fit the map's bytes

// Numbers the patches of the tiles for which member(ctx, tile) holds, lowest tile first,
// and stores the size of patch p in sizes[p] while p < max. With limit >= 0 the search ends
// once that many tiles are numbered (a member missing before that is reported); with -1 when
// no member is left. It also stops, with a log line, once MAXPATCHES patches are numbered.
// Returns the number of patches.
int32_t PatchSearch(const Globe& globe, bool (*member)(const void* ctx, int32_t tile),
                    const void* ctx, uint8_t* map, int32_t* sizes, int32_t max, int32_t limit);

// The member test for a kind that has no map: no tile belongs.
bool PatchNoMember(const void* ctx, int32_t tile);
