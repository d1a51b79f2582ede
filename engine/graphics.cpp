/*
 * Wraps the OpenGL 3.3 calls for buffers, vertex arrays, shader programs and 2D textures behind
 * integer ids, and skips binds that would change nothing. One file-wide cache mirrors what the
 * context has bound; functions that create, map, upload or delete bind or unbind through it first,
 * because GL then acts on whatever the target holds. GraphicsInit has to succeed before the rest
 * is used, since GLEW loads the entry points there. Apart from the debug callback, the code
 * expects the thread that owns the GL context: neither the cache nor the bind counter is locked.
 */
#include "engine/graphics.h"

#include "engine/log.h"
#include "engine/window.h"

#include <cinttypes>
#include <cstring>
#include <string_view>

// What is bound, as far as this layer knows. Every field is a GL id, 0 when nothing (or
// nothing known) is bound. Code that binds behind the layer's back must call
// GraphicsResetState afterwards.
struct GraphicsStateCache {
  // ProgramUnuse zeroes this before a program is deleted, so a recycled id is not mistaken for the
  // one in use.
  GraphicsId program;
  GraphicsId layout;
  // Context state, not part of a vertex array: it survives a change of layout, and
  // glVertexAttribPointer captures it at the moment of the call.
  GraphicsId arrayBuffer;
  // OpenGL keeps this binding inside the bound vertex array, so it is forgotten whenever the
  // bound vertex array changes.
  GraphicsId elementBuffer;
  GraphicsId uniformBuffer;  // the generic GL_UNIFORM_BUFFER binding
  GraphicsId texture;        // GL_TEXTURE_2D of the active unit, which the layer never changes
  // Buffer last bound to each indexed binding point below the limit. These are separate from the
  // generic binding, except that glBindBufferBase sets both.
  GraphicsId slots[c_cbufferSlotLimit];
};

static GraphicsStateCache cache;
// Counts binds sent to GL, not cache hits, and is never reset. Unbinding a buffer, program or
// texture for a deletion is not counted; unbinding a layout is.
static uint64_t bindCount;

// Ids are carried wider than GL's 32-bit names, so this guards the narrowing in Name: 0x100000001
// is refused instead of being cut to name 1. Zero passes, which lets callers unbind with 0.
static bool IdFits(GraphicsId id) {
  return ASSERT(id <= UINT32_MAX, "GL id 0x%" PRIx64 " does not fit 32 bits", id);
}

// Narrows without checking; IdFits has to come first.
static GLuint Name(GraphicsId id) { return GLuint(id); }

// GL holds errors until they are read and may hold several, hence the loop. Draining them lets a
// following glGetError speak only for the calls made after this.
static void ErrorsClear() {
  while (glGetError() != GL_NO_ERROR) {
  }
}

// ---------------------------------------------------------------------------------------------
// Start-up and the frame

static void DebugOutputInstall() {
  // Debug output is not part of GL 3.3; drivers without it leave these entry points null.
  if (!glDebugMessageCallback || !glDebugMessageControl) {
    LOGW("OpenGL debug output is not available.");
    return;
  }
  glDebugMessageCallback(GraphicsDebugCallback, nullptr);
  // Don't-care source, type and severity with an empty id list select every message, including the
  // low-severity ones GL leaves off by default.
  glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
  // Synchronous output is not requested, so a message may arrive later than the call that caused
  // it and on another thread.
  glEnable(GL_DEBUG_OUTPUT);
}

// Reads the default framebuffer, whose colour buffer is named GL_FRONT_LEFT rather than a colour
// attachment, so framebuffer 0 must be bound. If the query fails, encoding stays 0 and neither
// line is logged.
static void ColorEncodingLog() {
  GLint encoding = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_FRONT_LEFT,
                                        GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
  if (encoding == GL_LINEAR) LOGW("Framebuffer attachment color encoding is linear.");
  if (encoding == GL_SRGB) LOGI("Framebuffer attachment color encoding is sRGB.");
}

// Needs a current GL context. Only a GLEW failure or a version below 3.3 makes it return false;
// missing debug output just costs a warning.
bool GraphicsInit() {
  // Makes GLEW fetch entry points without relying on the old extension string, which a core
  // context does not supply. It must be set before glewInit.
  glewExperimental = GL_TRUE;
  GLenum status = glewInit();
  if (status != GLEW_OK) {
    LOGE("glewInit failed: %s", (const char*)glewGetErrorString(status));
    return false;
  }
  // GLEW's extension probe may leave an error behind on a core context.
  ErrorsClear();
  if (!GLEW_VERSION_3_3) {
    LOGE("OpenGL 3.3 is not available.");
    return false;
  }
  LOGI("GL_VENDOR   %s", (const char*)glGetString(GL_VENDOR));
  LOGI("GL_RENDERER %s", (const char*)glGetString(GL_RENDERER));
  LOGI("GL_VERSION  %s", (const char*)glGetString(GL_VERSION));
  if (const GLubyte* sl = glGetString(GL_SHADING_LANGUAGE_VERSION))
    LOGI("GL_SHADING_LANGUAGE_VERSION %s", (const char*)sl);
  DebugOutputInstall();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);  // the window's own, whose encoding is logged
  ColorEncodingLog();
  // Matters when this runs again for a new context: ids cached from the previous one would
  // otherwise suppress binds the new one needs.
  GraphicsResetState();
  WindowTargetFit();
  return true;
}

// Forgets the bindings without calling GL, so the next bind of a nonzero id is sent. Zero then
// counts as already bound, so a request for 0 right afterwards sends nothing. The bind count is
// kept.
void GraphicsResetState() { cache = GraphicsStateCache{}; }

// A running total; the binds of one frame are the difference between two readings.
uint64_t GraphicsBindCount() { return bindCount; }

// glClear obeys the scissor rectangle and the write masks, and neither is set here: a depth mask
// left off keeps the old depth. The stencil value is ignored unless withStencil is true.
void GraphicsClear(float r, float g, float b, float a, float depth, int stencil, bool withStencil) {
  glClearColor(r, g, b, a);
  glClearDepth(depth);
  if (withStencil) {
    glClearStencil(stencil);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  } else {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
}

void GraphicsClearColour(float r, float g, float b, float a) {
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Like the two name functions below, returns only string literals and reads no shared data, so the
// debug callback can use it on a driver thread.
static const char* DebugSourceName(GLenum source) {
  switch (source) {
    case GL_DEBUG_SOURCE_API: return "API";
    case GL_DEBUG_SOURCE_WINDOW_SYSTEM: return "Window System";
    case GL_DEBUG_SOURCE_SHADER_COMPILER: return "Shader Compiler";
    case GL_DEBUG_SOURCE_THIRD_PARTY: return "Third Party";
    case GL_DEBUG_SOURCE_APPLICATION: return "Application";
    case GL_DEBUG_SOURCE_OTHER: return "Other";
    default: return "Unknown";
  }
}

// Markers and debug groups have no case of their own and are logged as "Unknown".
static const char* DebugTypeName(GLenum type) {
  switch (type) {
    case GL_DEBUG_TYPE_ERROR: return "Error";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "Deprecated Behavior";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "Undefined Behavior";
    case GL_DEBUG_TYPE_PORTABILITY: return "Portability";
    case GL_DEBUG_TYPE_PERFORMANCE: return "Performance";
    case GL_DEBUG_TYPE_OTHER: return "Other";
    default: return "Unknown";
  }
}

static const char* DebugSeverityName(GLenum severity) {
  switch (severity) {
    case GL_DEBUG_SEVERITY_NOTIFICATION: return "Notification";
    case GL_DEBUG_SEVERITY_HIGH: return "High";
    case GL_DEBUG_SEVERITY_MEDIUM: return "Medium";
    case GL_DEBUG_SEVERITY_LOW: return "Low";
    default: return "Unknown";
  }
}

// May run on a driver thread: it touches no state of this module and only logs.
void GLAPIENTRY GraphicsDebugCallback(GLenum source, GLenum type, GLuint, GLenum severity,
                                      GLsizei length, const GLchar* message, const void*) {
  if (!message) return;
  // A negative length is taken to mean a zero-terminated message. It has to be measured before the
  // cast to size_t, which would turn -1 into an enormous count.
  if (length < 0) length = GLsizei(strlen(message));
  std::string_view text(message, size_t(length));
  // Buffer usage hints are advice about our own choices, repeated for every buffer.
  if (text.find("usage hint is") != std::string_view::npos) return;
  // The precision in %.*s stops printing after length characters, so the text needs no terminator.
  // Whatever its severity, a message goes out at error level; the braces carry the driver's own
  // rating.
  LOGE("[%s][%s]{%s}: %.*s", DebugSourceName(source), DebugTypeName(type),
       DebugSeverityName(severity), int(length), message);
}

// ---------------------------------------------------------------------------------------------
// Binds through the cache

static void BufferBindCached(GraphicsId* field, GLenum target, GraphicsId buffer) {
  // The field must be the cache entry that belongs to target, or cache and context drift apart. An
  // id that does not fit leaves both unchanged.
  if (*field == buffer || !IdFits(buffer)) return;
  glBindBuffer(target, Name(buffer));
  bindCount++;
  *field = buffer;
}

static void ArrayBufferBind(GraphicsId buffer) {
  BufferBindCached(&cache.arrayBuffer, GL_ARRAY_BUFFER, buffer);
}
static void UniformBufferBind(GraphicsId buffer) {
  BufferBindCached(&cache.uniformBuffer, GL_UNIFORM_BUFFER, buffer);
}

// Unbinds target first when the cache holds anything there: deleting a bound object would
// unbind it behind the cache, and a recycled id would then look bound.
static void BufferDeleteUnbound(GraphicsId* field, GLenum target, GraphicsId buffer) {
  if (!IdFits(buffer)) return;
  // Tests for any bound buffer, not just the one being deleted: deleting 5 while 7 is bound also
  // unbinds 7, which costs one later rebind.
  if (*field) {
    glBindBuffer(target, 0);
    *field = 0;
  }
  GLuint name = Name(buffer);
  // GL silently ignores name 0, so an id that was never set may be passed; the target has still
  // been unbound by then.
  glDeleteBuffers(1, &name);
}

static GraphicsId BufferCreate(GraphicsId* field, GLenum target, size_t size, const void* data,
                               GLenum usage) {
  GLuint name = 0;
  glGenBuffers(1, &name);
  // The first bind is what turns a generated name into a buffer object, and glBufferData addresses
  // the target, not the name. The buffer stays bound on return.
  BufferBindCached(field, target, name);
  glBufferData(target, GLsizeiptr(size), data, usage);
  return name;
}

// ---------------------------------------------------------------------------------------------
// Uniform buffers

GraphicsId CBufferCreate(size_t bufferSize, const void* data, bool dynamic) {
  // std140 rounds a block up to whole 16-byte units: 48 passes, 52 does not. The result is not
  // used, so it does not decide whether the buffer is made.
  ASSERT(bufferSize % 16 == 0);
  GraphicsId id = BufferCreate(&cache.uniformBuffer, GL_UNIFORM_BUFFER, bufferSize, data,
                               dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
  // Clears only the generic binding; the indexed slots keep their buffers.
  UniformBufferBind(0);
  return id;
}

// Replaces the whole contents, and the buffer's size becomes `size`. The id stays the same, so
// slots already bound to it see the new data.
void CBufferUpdate(GraphicsId buffer, size_t size, const void* data) {
  // Zero is refused as well: with no buffer bound, glBufferData is a GL error.
  if (!ASSERT(buffer) || !IdFits(buffer)) return;
  UniformBufferBind(buffer);
  // Drops the old storage first, so draws already queued can go on reading it while the new data
  // lands in fresh memory, and the upload need not wait for them.
  glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(size), nullptr, GL_STREAM_DRAW);
  glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(size), data, GL_STREAM_DRAW);
}

// A negative slot sets only the generic binding. Otherwise slot is the binding point that
// ProgramBindBlock assigns to a block.
void CBufferBind(GraphicsId buffer, int slot) {
  if (!IdFits(buffer)) return;
  if (slot < 0) {
    UniformBufferBind(buffer);
    return;
  }
  if (slot < c_cbufferSlotLimit) {
    // A hit leaves the generic binding as it was, possibly on another buffer, so an upload must
    // bind for itself as CBufferUpdate does.
    if (cache.slots[slot] == buffer) return;
    cache.slots[slot] = buffer;
  } else {
    // Such a slot has no cache entry, so each call for it reaches GL.
    LOGE("Exceeded c_cbufferSlotLimit(%d)", c_cbufferSlotLimit);
  }
  // glBindBufferBase also sets the generic binding.
  glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(slot), Name(buffer));
  bindCount++;
  cache.uniformBuffer = buffer;
}

void CBufferDelete(GraphicsId buffer) {
  if (!IdFits(buffer)) return;
  // OpenGL may hand the id out again; a slot still holding it would skip the new buffer's bind.
  for (GraphicsId& slot : cache.slots)
    if (slot == buffer) slot = 0;
  // Deleting a buffer also clears it from the current context's indexed binding points, which the
  // zeroed slots above now match.
  BufferDeleteUnbound(&cache.uniformBuffer, GL_UNIFORM_BUFFER, buffer);
}

// ---------------------------------------------------------------------------------------------
// Shaders and programs

static const GLenum shaderStages[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER};

// Returns 0 for a null source, a bad type or a source GL rejects, deleting the shader object if
// one was made.
GraphicsId ShaderCompile(ShaderType type, const char* source, int length) {
  if (!source) return 0;
  // type indexes shaderStages directly, so the table must keep the order of the ShaderType values.
  if (!ASSERT(type >= SHADER_VERTEX && type <= SHADER_GEOMETRY, "shader type %d", int(type)))
    return 0;
  GLuint shader = glCreateShader(shaderStages[type]);
  // Were glCreateShader to return 0, its error would be dropped here, but glShaderSource on name 0
  // raises a new one and the check below still returns 0.
  ErrorsClear();
  // GL reads a negative length as "zero-terminated" and any other as an exact character count.
  GLint len = length;
  glShaderSource(shader, 1, &source, &len);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteShader(shader);
    return 0;
  }
  glCompileShader(shader);
  GLint status = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (!status) {
    // Zeroed so that it prints as empty if GL writes nothing; a longer log is cut to 1023
    // characters.
    char info[1024] = {};
    glGetShaderInfoLog(shader, sizeof info, nullptr, info);
    LOGE("SHADER COMPILE FAILED: %s", info);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// GL only marks a shader that is still attached and frees it when its last program lets go, so
// shaders may be deleted once ProgramLink has returned.
void ShaderDelete(GraphicsId shader) {
  if (IdFits(shader)) glDeleteShader(Name(shader));
}

// GL merely marks a program for deletion while it is in use; leaving it first lets the delete take
// effect at once.
static void ProgramUnuse() {
  if (!cache.program) return;
  glUseProgram(0);
  cache.program = 0;
}

// Expects the error queue to be empty. A shader id of 0, as ShaderCompile returns on failure,
// makes glAttachShader raise an error, so the link is given up without a separate test.
static bool ProgramAttachAll(GLuint program, int count, const GraphicsId* shaders) {
  for (int i = 0; i < count; i++) {
    if (!IdFits(shaders[i])) return false;
    glAttachShader(program, Name(shaders[i]));
    if (glGetError() != GL_NO_ERROR) return false;
  }
  return true;
}

GraphicsId ProgramLink(int count, const GraphicsId* shaders) {
  if (!shaders || count <= 0) return 0;
  GLuint program = glCreateProgram();
  ErrorsClear();
  // Stays 0 when attaching fails, so that case shares the clean-up of a failed link; only the
  // failed link has a log text to report.
  GLint status = 0;
  if (ProgramAttachAll(program, count, shaders)) {
    glLinkProgram(program);
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (!status) {
      char info[1024] = {};
      glGetProgramInfoLog(program, sizeof info, nullptr, info);
      LOGE("SHADER LINK FAILED: %s", info);
    }
  }
  if (!status) {
    // Drops whichever program is current, so drawing after a failed link needs a new ProgramUse.
    ProgramUnuse();
    glDeleteProgram(program);
    return 0;
  }
  // Validation judges the program against the GL state of this moment. A bad result trips the
  // assertion, but does not turn the returned id into 0.
  glValidateProgram(program);
  glGetProgramiv(program, GL_VALIDATE_STATUS, &status);
  ASSERT(status>0);  // the condition text as the assertion reports it
  return program;
}

void ProgramUse(GraphicsId program) {
  if (cache.program == program || !IdFits(program)) return;
  glUseProgram(Name(program));
  bindCount++;
  cache.program = program;
}

void ProgramBindBlock(GraphicsId program, const char* blockName, unsigned bindingPoint) {
  if (!IdFits(program)) return;
  GLuint index = glGetUniformBlockIndex(Name(program), blockName);
  // A block the shader never uses may be optimised away and then has no index, even though the
  // source declares it.
  if (index == GL_INVALID_INDEX) {
    LOGE("Failed to get '%s' block for program %zu", blockName, size_t(program));
    ASSERT(index != GL_INVALID_INDEX);
    return;
  }
  glUniformBlockBinding(Name(program), index, bindingPoint);
}

// Gives -1 for a name that is absent or was optimised out. The glUniform calls silently ignore
// location -1, so this log line is the visible trace of a misspelt name.
int ProgramUniformLocation(GraphicsId program, const char* name) {
  if (!IdFits(program)) return -1;
  GLint location = glGetUniformLocation(Name(program), name);
  if (location < 0) {
    GLint active = 0;
    glGetProgramiv(Name(program), GL_ACTIVE_UNIFORMS, &active);
    LOGE("glGetUniformLocation() failed for '%s'. Nr of active uniforms for this program: %d",
         name, active);
  }
  return location;
}

void ProgramDelete(GraphicsId program) {
  if (!IdFits(program)) return;
  // Stops using the current program even if it is not the one being deleted; call ProgramUse again
  // before drawing.
  ProgramUnuse();
  glDeleteProgram(Name(program));
}

// ---------------------------------------------------------------------------------------------
// Vertex and index buffers

static GLenum GeometryUsage(bool dynamic) { return dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW; }

// Unlike CBufferCreate, leaves the new buffer bound. Null data allocates storage with undefined
// contents.
GraphicsId VBufferCreate(size_t size, const void* data, bool dynamic) {
  return BufferCreate(&cache.arrayBuffer, GL_ARRAY_BUFFER, size, data, GeometryUsage(dynamic));
}

void VBufferBind(GraphicsId buffer) { ArrayBufferBind(buffer); }

// The mapped range is write-only and its old bytes are discarded, so the caller must write all of
// it that will be read later; bytes outside the range are kept. VBufferUnmap must follow before
// the buffer is drawn from.
void* VBufferMap(GraphicsId buffer, size_t offset, size_t length) {
  if (!IdFits(buffer)) return nullptr;
  ArrayBufferBind(buffer);
  return glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(length),
                          GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
}

static void* BufferMapWhole(GraphicsId* field, GLenum target, GraphicsId buffer) {
  if (!IdFits(buffer)) return nullptr;
  BufferBindCached(field, target, buffer);
  // Without the invalidate flag the old contents are kept, and the driver may have to wait until
  // the GPU has finished with the buffer.
  return glMapBuffer(target, GL_WRITE_ONLY);
}

static void BufferUnmap(GraphicsId* field, GLenum target, GraphicsId buffer) {
  if (!IdFits(buffer)) return;
  // Another buffer may have been bound while this one was mapped, and glUnmapBuffer acts on the
  // target.
  BufferBindCached(field, target, buffer);
  glUnmapBuffer(target);
}

void* VBufferMapAll(GraphicsId buffer) {
  return BufferMapWhole(&cache.arrayBuffer, GL_ARRAY_BUFFER, buffer);
}

void VBufferUnmap(GraphicsId buffer) { BufferUnmap(&cache.arrayBuffer, GL_ARRAY_BUFFER, buffer); }

// Labels only where the driver offers KHR_debug: a GLX loader hands out an entry point for
// any name, so a non-null pointer alone proves nothing.
static void ObjectLabel(GLenum kind, GraphicsId id, const char* label) {
  // The -1 makes GL measure the label up to its terminator. A null label is skipped, so it does
  // not remove an earlier one.
  if (GLEW_KHR_debug && glObjectLabel && label && IdFits(id))
    glObjectLabel(kind, Name(id), -1, label);
}

void VBufferLabel(GraphicsId buffer, const char* label) { ObjectLabel(GL_BUFFER, buffer, label); }

void VBufferDelete(GraphicsId buffer) {
  BufferDeleteUnbound(&cache.arrayBuffer, GL_ARRAY_BUFFER, buffer);
}

// The bind is recorded in the vertex array bound at this moment: with a layout bound, the new
// buffer becomes that layout's index buffer.
GraphicsId IBufferCreate(size_t size, const void* data, bool dynamic) {
  return BufferCreate(&cache.elementBuffer, GL_ELEMENT_ARRAY_BUFFER, size, data,
                      GeometryUsage(dynamic));
}

// Call after VLayoutBind, not before, because a change of layout brings in that layout's own index
// buffer.
void IBufferBind(GraphicsId buffer) {
  BufferBindCached(&cache.elementBuffer, GL_ELEMENT_ARRAY_BUFFER, buffer);
}

void* IBufferMap(GraphicsId buffer) {
  return BufferMapWhole(&cache.elementBuffer, GL_ELEMENT_ARRAY_BUFFER, buffer);
}

void* IBufferMapRange(GraphicsId buffer, size_t offset, size_t length) {
  if (!IdFits(buffer)) return nullptr;
  BufferBindCached(&cache.elementBuffer, GL_ELEMENT_ARRAY_BUFFER, buffer);
  return glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(length),
                          GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
}

void IBufferUnmap(GraphicsId buffer) {
  BufferUnmap(&cache.elementBuffer, GL_ELEMENT_ARRAY_BUFFER, buffer);
}

// Unbinds from the current vertex array only; other layouts that recorded this buffer are not
// touched.
void IBufferDelete(GraphicsId buffer) {
  BufferDeleteUnbound(&cache.elementBuffer, GL_ELEMENT_ARRAY_BUFFER, buffer);
}

// ---------------------------------------------------------------------------------------------
// Vertex layouts

struct VLayoutAttribInfo {
  GLint components;
  GLenum type;
  // When true, integers are scaled to fractions: unsigned 255 and signed 127 both reach the shader
  // as 1.0.
  GLboolean normalized;
  int bytes;
};

// Indexed by VLayoutAttrib, so the rows must follow its order from VLAYOUT_FLOAT2 to
// VLAYOUT_BYTE4. Three floats and four unsigned bytes, 12 + 4, make the 16 bytes of a GeoVertex.
static const VLayoutAttribInfo attribInfos[] = {
    {2, GL_FLOAT, GL_FALSE, 8},
    {3, GL_FLOAT, GL_FALSE, 12},
    {4, GL_FLOAT, GL_FALSE, 16},
    {4, GL_UNSIGNED_BYTE, GL_TRUE, 4},
    {4, GL_BYTE, GL_TRUE, 4},
};

static void LayoutBindCached(GraphicsId layout) {
  if (cache.layout == layout || !IdFits(layout)) return;
  glBindVertexArray(Name(layout));
  bindCount++;
  cache.layout = layout;
  // The element binding is the new vertex array's own, which the cache does not know.
  cache.elementBuffer = 0;
}

static bool VLayoutArgsValid(int attributeCount, const VLayoutAttrib* types, int instanceCount,
                             int numFloatsPerInst) {
  if (!ASSERT(attributeCount >= 0 && (types || attributeCount == 0))) return false;
  for (int i = 0; i < attributeCount; i++)
    if (!ASSERT(types[i] >= VLAYOUT_FLOAT2 && types[i] <= VLAYOUT_BYTE4, "attribute code %d",
                int(types[i])))
      return false;
  // VLayoutCreate sets up instance attributes under the same condition, so below two instances the
  // float count is neither checked nor used.
  if (instanceCount <= 1) return true;
  // Instance data is fed as whole vec4s: 18 floats would give 18 / 4 = 4 attributes and lose two
  // floats.
  if (!ASSERT(numFloatsPerInst % 4 == 0)) return false;
  GLint maxAttribs = 16;
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttribs);
  // Three vertex attributes with a 16-float matrix take 3 + 4 = 7 locations.
  return ASSERT(numFloatsPerInst >= 0 && attributeCount + numFloatsPerInst / 4 <= maxAttribs,
                "%d vertex and %d instance attributes", attributeCount, numFloatsPerInst / 4);
}

// Packs the attributes without gaps from byte 0 of vbuf, at locations 0 upwards, so padding can
// only sit at the end of the stride. Returns 0 if the arguments are refused. Afterwards vbuf is
// still bound, but no layout is.
GraphicsId VLayoutCreate(GraphicsId vbuf, int stride, int attributeCount,
                         const VLayoutAttrib* types, int instanceCount, int instanceOffset,
                         int numFloatsPerInst) {
  if (!IdFits(vbuf) || !VLayoutArgsValid(attributeCount, types, instanceCount, numFloatsPerInst))
    return 0;
  GLuint layout = 0;
  glGenVertexArrays(1, &layout);
  LayoutBindCached(layout);
  // Both binds must precede the pointer calls: the layout stores each attribute together with the
  // buffer then bound to GL_ARRAY_BUFFER.
  ArrayBufferBind(vbuf);
  uintptr_t offset = 0;
  for (int i = 0; i < attributeCount; i++) {
    const VLayoutAttribInfo& a = attribInfos[types[i]];
    glVertexAttribPointer(GLuint(i), a.components, a.type, a.normalized, stride,
                          (const void*)offset);
    glEnableVertexAttribArray(GLuint(i));
    offset += uintptr_t(a.bytes);
  }
  if (instanceCount > 1) {
    // One vec4 attribute per 4 floats of the instance record: a matrix takes four.
    for (int k = 0; k < numFloatsPerInst / 4; k++) {
      GLuint index = GLuint(attributeCount + k);
      // Instance records share vbuf with the vertices, starting at instanceOffset. A 16-float
      // record has a stride of 64 bytes and its vec4s at +0, +16, +32 and +48.
      glVertexAttribPointer(index, 4, GL_FLOAT, GL_FALSE, numFloatsPerInst * 4,
                            (const void*)(uintptr_t(instanceOffset) + 16u * uintptr_t(k)));
      // Advances the attribute once per instance instead of once per vertex.
      glVertexAttribDivisor(index, 1);
      glEnableVertexAttribArray(index);
    }
  }
  // Keeps a later index buffer bind from being recorded in this layout by accident.
  LayoutBindCached(0);
  return layout;
}

// Adds or replaces one attribute of an existing layout, and may read it from a different buffer
// than the others. It advances per vertex unless that location already had a divisor.
bool VLayoutAttribAdd(GraphicsId layout, int index, GraphicsId vbuf, VLayoutAttrib type,
                      int stride, int offset) {
  if (!IdFits(layout) || !IdFits(vbuf) || !layout || !vbuf || stride < 0 || offset < 0)
    return false;
  // An instance count of 0 skips the instance checks, leaving just the type code to be tested.
  if (!VLayoutArgsValid(1, &type, 0, 0)) return false;
  GLint maxAttribs = 16;
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttribs);
  if (!ASSERT(index >= 0 && index < maxAttribs, "attribute %d", index)) return false;
  const VLayoutAttribInfo& a = attribInfos[type];
  LayoutBindCached(layout);
  ArrayBufferBind(vbuf);
  // Stride 0 means tightly packed, so the attribute's own size is used.
  glVertexAttribPointer(GLuint(index), a.components, a.type, a.normalized,
                        stride > 0 ? stride : a.bytes, (const void*)uintptr_t(offset));
  glEnableVertexAttribArray(GLuint(index));
  LayoutBindCached(0);
  return true;
}

void VLayoutBind(GraphicsId layout) { LayoutBindCached(layout); }

void VLayoutLabel(GraphicsId layout, const char* label) {
  ObjectLabel(GL_VERTEX_ARRAY, layout, label);
}

void VLayoutDelete(GraphicsId layout) {
  if (!IdFits(layout)) return;
  // Unbinds whatever layout is bound, which also forgets the cached element buffer. The buffers
  // the layout refers to are not deleted.
  if (cache.layout) LayoutBindCached(0);
  GLuint name = Name(layout);
  glDeleteVertexArrays(1, &name);
}

// ---------------------------------------------------------------------------------------------
// Textures

struct TextureFormatInfo {
  GLint internalFormat;
  GLenum pixelFormat;
  int bytesPerPixel;
};

static bool TextureFormatLookup(TextureFormat format, TextureFormatInfo* out) {
  switch (format) {
    case TEXFMT_R8: *out = {GL_R8, GL_RED, 1}; return true;
    case TEXFMT_RG8: *out = {GL_RG8, GL_RG, 2}; return true;
    case TEXFMT_RGB8: *out = {GL_RGB8, GL_RGB, 3}; return true;
    // Declared as RGBA because TextureUpload swaps red and blue before handing the pixels over.
    case TEXFMT_BGRA8: *out = {GL_RGBA8, GL_RGBA, 4}; return true;
    default: return false;
  }
}

static GLenum TextureCompressedFormat(TextureFormat format, bool sRGB) {
  if (format == TEXFMT_DXT1)
    return sRGB ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT : GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
  if (format == TEXFMT_DXT5)
    return sRGB ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
  return 0;
}

// Bytes OpenGL reads for an uncompressed image: rows start on 4-byte boundaries (the unpack
// alignment we leave at its default), the last row is not padded.
static size_t TextureImageBytes(int width, int height, int bytesPerPixel) {
  // Also keeps height - 1 from going negative and becoming a huge size_t.
  if (width <= 0 || height <= 0) return 0;
  size_t row = size_t(width) * size_t(bytesPerPixel);
  // For 5x2 pixels of 3 bytes a row is 15 bytes, padded to 16, so the image takes 16 * 1 + 15 =
  // 31.
  return ((row + 3) & ~size_t(3)) * size_t(height - 1) + row;
}

static void TextureFilterSet(int filter) {
  const bool linear = filter == TEXFILTER_LINEAR || filter == TEXFILTER_LINEAR_LEVELS;
  GLint f = linear ? GL_LINEAR : GL_NEAREST;
  // Acts on the bound texture. GL's default minifying filter needs mipmaps, and a texture with
  // only level 0 would be incomplete under it; these filters read one level.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
}

static void TextureUploadCompressed(TextureFormat format, bool sRGB, int level, int width,
                                    int height, size_t byteSize, const void* pixels) {
  GLenum internal = TextureCompressedFormat(format, sRGB);
  if (!internal) {
    if (sRGB)
      LOGE("sRGB compressed texture is unsupported.");
    else
      LOGE("compressed texture is unsupported.");
    return;
  }
  // GL requires byteSize to match the 4x4 blocks exactly, 8 bytes each for DXT1 and 16 for DXT5: a
  // 64x64 DXT1 image is 16 * 16 * 8 = 2048 bytes.
  glCompressedTexImage2D(GL_TEXTURE_2D, level, internal, width, height, 0, GLsizei(byteSize),
                         pixels);
}

// Leaves the texture bound. Null pixels reserve storage without filling it. TEXFMT_BGRA8 data is
// reordered in the caller's own memory, so passing the same buffer again would swap it back.
void TextureUpload(GraphicsId texture, TextureFormat format, bool sRGB, int level, int width,
                   int height, size_t byteSize, void* pixels) {
  TextureBind(texture, false);
  // Compressed formats have negative codes.
  if (format < 0) {
    TextureUploadCompressed(format, sRGB, level, width, height, byteSize, pixels);
    return;
  }
  TextureFormatInfo info;
  if (!ASSERT(TextureFormatLookup(format, &info), "texture format %d", int(format))) return;
  size_t needed = TextureImageBytes(width, height, info.bytesPerPixel);
  // GL is not told the size of the memory and would read past the end of a short buffer; surplus
  // bytes are ignored.
  if (pixels && byteSize < needed) {
    LOGE("Texture of %dx%d needs %zu bytes, %zu given.", width, height, needed, byteSize);
    return;
  }
  if (pixels && format == TEXFMT_BGRA8) {
    uint8_t* p = static_cast<uint8_t*>(pixels);
    // Four-byte pixels need no row padding, so the image is one unbroken run.
    for (size_t i = 0; i < size_t(width) * size_t(height); i++, p += 4) {
      uint8_t blue = p[0];
      p[0] = p[2];
      p[2] = blue;
    }
  }
  glTexImage2D(GL_TEXTURE_2D, level, info.internalFormat, width, height, 0, info.pixelFormat,
               GL_UNSIGNED_BYTE, pixels);
}

// Creates the name and its filters only; there is no image until TextureUpload gives it one.
GraphicsId TextureCreateEmpty(int filter) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  TextureBind(texture, false);
  TextureFilterSet(filter);
  return texture;
}

GraphicsId TextureCreate(int width, int height, size_t byteSize, TextureFormat format, bool sRGB,
                         int filter, void* pixels) {
  GraphicsId texture = TextureCreateEmpty(filter);
  TextureUpload(texture, format, sRGB, 0, width, height, byteSize, pixels);
  // The id is returned even when the upload was refused, in which case the texture has no image.
  return texture;
}

void TextureBind(GraphicsId texture, bool force) {
  // force sends the bind even when the cache already shows this texture.
  if ((cache.texture == texture && !force) || !IdFits(texture)) return;
  glBindTexture(GL_TEXTURE_2D, Name(texture));
  bindCount++;
  cache.texture = texture;
}

void TextureDelete(GraphicsId texture) {
  if (!IdFits(texture)) return;
  // Any bound texture is released, not just this one, so the cache cannot keep an id that GL may
  // hand out again.
  if (cache.texture) {
    glBindTexture(GL_TEXTURE_2D, 0);
    cache.texture = 0;
  }
  GLuint name = Name(texture);
  glDeleteTextures(1, &name);
}
