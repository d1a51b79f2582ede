// One checked routine per saved record: the same code writes and reads a component, so the two
// cannot drift apart. Reading trusts nothing: a short read or a refused value makes the
// record fail (a sticky flag, one log line), and every later move does nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/files.h"
#include "engine/fixedstring.h"

struct RecordIo {
  FileHandle file;
  bool writing;
  const char* what;  // the record's name in messages ("globe", "trees", ...)
  bool failed = false;
  size_t bytes = 0;  // moved so far

  RecordIo(FileHandle f, bool write, const char* recordName)
      : file(f), writing(write), what(recordName) {}

  // Moves count bytes. A short write is reported (as the assertion `condition`), counted as
  // it went and fails the record; a short read fails the record.
  bool Raw(void* data, size_t count, const char* condition);
  template <class T>
  bool Value(T& v, const char* condition) { return Raw(&v, sizeof v, condition); }

  // Reading only: refuses the record unless at least count bytes are left in the file, so a
  // count from the file sizes no allocation that the file cannot fill.
  bool Expect(size_t count);
  // Reading only: refuses the record unless ok, with the reason in the log line. Returns ok.
  bool Check(bool ok, const char* reason);
  bool reading() const { return !writing; }
};

// Short writes so far on this thread, in any record. A writer of several records compares it
// before and after each one, so that it stops at the first failure.
uint32_t RecordWriteFailures();

// A FixedString read raw is usable only when its text ends where its length byte says.
bool FixedStringIsSound(const FixedString& s);
