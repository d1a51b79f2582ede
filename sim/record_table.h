// Helpers for the saved record of a fixed-capacity table: a count, then each field's array
// of that many entries in turn.
#pragma once
#include <cstddef>
#include <cstdint>

#include "planet/record.h"

// Reading only: refuses the record unless the saved count lies in 0..max and the file still
// holds bytesEach bytes for every entry. Writing always passes.
inline bool RecordTableCountFits(RecordIo& io, int32_t cnt, int32_t max, size_t bytesEach,
                                 const char* reason) {
  return io.Check(cnt >= 0 && cnt <= max, reason) && io.Expect(bytesEach * (size_t)cnt);
}

// Moves the first n entries of the member array f; a short write is reported with its name.
#define RECORD_TABLE_ARRAY(io, f, n) \
  (io).Raw(f, (n) * sizeof f[0], "written == m_cnt*sizeof(" #f "[0])")
