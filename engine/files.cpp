#include "engine/files.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/fixedstring.h"
#include "engine/log.h"

static FixedString FileFolderInitial(const char* text) {
  FixedString folder;
  folder.Assign(text);
  return folder;
}

// The user folder stays empty, and opens nothing, until the shell has made it; the program
// folder starts as the working directory until the shell finds the executable's own.
static FixedString fileUserFolder;
static FixedString fileProgramFolder = FileFolderInitial(".");

bool FileSetFolders(const char* userFolder, const char* programFolder) {
  fileUserFolder.Assign(userFolder);
  fileProgramFolder.Assign(programFolder);
  return true;
}

const char* FileGetProgramFolder() { return fileProgramFolder.text; }
const char* FileGetUserFolder() { return fileUserFolder.text; }

void FileClearUserFolder() { fileUserFolder.Clear(); }

// "folder/name" into path; false when the folder is not set or the whole path does not fit.
static bool FilePathCompose(FixedString* path, const char* name, bool userFolder) {
  const FixedString& folder = userFolder ? fileUserFolder : fileProgramFolder;
  if (!name || folder.length == 0) return false;
  if (size_t(folder.length) + 1 + strlen(name) > size_t(FixedString::MAXLEN)) return false;
  path->Format("%s/%s", folder.text, name);
  return true;
}

FileHandle FileOpen(const char* name, bool userFolder, FileAccess access,
                    FileDisposition disposition) {
  FixedString path;
  if (!FilePathCompose(&path, name, userFolder)) return FileHandle{};
  int flags = O_CLOEXEC | (access == FILE_ACCESS_WRITE ? O_WRONLY : O_RDONLY);
  if (disposition == FILE_CREATE_ALWAYS) flags |= O_CREAT | O_TRUNC;
  int fd;
  do {
    fd = open(path.text, flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FileHandle{};
  // A directory opens for reading on Linux; the callers want files only.
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return FileHandle{};
  }
  return FileHandle{fd};
}

FileHandle FileOpenRead(const char* name, bool userFolder) {
  return FileOpen(name, userFolder, FILE_ACCESS_READ, FILE_OPEN_EXISTING);
}

FileHandle FileOpenWrite(const char* name, bool userFolder) {
  return FileOpen(name, userFolder, FILE_ACCESS_WRITE, FILE_CREATE_ALWAYS);
}

bool FileExists(const char* name, bool userFolder) {
  FileHandle file = FileOpenRead(name, userFolder);
  FileClose(file);
  return bool(file);
}

void FileRemove(const char* name, bool userFolder) {
  FixedString path;
  if (FilePathCompose(&path, name, userFolder)) remove(path.text);
}

bool FileLinkReplace(const char* name, const char* linkName, bool userFolder) {
  FixedString from, to;
  if (!FilePathCompose(&from, name, userFolder) || !FilePathCompose(&to, linkName, userFolder)) {
    return false;
  }
  if (unlink(to.text) != 0 && errno != ENOENT) return false;
  return link(from.text, to.text) == 0;
}

size_t FileRead(FileHandle file, void* buffer, size_t count) {
  if (!file) return 0;
  size_t done = 0;
  while (done < count) {
    ssize_t n = read(file.fd, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

size_t FileWrite(FileHandle file, const void* buffer, size_t count) {
  if (!file) return 0;
  size_t done = 0;
  while (done < count) {
    ssize_t n = write(file.fd, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

size_t FileSize(FileHandle file) {
  struct stat st;
  if (!file || fstat(file.fd, &st) != 0 || st.st_size < 0) return 0;
  return size_t(st.st_size);
}

bool FileBytesLeft(FileHandle file, size_t* left) {
  struct stat st;
  if (!file || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  off_t at = lseek(file.fd, 0, SEEK_CUR);
  if (at < 0) return false;
  *left = st.st_size > at ? size_t(st.st_size - at) : 0;
  return true;
}

bool FileReadWhole(const char* path, size_t limit, std::vector<uint8_t>* bytes) {
  bytes->clear();
  int fd;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= limit;
  if (ok) bytes->resize(size_t(st.st_size));
  size_t got = 0;
  while (ok && got < bytes->size()) {
    ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fd);
  bytes->resize(ok ? got : 0);
  return ok;
}

void FileClose(FileHandle file) {
  // Linux frees the descriptor even when close reports EINTR, so it is never retried.
  if (file) close(file.fd);
}

size_t FileReadAt(FileHandle file, size_t offset, void* buffer, size_t count) {
  if (!file) return 0;
  size_t done = 0;
  while (done < count) {
    ssize_t n = pread(file.fd, static_cast<char*>(buffer) + done, count - done,
                      off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

FileHandle FileOpenMemory() {
  int fd = memfd_create("record", MFD_CLOEXEC);
  return FileHandle{fd >= 0 ? fd : -1};
}

static bool FileAtomicFailed(FixedString* failure, const char* step, const char* path, int err) {
  if (failure) failure->Format("%s %s: %s", step, path, strerror(err));
  return false;
}

// Writes the whole buffer; 0, or the errno of the first write that failed (a write that
// moves nothing counts as a full disk).
static int FileWriteWhole(int fd, const void* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, static_cast<const char*>(data) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += size_t(n);
  }
  return 0;
}

// Flushes the folder that holds `path`, so that a rename in it is on disk.
static void FileFolderSync(const char* path) {
  char folder[FixedString::MAXLEN + 1];
  snprintf(folder, sizeof folder, "%s", path);
  char* slash = strrchr(folder, '/');
  if (!slash) return;
  slash[slash == folder ? 1 : 0] = 0;
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool FileWriteAtomic(const char* name, bool userFolder, const void* data, size_t size,
                     FixedString* failure) {
  FixedString path;
  if (!FilePathCompose(&path, name, userFolder) || path.length + 4 > FixedString::MAXLEN) {
    if (failure) failure->Format("%s: no folder, or the path is too long", name ? name : "");
    return false;
  }
  return FileWriteAtomicPath(path.text, data, size, failure);
}

bool FileWriteAtomicPath(const char* path, const void* data, size_t size,
                         FixedString* failure) {
  const FilePiece whole = {data, size};
  return FileWriteAtomicPieces(path, &whole, 1, failure);
}

bool FileWriteAtomicPieces(const char* path, const FilePiece* pieces, int count,
                           FixedString* failure) {
  FixedString temp;
  if (!path || strlen(path) + 4 > size_t(FixedString::MAXLEN)) {
    if (failure) failure->Format("%s: the path is too long", path ? path : "");
    return false;
  }
  // Only a file is replaced: a rename over a device (/dev/full, say) would put a plain file
  // in its place. One over a folder fails at the rename.
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    if (failure) failure->Format("replace %s: not a regular file", path);
    return false;
  }
  temp.Format("%s.tmp", path);
  int fd;
  do {
    fd = open(temp.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FileAtomicFailed(failure, "create", temp.text, errno);
  int err = 0;
  for (int i = 0; i < count && !err; i++) err = FileWriteWhole(fd, pieces[i].data, pieces[i].size);
  const char* step = "write";
  if (!err && fsync(fd) != 0) {
    err = errno;
    step = "flush";
  }
  // Linux frees the descriptor even when close fails, so it is closed exactly once; a failed
  // close can mean lost bytes, so it fails the write.
  if (close(fd) != 0 && !err) {
    err = errno;
    step = "close";
  }
  if (!err && rename(temp.text, path) != 0) {
    err = errno;
    step = "rename";
  }
  if (err) {
    unlink(temp.text);
    return FileAtomicFailed(failure, step, temp.text, err);
  }
  FileFolderSync(path);
  return true;
}

bool FileProgramFolderFind(FixedString* folder) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0 || size_t(n) >= sizeof exe - 1) {
    LOGE("Cannot read the program's path from /proc/self/exe.");
    return false;
  }
  exe[n] = 0;
  char* slash = strrchr(exe, '/');
  if (!slash) {
    LOGE("The program's path %s names no folder.", exe);
    return false;
  }
  // The executable in the root directory keeps "/" as its folder.
  slash[slash == exe ? 1 : 0] = 0;
  if (strlen(exe) > size_t(FixedString::MAXLEN)) {
    LOGE("The program folder %s is too long.", exe);
    return false;
  }
  folder->Assign(exe);
  return true;
}

static const char* FileHomeFolder() {
  const char* home = getenv("HOME");
  if (home && home[0]) return home;
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir && pw->pw_dir[0] ? pw->pw_dir : nullptr;
}

// Creates every missing directory of an absolute path. Errors on the way (a parent that
// exists but is not writable, say) only matter if the folder itself is missing at the end.
// `error` receives the errno of the last step that failed, for the player's message.
static bool FileFolderCreate(const char* path, int* error) {
  char partial[FixedString::MAXLEN + 1];
  snprintf(partial, sizeof partial, "%s", path);
  *error = 0;
  for (char* p = partial + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = 0;
    if (mkdir(partial, 0700) != 0 && errno != EEXIST) *error = errno;
    *p = '/';
  }
  if (mkdir(partial, 0700) != 0 && errno != EEXIST) *error = errno;
  struct stat st;
  if (stat(partial, &st) == 0 && S_ISDIR(st.st_mode)) return true;
  if (*error == 0) *error = ENOTDIR;
  return false;
}

bool FileUserFolderMake(FixedString* folder, int longestName, FixedString* reason) {
  FixedString unused;
  if (!reason) reason = &unused;
  // A relative XDG_DATA_HOME is invalid and is ignored, as the base-directory rules say.
  const char* xdg = getenv("XDG_DATA_HOME");
  bool useXdg = xdg && xdg[0] == '/';
  const char* base = useXdg ? xdg : FileHomeFolder();
  const char* rest = useXdg ? "quellmoor" : ".local/share/quellmoor";
  if (!base) {
    LOGE("Cannot find a home folder for the user data folder.");
    reason->Assign("Neither XDG_DATA_HOME nor HOME names a folder for the game's data.");
    return false;
  }
  // Checked before anything is created, so a folder too deep for the game's own files is
  // never left behind.
  size_t need = strlen(base) + 1 + strlen(rest) + (longestName > 0 ? 1 + size_t(longestName) : 0);
  if (need > size_t(FixedString::MAXLEN)) {
    LOGE("The user data folder under %s is too long.", base);
    // The reason leads and the folder follows: a long folder is cut, the reason never.
    reason->Format("The folder is too deep for the game's files (their paths would pass %d "
                   "characters): %s/%s", FixedString::MAXLEN, base, rest);
    return false;
  }
  FixedString path;
  path.Format("%s/%s", base, rest);
  int error = 0;
  if (!FileFolderCreate(path.text, &error)) {
    LOGE("Cannot create the user data folder %s.", path.text);
    reason->Format("The folder cannot be created (%s): %s", strerror(error), path.text);
    return false;
  }
  if (access(path.text, W_OK | X_OK) != 0) {
    LOGE("Cannot write in the user data folder %s.", path.text);
    reason->Format("The folder cannot be written (%s): %s", strerror(errno), path.text);
    return false;
  }
  *folder = path;
  return true;
}
