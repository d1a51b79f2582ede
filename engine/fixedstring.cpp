#include "engine/fixedstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Puts n characters from src at the start of the text and zeroes everything after them.
// memmove, because src may lie inside this very text.
static void FixedStringSet(FixedString* s, const char* src, size_t n) {
  memmove(s->text, src, n);
  memset(s->text + n, 0, sizeof s->text - n);
  s->length = uint8_t(n);
}

void FixedString::Assign(const char* src) {
  if (!src) {
    Clear();
    return;
  }
  FixedStringSet(this, src, strnlen(src, MAXLEN));
}

// A record that skipped Repair may hold a length byte of 255; the operations that build on
// the present length never index past the array even then.
static size_t FixedStringLength(const FixedString* s) {
  return s->length > FixedString::MAXLEN ? size_t(FixedString::MAXLEN) : s->length;
}

void FixedString::Append(const char* src) {
  if (!src) return;
  size_t len = FixedStringLength(this);
  size_t n = strnlen(src, MAXLEN - len);
  memmove(text + len, src, n);
  length = uint8_t(len + n);
  text[length] = 0;
}

const char* FixedString::Format(const char* fmt, ...) {
  // Format into a scratch buffer first: an argument may be this string's own text.
  char out[sizeof text];
  va_list args;
  va_start(args, fmt);
  int r = vsnprintf(out, sizeof out, fmt, args);
  va_end(args);
  if (r < 0) {
    Clear();
    return text;
  }
  FixedStringSet(this, out, r > MAXLEN ? size_t(MAXLEN) : size_t(r));
  return text;
}

void FixedString::Clear() {
  length = 0;
  memset(text, 0, sizeof text);
}

void FixedString::Truncate(int n) {
  if (n < 0) return;
  int rest = int(FixedStringLength(this)) - n;
  length = uint8_t(rest < 0 ? 0 : rest);
  text[length] = 0;
}

const char* FixedString::GetBaseName() const {
  const char* slash = strrchr(text, '/');
  return slash ? slash + 1 : text;
}

void FixedString::AssignStem(const char* path) {
  if (!path) {
    Clear();
    return;
  }
  const char* slash = strrchr(path, '/');
  const char* start = slash ? slash + 1 : path;
  const char* dot = strrchr(start, '.');
  size_t n = dot ? size_t(dot - start) : strlen(start);
  FixedStringSet(this, start, n > size_t(MAXLEN) ? size_t(MAXLEN) : n);
}

void FixedString::Repair() {
  size_t n = length > MAXLEN ? size_t(MAXLEN) : length;
  length = uint8_t(strnlen(text, n));
  text[length] = 0;
}
