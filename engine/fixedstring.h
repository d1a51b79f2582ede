// FixedString: the one string type. A 256-byte record (a length byte and at most 254
// characters, always NUL-terminated) that never allocates, is copied by assignment and is
// written to saved games as it is. Every operation cuts at 254 characters without a message.
#pragma once
#include <cstdint>
#include <type_traits>

struct FixedString {
  static constexpr int MAXLEN = 254;

  uint8_t length;  // at most MAXLEN
  char text[255];  // text[length] == 0; operations that assign leave the bytes after it 0

  FixedString() { Clear(); }

  // Every operation accepts a source that points into this string's own text.
  void Assign(const char* src);  // null leaves the string empty
  void Append(const char* src);  // null changes nothing
  // printf-style; returns `text` so a caller can format and pass it on in one expression.
  const char* Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void Clear();
  void Truncate(int n);  // drops the last n characters; n < 0 changes nothing
  // The text after the last '/', or the whole text when there is none.
  const char* GetBaseName() const;
  // The part of `path` between its last '/' and its last '.' ("data/props/pine.geo" -> "pine").
  void AssignStem(const char* path);

  // Restores the invariant of a record read raw from a file, which may carry any bytes:
  // the length is clamped to MAXLEN and to the first NUL, and the text is terminated there.
  void Repair();
};

// Saved games and topology files hold FixedStrings as raw 256-byte records.
static_assert(sizeof(FixedString) == 256, "FixedString is a 256-byte record");
static_assert(std::is_trivially_copyable_v<FixedString>, "FixedString is copied as raw bytes");
