// The OpenGL layer: every buffer, vertex layout, shader, program and 2-D texture of the game
// is created, bound, filled and deleted through these functions. One cache of what is bound
// lets a bind of the object already bound cost no OpenGL call. The layer owns nothing: every
// id it returns belongs to the caller, who deletes it. Main thread only (it holds the
// context), and only after GraphicsInit succeeded: with no loaded entry points every call
// here would go through null pointers.
#pragma once
#include <GL/glew.h>

#include <cstddef>
#include <cstdint>

#include "engine/graphicstypes.h"


bool GraphicsInit();        // once, with the window's context current; false: no GL
void GraphicsResetState();  // forget the cache (after foreign GL code, and at shut-down)
void GraphicsClear(float r, float g, float b, float a, float depth, int stencil, bool withStencil);
// The colour buffer alone, for pictures that never test or write depth: on a software
// renderer the multisampled depth buffer's clear costs as much as the colour's.
void GraphicsClearColour(float r, float g, float b, float a);
void GLAPIENTRY GraphicsDebugCallback(GLenum source, GLenum type, GLuint id, GLenum severity,
                                      GLsizei length, const GLchar* message, const void* user);
// OpenGL bind calls the cache has issued since start; it shows how many binds it saved.
uint64_t GraphicsBindCount();

// Uniform buffers: sizes are multiples of 16 bytes; an update replaces the whole buffer.
GraphicsId CBufferCreate(size_t bufferSize, const void* data, bool dynamic);
void CBufferUpdate(GraphicsId buffer, size_t size, const void* data);
void CBufferBind(GraphicsId buffer, int slot);  // slot < 0: the generic binding only
void CBufferDelete(GraphicsId buffer);

GraphicsId ShaderCompile(ShaderType type, const char* source, int length);  // 0 on failure
void ShaderDelete(GraphicsId shader);
GraphicsId ProgramLink(int count, const GraphicsId* shaders);  // 0 on failure
void ProgramUse(GraphicsId program);
void ProgramBindBlock(GraphicsId program, const char* blockName, unsigned bindingPoint);
int ProgramUniformLocation(GraphicsId program, const char* name);  // -1 when missing
void ProgramDelete(GraphicsId program);

// Vertex buffers stay bound after creation. Maps are write-only; callers check for null.
GraphicsId VBufferCreate(size_t size, const void* data, bool dynamic);
void VBufferBind(GraphicsId buffer);
void* VBufferMap(GraphicsId buffer, size_t offset, size_t length);  // discards the range
void* VBufferMapAll(GraphicsId buffer);
void VBufferUnmap(GraphicsId buffer);
void VBufferLabel(GraphicsId buffer, const char* label);
void VBufferDelete(GraphicsId buffer);

// Index buffers (16- or 32-bit indices as the caller writes them). The element binding
// belongs to the vertex layout bound at the time, so bind the layout first.
GraphicsId IBufferCreate(size_t size, const void* data, bool dynamic);
void IBufferBind(GraphicsId buffer);
void* IBufferMap(GraphicsId buffer);
void* IBufferMapRange(GraphicsId buffer, size_t offset, size_t length);  // discards the range
void IBufferUnmap(GraphicsId buffer);
void IBufferDelete(GraphicsId buffer);

// A vertex layout reads its attributes from vbuf. With instanceCount > 1 it also reads
// numFloatsPerInst floats per instance (a multiple of 4, one vec4 attribute per 4 floats)
// from byte instanceOffset of the same buffer. 0 on failure.
GraphicsId VLayoutCreate(GraphicsId vbuf, int stride, int attributeCount,
                         const VLayoutAttrib* types, int instanceCount, int instanceOffset,
                         int numFloatsPerInst);
// Adds attribute `index` to a layout, read from another buffer: one `type` a vertex from byte
// `offset`, `stride` bytes apart (0: packed). False, with nothing changed, for a bad id, type,
// index, stride or offset.
bool VLayoutAttribAdd(GraphicsId layout, int index, GraphicsId vbuf, VLayoutAttrib type,
                      int stride = 0, int offset = 0);
void VLayoutBind(GraphicsId layout);
void VLayoutLabel(GraphicsId layout, const char* label);
void VLayoutDelete(GraphicsId layout);

// 2-D textures. byteSize is the size of pixels in bytes; an upload that would read past it is
// refused. sRGB is honoured for the compressed formats only.
GraphicsId TextureCreate(int width, int height, size_t byteSize, TextureFormat format, bool sRGB,
                         int filter, void* pixels);
GraphicsId TextureCreateEmpty(int filter);
void TextureUpload(GraphicsId texture, TextureFormat format, bool sRGB, int level, int width,
                   int height, size_t byteSize, void* pixels);
void TextureBind(GraphicsId texture, bool force);
void TextureDelete(GraphicsId texture);
