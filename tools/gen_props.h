// The animated characters: ork, druid and dragon as .md2 models with their RGBA8 DDS skins
// in OUTDIR/props.
#pragma once
#include <string>

#include "tools/md2write.h"

constexpr int c_characterCount = 3;
extern const char* const c_characterNames[c_characterCount];  // "ork", "druid", "dragon"

// The model of character i (its skin is named "<name>.pcx"; the texture is "<name>.dds").
Md2Mesh GenCharacterMesh(int i);
// The skin of character i, level 0: B, G, R, A pixels, rows top first.
std::vector<uint8_t> GenCharacterSkin(int i);
bool GenProps(const std::string& outDir);
