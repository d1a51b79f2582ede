/*
 * Turns strings into vertex buffers of triangles and draws them. TextPrepare lays a text out in
 * the static array, shifts the points for alignment and uploads them, after which the array is
 * free for the next text. TextDraw runs the same steps on a shared mesh that can outlive the call.
 */
#include "engine/text.h"

#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/vectorfont.h"

#include <cstring>

// Every text is laid out here before it goes into its buffer: no allocation per text.
static float textLayoutBuffer[c_textMaxTriangles * 6];
static TextMesh textShared;

// The layout runs right and down from pos with y pointing up, hence the opposite signs. A width of
// 10 centred gives dx -5; a height of 4 at "bottom" gives dy +4.
static void AlignOffset(const char* hAlign, const char* vAlign, float width, float height,
                        float* dx, float* dy) {
  *dx = 0.0f;
  *dy = 0.0f;
  if (hAlign && strcmp(hAlign, "center") == 0) *dx = -width * 0.5f;
  if (hAlign && strcmp(hAlign, "right") == 0) *dx = -width;
  if (vAlign && strcmp(vAlign, "center") == 0) *dy = height * 0.5f;
  if (vAlign && strcmp(vAlign, "bottom") == 0) *dy = height;
}

// Resets the mesh without deleting what it held, so a mesh in use must go through TextMeshDelete
// first, as TextDraw does.
bool TextPrepare(const char* text, const float pos[2], const float size[2], TextMesh* mesh,
                 const char* hAlign, const char* vAlign) {
  *mesh = TextMesh{};
  float width = 0.0f, height = 0.0f;
  const int triangles = VectorFontLayout(text, textLayoutBuffer, int(sizeof textLayoutBuffer),
                                         pos[0], pos[1], size[0], size[1], &width, &height);
  float dx, dy;
  AlignOffset(hAlign, vAlign, width, height, &dx, &dy);
  const int vertexCount = triangles * 3;
  if (dx != 0.0f || dy != 0.0f) {
    for (int i = 0; i < vertexCount; i++) {
      textLayoutBuffer[2 * i] += dx;
      textLayoutBuffer[2 * i + 1] += dy;
    }
  }
  // An empty text still gets a buffer, so every prepared mesh can be bound and drawn.
  const size_t bytes = vertexCount ? size_t(vertexCount) * 8 : 8;
  // One vertex is 8 bytes, two floats. For an empty text the uploaded point is whatever the array
  // holds; it is not drawn, as vertexCount is 0.
  const GraphicsId vbuf = VBufferCreate(bytes, textLayoutBuffer, false);
  const VLayoutAttrib attribs[1] = {VLAYOUT_FLOAT2};
  const GraphicsId vlay = vbuf ? VLayoutCreate(vbuf, 8, 1, attribs, 0, 0, 0) : 0;
  if (!vbuf || !vlay) {
    LOGE("Cannot make the mesh of the text '%.40s'.", text ? text : "");
    if (vbuf) VBufferDelete(vbuf);
    return false;
  }
  // Filled in only once both objects exist, so a failed call leaves the mesh empty.
  mesh->vbuf = vbuf;
  mesh->vlay = vlay;
  mesh->vertexCount = vertexCount;
  mesh->width = width;
  mesh->height = height;
  return true;
}

void TextMeshDelete(TextMesh* mesh) {
  if (mesh->vlay) VLayoutDelete(mesh->vlay);
  if (mesh->vbuf) VBufferDelete(mesh->vbuf);
  *mesh = TextMesh{};
}

void TextMeshDraw(const TextMesh& mesh) {
  if (!ASSERT(mesh.vbuf > 0) || !ASSERT(mesh.vlay > 0)) return;
  // A nonzero id may still be stale, so GL is asked whether it names a live object.
  if (!ASSERT(glIsBuffer(GLuint(mesh.vbuf))) || !ASSERT(glIsVertexArray(GLuint(mesh.vlay))))
    return;
  VLayoutBind(mesh.vlay);
  VBufferBind(mesh.vbuf);
  if (mesh.vertexCount > 0) glDrawArrays(GL_TRIANGLES, 0, mesh.vertexCount);
}

float TextDraw(const char* text, const float pos[2], const float size[2], const char* hAlign,
               const char* vAlign, bool prepare, bool release) {
  // For a shadowed text, the first call passes prepare without release and the second release
  // without prepare. If preparing fails, the draw below reports it and the width returned is -1.
  if (prepare) {
    TextMeshDelete(&textShared);
    TextPrepare(text, pos, size, &textShared, hAlign, vAlign);
  }
  TextMeshDraw(textShared);
  if (release) {
    TextMeshDelete(&textShared);
    return -1.0f;
  }
  return textShared.width;
}
