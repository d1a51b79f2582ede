/*
 * Rests the record moves and checks on one sticky flag: Raw moves bytes and adds up what went,
 * Check and Expect judge only when reading, and whichever fails first sets the flag, after which
 * the others return early without a second log line. RecordTableCount chains Check and Expect for
 * a table's count. A short write also raises a per-thread tally.
 */
#include "planet/record.h"

#include <cstring>

#include "engine/log.h"

static thread_local uint32_t recordWriteFailures = 0;

uint32_t RecordWriteFailures() { return recordWriteFailures; }

bool RecordIo::Raw(void* data, size_t count, const char* condition) {
  if (failed) return false;
  if (count == 0) return true;
  if (writing) {
    size_t written = FileWrite(file, data, count);
    bytes += written;
    // The first short write ends the record: one report, and nothing more is written after
    // a gap.
    if (written != count) {
      LogAssertFailed(condition, LOG_FILE_NAME, __LINE__);
      failed = true;
      recordWriteFailures++;
    }
    return !failed;
  }
  size_t got = FileRead(file, data, count);
  bytes += got;
  if (got != count) {
    LOGE("Saved %s record ends early: %zu of %zu bytes.", what, got, count);
    failed = true;
  }
  return !failed;
}

bool RecordIo::Check(bool ok, const char* reason) {
  // When writing, ok is ignored, so a caller can run the same checks in both directions.
  if (failed || writing) return !failed;
  if (!ok) {
    LOGE("Refused saved %s record: %s.", what, reason);
    failed = true;
  }
  return ok;
}

bool RecordIo::Expect(size_t count) {
  if (failed || writing) return !failed;
  size_t left = 0;
  if (!FileBytesLeft(file, &left)) return true;  // a stream: the reads themselves will tell
  if (left < count) {
    LOGE("Saved %s record ends early: %zu bytes left of %zu.", what, left, count);
    failed = true;
  }
  return !failed;
}

bool RecordTableCount(RecordIo& io, int32_t cnt, int32_t most, size_t bytesEach,
                      const char* entry) {
  if (io.writing) return true;
  if (io.failed) return false;
  if (cnt < 0 || cnt > most) {
    FixedString what, reason;
    what.Format("the %s count", entry);
    return io.Check(false, RecordBoundFault(&reason, what.text, 0, most));
  }
  return io.Expect(bytesEach * (size_t)cnt);
}

const char* RecordBoundFault(FixedString* text, const char* what, int32_t lo, int32_t hi) {
  return text->Format("%s is outside %d..%d", what, lo, hi);
}

bool FixedStringIsSound(const FixedString& s) {
  // The length is bounded first because it then indexes text; memchr refuses a zero inside the
  // stated length, where the text would end early.
  return s.length <= FixedString::MAXLEN && s.text[s.length] == 0 &&
         memchr(s.text, 0, s.length) == nullptr;
}
