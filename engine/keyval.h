// KeyVal: the settings store. One text buffer of pairs laid back to back, each a backslash,
// the key, a backslash and the value ("\Debug\0\VidVsync\1\AudVolume\0.8"); the same text,
// followed by one NUL, is the settings file. Pairs stand in the order they were last set.
//
// The text is read pair by pair from its first backslash: a key is only ever matched at a
// pair's start, never inside a value, so a hand-edited file such as "\A\B\C" cannot make a
// lookup of B find A's value, nor a set of B cut A's pair.
#pragma once

class KeyVal {
 public:
  static constexpr int c_bufferLimit = 1024;  // bytes, terminator included

  KeyVal();  // the empty text

  // Copies the key's value into out (at most size - 1 characters, always terminated) and
  // returns true; a missing key copies the default instead and returns false.
  bool GetString(const char* key, char* out, int size, const char* defaultText) const;
  int GetInt(const char* key, int defaultValue) const;        // atoi of the value
  float GetFloat(const char* key, float defaultValue) const;  // atof of the value

  // Removes every pair of the key, then appends the new one at the end (dropping a trailing
  // key that has no value, which would otherwise pair up with it). An empty or null value only
  // removes. A pair that does not fit the buffer is refused with a log line, and the key is
  // then absent. A key or value holding a backslash is refused with a log line and changes
  // nothing.
  void SetString(const char* key, const char* value);
  void SetInt(const char* key, int value);      // "%d"
  void SetFloat(const char* key, float value);  // "%g"

  // The settings file in the user data folder. Reading takes the file's first
  // c_bufferLimit - 1 bytes as they are and ends the text right after them, so a short or
  // cut file leaves nothing of the old buffer behind; a missing file empties the store and
  // returns false. Writing stores the text and its terminator (strlen + 1 bytes); false with
  // a log line when the file cannot be created or written whole.
  bool ReadFile(const char* name);
  bool WriteFile(const char* name) const;

  // The whole text; the buffer holds c_bufferLimit bytes.
  const char* Text() const { return m_buffer; }

  char m_buffer[c_bufferLimit];
};
