#include "app/startup.h"

#include <unistd.h>

#include <cstdio>

#include "app/msgbox.h"
#include "engine/files.h"
#include "engine/fixedstring.h"
#include "engine/log.h"
#include "engine/steamhelper.h"
#include "engine/store.h"

static constexpr int c_exitNoUserFolder = 101;

[[noreturn]] static void MainMissingFolderExit(const char* reason) {
  char text[1024];
  snprintf(text, sizeof text,
           "Quellmoor keeps your saved game, settings and log in a folder of its own, and cannot "
           "use it.\n%s\nWithout it, the game does not know where on your hard disk to save "
           "the game data.\n",
           reason);
  MessageBoxShow("Missing user data folder", text);
  _exit(c_exitNoUserFolder);
}

bool MainLogFileOpen(const char* folder) {
  FixedString path, old;
  path.Format("%s/quellmoorlog.txt", folder);
  old.Format("%s/quellmoorlog.old.txt", folder);
  rename(path.text, old.text);  // there is none on the first run
  FILE* file = fopen(path.text, "we");
  // Line by line, so what was logged before a kill or a hang is on the disk.
  if (file) setvbuf(file, nullptr, _IOLBF, BUFSIZ);
  logFile = file;
  LOGI("%s log file at %s.", file ? "Opened" : "Could not open", path.text);
  return file != nullptr;
}

void MainInitSteam() {
  FixedString folder, reason, program;
  if (!FileUserFolderMake(&folder, USERFILE_NAME_LONGEST, &reason))
    MainMissingFolderExit(reason.text);
  if (!FileProgramFolderFind(&program)) program.Assign(".");
  FileSetFolders(folder.text, program.text);
  LOGI("User data folder is '%s'", folder.text);
  MainLogFileOpen(folder.text);
  LOGI("%s initialize steam.", StoreInit() ? "Did" : "Could not");
  SteamCreateHelper();
}

void MainExitSteam() {
  SteamRunCallbacks();  // the answer to the store at shut-down, so its outcome is logged
  SteamDestroyHelper();
  StoreShutdown();
}
