// Opens pages (local HTML files) in the desktop's browser through "xdg-open". Each opening is
// a child process with its standard streams on /dev/null; the pump reaps the ones that ended,
// so none is left a zombie. Main thread only.
#pragma once

constexpr int WEBPAGE_CHILDREN = 16;  // openings at once; a further one is refused

// True when "xdg-open" is an executable file in a folder of PATH.
bool WebPageAvailable();
// Starts "xdg-open target"; false, with a log line, when it cannot be started.
bool WebPageOpen(const char* target);
// Reaps the children that have ended (never waits, never touches other children).
void WebPageReap();
int WebPageRunning();  // children started and not yet reaped
