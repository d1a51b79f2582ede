// The shell's first services: the user data folder (where every file the game writes goes),
// the log file in it and the local store with its helper.
#pragma once

// Every file the game writes in the user data folder, its temporary copy included, has a name
// of at most this many characters; the folder must leave room for it in a path.
constexpr int USERFILE_NAME_LONGEST = 32;

// Makes the user data folder and sets both folders; opens the log file there; starts the
// local store and creates its helper. Without a usable folder it shows the missing-folder box
// and ends the process with exit code 101, having written nothing.
void MainInitSteam();
// At shut-down, after the statistics were stored: their answer is delivered, then the helper
// and the store go.
void MainExitSteam();

// Keeps the previous run's "quellmoorlog.txt" as "quellmoorlog.old.txt" and opens a new one,
// line-buffered, as the log file; its first line names it. False when it cannot be opened
// (logging goes on without a file).
bool MainLogFileOpen(const char* folder);
