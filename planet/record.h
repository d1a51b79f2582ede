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

// -- Fixed-capacity tables -----------------------------------------------------------------
// A table's record is its count, then each field's array of that many entries in turn. Every
// table reads and writes in one shape: the count (RecordTableCount), the arrays
// (RECORD_TABLE_ARRAY), then, reading, one check of the first fault found in what was read
// (RecordTableSound). A refused read leaves the table empty; a record that stands ends with
// its "Serialized ..." log line.

// Reading only: refuses the record unless the saved count lies in 0..most (the reason reads
// "the depot count is outside 0..20" for `entry` "depot") and the file still holds bytesEach
// bytes for every entry, so no count from a file sizes more than the file can fill. Returns
// !io.failed; writing always passes.
bool RecordTableCount(RecordIo& io, int32_t cnt, int32_t most, size_t bytesEach,
                      const char* entry);

// Moves the first n entries of the member array f; a short write is reported with its name.
#define RECORD_TABLE_ARRAY(io, f, n) \
  (io).Raw(f, (n) * sizeof f[0], "written == m_cnt*sizeof(" #f "[0])")

// Reading only, after the arrays: `faultOf(&text)` names the first fault of the table as read,
// or returns null; it runs only when every read succeeded, so it may trust the counts it
// meets, and it may format its reason into `text`. Refuses the record with that fault.
// Returns !io.failed; writing always passes, so a save that fails part way never empties the
// table it was saving.
template <class FaultOf>
bool RecordTableSound(RecordIo& io, FaultOf faultOf) {
  if (io.writing) return true;
  if (!io.failed) {
    FixedString text;
    const char* fault = faultOf(&text);
    io.Check(fault == nullptr, fault);
  }
  return !io.failed;
}

// A fault reason from a table's own bounds: "<what> is outside <lo>..<hi>" formatted into
// text; returns its text.
const char* RecordBoundFault(FixedString* text, const char* what, int32_t lo, int32_t hi);
