// How the process ends when it is told to from outside: the files being
// written are removed first, and the ending is the usual one.
#pragma once
#include "live_temporaries.h"

namespace chenglan {

// Called once at start, before any thread: every signal that ends a process
// by default and can be caught (POSIX: SIGINT, SIGTERM, SIGHUP, SIGQUIT, the
// user and real-time signals, the faults...) or the console's Ctrl+C,
// Ctrl+Break, close, log-off and shut-down events (Windows) remove live's
// files and then end the process as they would have;
// SIGPIPE is ignored, so that a reader of the progress lines who goes away
// costs nothing but those lines.
void RemoveTemporariesOnEnding(LiveTemporaries& live);

}  // namespace chenglan
