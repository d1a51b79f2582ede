// Real file-system failures for the tests of writers, without a seam in the game's code: a
// file-size limit makes every write past a byte count fail as a full disk does, a socket
// stands where a file is to be written as a device would, and a child process without root's
// rights meets a read-only folder as a player would.
#pragma once
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

// While it lives, writes that would take a file past `bytes` fail (EFBIG) instead of raising
// SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(size_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldSignal_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lim = saved_;
    lim.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t oldSignal_ = SIG_DFL;
};

// Leaves a socket file at `path` with no one listening: no regular file, and opening it fails
// at once, so a writer that wrongly opened or replaced it harms nothing outside the test's
// own folder (unlike a device such as /dev/full). False when it cannot be made.
inline bool SocketFileMake(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) close(fd);
  return bound;
}

// Makes `folder` read-only and runs `body` in a child process that cannot write there (it
// drops root's rights first, since root writes anywhere); the folder's mode is restored
// afterwards. Returns body's result (0 for a pass) or -1 when the child did not finish.
inline int RunWithReadOnlyFolder(const std::string& folder, const std::function<int()>& body) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return -1;
  chmod(folder.c_str(), 0555);
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    _exit(body());
  }
  int status = 0;
  bool done = child > 0 && waitpid(child, &status, 0) == child;
  chmod(folder.c_str(), st.st_mode & 07777);
  return done && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
