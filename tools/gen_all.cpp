#include "tools/gen_all.h"

#include "tools/gen_props.h"
#include "tools/gen_sounds.h"

bool GenAll(const std::string& outDir) { return GenSounds(outDir) && GenProps(outDir); }
