// Shader files as the GL layer compiles them. A file may name shared code with a line
// `#include "name.glsl"` (the name in the including file's folder, nested at most
// c_shaderIncludeDepth deep) and may be compiled with defines, which go right after its
// "#version" line, so one file serves several variants of a stage.
#pragma once
#include <cstddef>
#include <string>

#include "engine/graphics.h"

constexpr int c_shaderIncludeDepth = 4;
constexpr size_t c_shaderFileLimit = 65536;     // bytes of one file
constexpr size_t c_shaderSourceLimit = 262144;  // bytes of one expanded source

// The program-folder file `path` with its includes expanded and `defines` (may be null) put
// in, into *out. False with one log line naming the file when a file cannot be read or is
// larger than its limit, an include line is malformed, or includes nest too deep.
bool ShaderSourceLoad(const char* path, const char* defines, std::string* out);

// The same expansion of text already in memory whose includes are read from `folder` (of
// the program folder, without the trailing '/'); `name` is used in the log lines.
bool ShaderSourceExpand(const char* text, size_t size, const char* name, const char* folder,
                        const char* defines, std::string* out);

// ShaderSourceLoad and ShaderCompile: the shader, or 0 with a log line.
GraphicsId ShaderLoad(ShaderType type, const char* path, const char* defines);
