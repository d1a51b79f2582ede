// Text meshes in the vector font: a text laid out, aligned and put into a vertex buffer of
// 2-D points (attribute 0, two floats, no instances), drawn as plain triangles with no texture.
// The caller makes its text program current and fills its uniforms (placement, colour) before
// a draw; nothing here touches programs or uniform buffers. Main thread only: one layout
// buffer and one shared mesh serve every text.
#pragma once
#include "engine/graphicstypes.h"

// A text mesh made by TextPrepare; its owner deletes the two GL objects (TextMeshDelete).
struct TextMesh {
  GraphicsId vbuf = 0;
  GraphicsId vlay = 0;
  int vertexCount = 0;
  float width = -1.0f;   // in the units of pos and size; -1 before a layout
  float height = -1.0f;
};

// At most this many triangles per text; the glyphs past it are left out.
constexpr int c_textMaxTriangles = 8192;

// Lays text out at pos with a capital's cell of size (see VectorFontLayout) and moves it by
// its alignment: hAlign "center" (x by -width / 2) or "right" (x by -width); vAlign "center"
// (y by +height / 2) or "bottom" (y by +height, so the last line ends at pos). Any other word
// means no move: pos is then the left edge and the top of the first line. Makes the mesh's
// buffer and layout; false (and a mesh of 0 ids) when the GL layer refuses them.
bool TextPrepare(const char* text, const float pos[2], const float size[2], TextMesh* mesh,
                 const char* hAlign, const char* vAlign);
void TextMeshDelete(TextMesh* mesh);  // deletes what it holds and sets it back to empty
// Binds the mesh's layout and buffer through the cache and draws its triangles; a mesh with
// no objects is an assertion report and draws nothing.
void TextMeshDraw(const TextMesh& mesh);

// Draws text through one shared mesh. With prepare the mesh is made first (replacing, and
// deleting, one kept from before); then it is drawn. Without release the mesh is kept for the
// next call (a shadow and then the text over it, the caller changing only its uniforms) and
// its width is returned; with release it is deleted and -1 is returned.
float TextDraw(const char* text, const float pos[2], const float size[2], const char* hAlign,
               const char* vAlign, bool prepare, bool release);
