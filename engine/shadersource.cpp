// Reading shader files: includes expanded line by line, defines spliced in after "#version".
#include "engine/shadersource.h"

#include <cstring>

#include "engine/files.h"
#include "engine/fixedstring.h"
#include "engine/log.h"

// Declared ahead because the two expansion functions call each other: ShaderExpandLine calls this
// one for the text of an included file.
static bool ShaderExpand(const char* text, size_t size, const char* name, const char* folder,
                         int depth, std::string* out);

// The folder part of `path` ("data/shaders" of "data/shaders/a.glsl"; "." without one).
static void ShaderFolderOf(const char* path, FixedString* folder) {
  const char* slash = strrchr(path, '/');
  if (!slash) {
    folder->Format(".");
    return;
  }
  folder->Format("%.*s", int(slash - path), path);
}

static bool ShaderFileRead(const char* path, std::string* text) {
  FileHandle f = FileOpenRead(path, false);
  if (!f) {
    LOGE("Cannot open shader file '%s'", path);
    return false;
  }
  const size_t size = FileSize(f);
  // Checked before the resize, so the limit also bounds the allocation; a file of exactly 65536
  // bytes still passes.
  if (size == 0 || size > c_shaderFileLimit) {
    FileClose(f);
    LOGE("Shader file '%s' is empty or larger than %zu bytes", path, c_shaderFileLimit);
    return false;
  }
  text->resize(size);
  const size_t got = FileRead(f, text->data(), size);
  FileClose(f);
  if (got != size) {
    LOGE("Cannot read shader file '%s'", path);
    return false;
  }
  return true;
}

// The name between the quotes of an include line's rest, such as ` "a.glsl"  `; false for
// anything else, or a name that climbs out of the folder or is not a plain file name.
static bool ShaderIncludeName(const char* rest, size_t length, FixedString* name) {
  // For ` "a.glsl"  ` the opening quote is at 1, start becomes 2 and the closing quote is at 8, so
  // the name has 6 characters.
  size_t i = 0;
  while (i < length && (rest[i] == ' ' || rest[i] == '\t')) i++;
  if (i == length || rest[i] != '"') return false;
  size_t start = ++i;
  while (i < length && rest[i] != '"') i++;
  // Refuses a missing closing quote, an empty name, and a name that would leave no room for the
  // terminator in a FixedString.
  if (i == length || i == start || i - start >= sizeof name->text) return false;
  // Only blanks may follow the quote. '\r' counts as one because lines are split at '\n' alone, so
  // a file with CRLF endings keeps it here.
  size_t end = i++;
  while (i < length && (rest[i] == ' ' || rest[i] == '\t' || rest[i] == '\r')) i++;
  if (i != length) return false;
  // Without a separator the name cannot leave the folder; a zero byte would cut the formatted name
  // short.
  for (size_t k = start; k < end; k++)
    if (rest[k] == '/' || rest[k] == '\\' || rest[k] == '\0') return false;
  if (rest[start] == '.') return false;
  name->Format("%.*s", int(end - start), rest + start);
  return true;
}

// One line of `name`: copied, or replaced by the file it includes.
static bool ShaderExpandLine(const char* line, size_t length, const char* name,
                             const char* folder, int depth, std::string* out) {
  static const char c_include[] = "#include";
  const size_t n = sizeof c_include - 1;
  // Only "#include" at the very start of a line counts; an indented one is copied like other text.
  // A copied line gets a '\n' even when the file's last line had none.
  if (length < n || memcmp(line, c_include, n) != 0) {
    out->append(line, length);
    out->push_back('\n');
    return true;
  }
  FixedString included;
  if (!ShaderIncludeName(line + n, length - n, &included)) {
    LOGE("Shader file '%s' has a malformed include line", name);
    return false;
  }
  // The outermost text has depth 0, so includes are followed from depths 0 to 3 and a file reached
  // at depth 4 may not include another. This also ends a file that includes itself.
  if (depth >= c_shaderIncludeDepth) {
    LOGE("Shader file '%s' nests its includes deeper than %d", name, c_shaderIncludeDepth);
    return false;
  }
  FixedString path;
  path.Format("%s/%s", folder, included.text);
  std::string text;
  if (!ShaderFileRead(path.text, &text)) return false;
  // The folder is passed on unchanged, since an included name has no folder part. `text` must live
  // until this call returns, because the expansion reads from it.
  return ShaderExpand(text.data(), text.size(), path.text, folder, depth + 1, out);
}

static bool ShaderExpand(const char* text, size_t size, const char* name, const char* folder,
                         int depth, std::string* out) {
  size_t pos = 0;
  while (pos < size) {
    const void* found = memchr(text + pos, '\n', size - pos);
    // A last line without '\n' ends at size; pos then becomes size + 1, which ends the loop.
    size_t end = found ? size_t(static_cast<const char*>(found) - text) : size;
    if (!ShaderExpandLine(text + pos, end - pos, name, folder, depth, out)) return false;
    // `out` is shared by all depths, so this bounds the whole expansion, defines included, and not
    // just this file's part.
    if (out->size() > c_shaderSourceLimit) {
      LOGE("Shader file '%s' expands to more than %zu bytes", name, c_shaderSourceLimit);
      return false;
    }
    pos = end + 1;
  }
  return true;
}

bool ShaderSourceExpand(const char* text, size_t size, const char* name, const char* folder,
                        const char* defines, std::string* out) {
  out->clear();
  // The defines follow the "#version" line, which must stay first.
  size_t skip = 0;
  // For "#version 330\nvoid" the newline is at 12, so skip is 13 and the expansion starts at
  // "void". Text that does not begin with "#version" gets the defines at its very front.
  if (size >= 8 && memcmp(text, "#version", 8) == 0) {
    const void* found = memchr(text, '\n', size);
    skip = found ? size_t(static_cast<const char*>(found) - text) + 1 : size;
    out->append(text, skip);
    // Keeps the defines off the version line when that line is the whole text.
    if (!found) out->push_back('\n');
  }
  // Appended as they stand, so the last define must bring its own '\n' or it joins the first
  // source line.
  if (defines) out->append(defines);
  return ShaderExpand(text + skip, size - skip, name, folder, 0, out);
}

bool ShaderSourceLoad(const char* path, const char* defines, std::string* out) {
  std::string text;
  if (!ShaderFileRead(path, &text)) return false;
  FixedString folder;
  ShaderFolderOf(path, &folder);
  return ShaderSourceExpand(text.data(), text.size(), path, folder.text, defines, out);
}

GraphicsId ShaderLoad(ShaderType type, const char* path, const char* defines) {
  std::string source;
  GraphicsId shader = 0;
  if (ShaderSourceLoad(path, defines, &source))
    shader = ShaderCompile(type, source.data(), int(source.size()));
  if (!shader) LOGE("Failed to create shader for '%s'", path);
  return shader;
}
