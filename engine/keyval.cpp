#include "engine/keyval.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/files.h"
#include "engine/log.h"

// One pair of the text, as offsets into it: `start` at the pair's leading backslash, `keyEnd`
// at the backslash after the key, `valueEnd` at the next backslash or the terminator.
struct KeyValPair {
  int start;
  int keyEnd;
  int valueEnd;
};

static int KeyValFieldEnd(const char* text, int from) {
  while (text[from] && text[from] != '\\') from++;
  return from;
}

// Walks the pairs from the first backslash. Text before it is not a pair and is kept as it
// is; a trailing key without its backslash and value is not a pair either. Returns the
// number of bytes that the complete pairs (and any text before them) take, and the pair
// whose key equals `key` in *found when there is one.
static int KeyValWalk(const char* text, const char* key, KeyValPair* found) {
  size_t keyLen = key ? strlen(key) : 0;
  int p = KeyValFieldEnd(text, 0);
  while (text[p] == '\\') {
    int keyEnd = KeyValFieldEnd(text, p + 1);
    if (text[keyEnd] != '\\') break;
    int valueEnd = KeyValFieldEnd(text, keyEnd + 1);
    if (key && found && size_t(keyEnd - p - 1) == keyLen &&
        memcmp(text + p + 1, key, keyLen) == 0) {
      *found = {p, keyEnd, valueEnd};
      key = nullptr;  // the first pair wins; keep walking only to measure
    }
    p = valueEnd;
  }
  return p;
}

static bool KeyValFind(const char* text, const char* key, KeyValPair* pair) {
  pair->start = -1;
  KeyValWalk(text, key, pair);
  return pair->start >= 0;
}

KeyVal::KeyVal() { memset(m_buffer, 0, sizeof m_buffer); }

bool KeyVal::GetString(const char* key, char* out, int size, const char* defaultText) const {
  if (!ASSERT(out && size > 0)) return false;
  KeyValPair pair;
  if (!key || !KeyValFind(m_buffer, key, &pair)) {
    snprintf(out, size_t(size), "%s", defaultText ? defaultText : "");
    return false;
  }
  int n = pair.valueEnd - pair.keyEnd - 1;
  if (n > size - 1) n = size - 1;
  memcpy(out, m_buffer + pair.keyEnd + 1, size_t(n));
  out[n] = 0;
  return true;
}

int KeyVal::GetInt(const char* key, int defaultValue) const {
  char value[256];
  return GetString(key, value, sizeof value, "") ? atoi(value) : defaultValue;
}

float KeyVal::GetFloat(const char* key, float defaultValue) const {
  char value[256];
  return GetString(key, value, sizeof value, "") ? float(atof(value)) : defaultValue;
}

void KeyVal::SetString(const char* key, const char* value) {
  if (!key) return;
  if (strchr(key, '\\') || (value && strchr(value, '\\'))) {
    LOGE("Setting '%s' refused: keys and values hold no backslash.", key);
    return;
  }
  int len = int(strlen(m_buffer));
  // Every pair of the key goes: a file with a key twice would otherwise keep its first
  // value ahead of every new one.
  KeyValPair pair;
  while (KeyValFind(m_buffer, key, &pair)) {
    memmove(m_buffer + pair.start, m_buffer + pair.valueEnd, size_t(len - pair.valueEnd + 1));
    len -= pair.valueEnd - pair.start;
  }
  if (!value || !value[0]) return;

  // A dangling key at the end (a cut or hand-edited file) would pair with the new key and
  // shift every pair after it; it is not a setting, so it goes.
  len = KeyValWalk(m_buffer, nullptr, nullptr);
  m_buffer[len] = 0;

  long long newLen = len + 2 + (long long)strlen(key) + (long long)strlen(value);
  if (!ASSERT(newLen < c_bufferLimit)) return;
  snprintf(m_buffer + len, size_t(c_bufferLimit - len), "%c%s%c%s", '\\', key, '\\', value);
}

void KeyVal::SetInt(const char* key, int value) {
  char text[32];
  snprintf(text, sizeof text, "%d", value);
  SetString(key, text);
}

void KeyVal::SetFloat(const char* key, float value) {
  char text[64];
  snprintf(text, sizeof text, "%g", double(value));
  SetString(key, text);
}

bool KeyVal::ReadFile(const char* name) {
  m_buffer[0] = 0;
  FileHandle file = FileOpenRead(name, true);
  if (!file) return false;
  size_t n = FileRead(file, m_buffer, c_bufferLimit - 1);
  FileClose(file);
  m_buffer[n] = 0;
  return true;
}

bool KeyVal::WriteFile(const char* name) const {
  FileHandle file = FileOpenWrite(name, true);
  if (!file) {
    LOGW("Could not create the settings file %s.", name);
    return false;
  }
  size_t count = strlen(m_buffer) + 1;
  size_t written = FileWrite(file, m_buffer, count);
  FileClose(file);
  if (written != count) {
    LOGE("Wrote %zu of %zu bytes of the settings file %s.", written, count, name);
    return false;
  }
  return true;
}
