// File helpers: every file the game reads or writes is named relative to one of two folders,
// the read-only program folder (the executable's own directory, which holds data/) or the
// user data folder (saved game, settings, log, generated planets). The helpers never log:
// a failure is a null handle, a short count or a size of 0, and the caller decides.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct FixedString;

// An open file. The descriptor is wrapped because 0 is a valid descriptor; a handle that
// tests false is "no file".
struct FileHandle {
  int fd = -1;
  explicit operator bool() const { return fd >= 0; }
};

enum FileAccess { FILE_ACCESS_READ, FILE_ACCESS_WRITE };
enum FileDisposition { FILE_OPEN_EXISTING, FILE_CREATE_ALWAYS };

// Sets both folders (before any other thread starts); returns true.
bool FileSetFolders(const char* userFolder, const char* programFolder);
const char* FileGetProgramFolder();
const char* FileGetUserFolder();  // empty until set or after FileClearUserFolder
void FileClearUserFolder();  // at shut-down, after the path-planning thread has stopped

// The name is relative to the user data folder when `userFolder` is true, else to the
// program folder. A path "folder/name" longer than a FixedString holds opens nothing, and so
// does a folder that is not set: a cut path would name some other file.
FileHandle FileOpen(const char* name, bool userFolder, FileAccess access,
                    FileDisposition disposition);
FileHandle FileOpenRead(const char* name, bool userFolder);   // an existing regular file
FileHandle FileOpenWrite(const char* name, bool userFolder);  // created or truncated
bool FileExists(const char* name, bool userFolder);            // true when it opens for reading
void FileRemove(const char* name, bool userFolder);            // a missing file is no error

// Move the whole count unless the file ends or fails first; return the bytes moved
// (0 for a null handle).
size_t FileRead(FileHandle file, void* buffer, size_t count);
size_t FileWrite(FileHandle file, const void* buffer, size_t count);
size_t FileSize(FileHandle file);  // 0 for a null handle or a failed query
// The bytes between the file's position and its end into *left; false, with *left untouched,
// when that cannot be known (a null handle, a pipe or other stream).
bool FileBytesLeft(FileHandle file, size_t* left);
void FileClose(FileHandle file);   // ignores a null handle

// The whole regular file at the full `path` into *bytes (a generated planet, a model). False,
// with *bytes empty, when it cannot be opened, is no regular file, holds more than `limit`
// bytes or fails while read. A file that shrinks while read is judged by what was read.
bool FileReadWhole(const char* path, size_t limit, std::vector<uint8_t>* bytes);

// Replaces the whole file `name` by `size` bytes, or leaves it exactly as it was: the bytes
// go to "<name>.tmp" beside it with every write checked, which is flushed to disk, closed,
// renamed over `name`, and the folder is flushed so that the rename survives a power cut.
// On a failure before the rename the temporary file is removed, `name` keeps its old bytes
// and the result is false; `failure` (may be null) then names the step and the system's
// reason, for the caller's one log line. Once renamed the new file stands: a folder that
// refuses to be flushed (some file systems do) does not turn that into a failure.
bool FileWriteAtomic(const char* name, bool userFolder, const void* data, size_t size,
                     FixedString* failure);
// The same for a file named by its full path (a generated planet's surface and topology).
// Refuses a path that names something other than a regular file, such as a device.
bool FileWriteAtomicPath(const char* path, const void* data, size_t size,
                         FixedString* failure);
// The same for a file whose bytes lie in pieces, written one after the other (a header and a
// large body need not be copied into one buffer first).
struct FilePiece {
  const void* data;
  size_t size;
};
bool FileWriteAtomicPieces(const char* path, const FilePiece* pieces, int count,
                           FixedString* failure);

// Gives the file `name` a second name `linkName` in the same folder (a hard link), replacing
// an older file of that name; false when the system refuses.
bool FileLinkReplace(const char* name, const char* linkName, bool userFolder);

// A file that lives in memory only, for building a record whole before it is written out;
// null when the system has none to give. Close it with FileClose.
FileHandle FileOpenMemory();
// Reads count bytes from `offset` on without moving the file's position; returns the bytes
// moved (fewer when the file ends first, 0 for a null handle).
size_t FileReadAt(FileHandle file, size_t offset, void* buffer, size_t count);

// The directory of the running executable (from /proc/self/exe); false with a log line when
// it cannot be read or does not fit.
bool FileProgramFolderFind(FixedString* folder);
// The user data folder: $XDG_DATA_HOME/quellmoor when that variable holds an absolute path,
// else ~/.local/share/quellmoor. Creates the missing directories (mode 0700) and returns
// false with a log line when that fails or the path does not fit, with room left for a file
// name of `longestName` characters. On failure `reason`, when given, names the folder and
// what went wrong, in words for the player; `folder` is left as it was.
bool FileUserFolderMake(FixedString* folder, int longestName = 0, FixedString* reason = nullptr);
