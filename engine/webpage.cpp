/*
 * Runs the desktop's opener as a child process and remembers its pid until it has ended. The first
 * webPageChildCount entries of the array are the children not yet reaped, in no particular order;
 * WebPageOpen appends to them and WebPageReap closes the gaps.
 */
#include "engine/webpage.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "engine/log.h"

extern char** environ;

static const char* const c_webPageOpener = "xdg-open";
static pid_t webPageChildren[WEBPAGE_CHILDREN];
static int webPageChildCount;

bool WebPageAvailable() {
  const char* path = getenv("PATH");
  if (!path) return false;
  char candidate[4096];
  for (const char* dir = path; *dir;) {
    // "/usr/bin::/bin" is tried as "/usr/bin", "." and "/bin".
    size_t len = strcspn(dir, ":");
    // An empty entry means the working folder, which spawnp would search too.
    int n = snprintf(candidate, sizeof candidate, "%.*s%s%s", int(len), len ? dir : ".", "/",
                     c_webPageOpener);
    struct stat st;
    // A path too long for the array is skipped, not tried cut short. The regular-file test matters
    // because folders can pass X_OK too.
    if (n > 0 && size_t(n) < sizeof candidate && stat(candidate, &st) == 0 &&
        S_ISREG(st.st_mode) && access(candidate, X_OK) == 0)
      return true;
    dir += len;
    if (*dir == ':') dir++;
  }
  return false;
}

bool WebPageOpen(const char* target) {
  // Frees the slots of ended children first, so they do not count against the limit.
  WebPageReap();
  if (webPageChildCount == WEBPAGE_CHILDREN) {
    LOGE("Cannot open %s: %d pages are still opening.", target, WEBPAGE_CHILDREN);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; fd++)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(c_webPageOpener), const_cast<char*>(target), nullptr};
  pid_t pid = -1;
  // Returns the error number itself instead of setting errno. Success only means that the child
  // started; its exit status is not looked at later.
  int error = posix_spawnp(&pid, c_webPageOpener, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    LOGE("Cannot start %s for %s: %s", c_webPageOpener, target, strerror(error));
    return false;
  }
  webPageChildren[webPageChildCount++] = pid;
  return true;
}

void WebPageReap() {
  // The index moves on only past a child that stays. A freed slot receives the last pid, which
  // must be polled next: with three children and the first ended, the third moves to slot 0.
  for (int i = 0; i < webPageChildCount;) {
    int status = 0;
    pid_t r = waitpid(webPageChildren[i], &status, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) {
      i++;
      continue;
    }
    // Ended (or somebody else reaped it): the slot is free.
    webPageChildren[i] = webPageChildren[--webPageChildCount];
  }
}

int WebPageRunning() { return webPageChildCount; }
