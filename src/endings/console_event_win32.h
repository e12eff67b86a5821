// What a console event (Ctrl+C, Ctrl+Break, close, log-off, shut-down) does
// to a run, apart from the handler that the system calls.
#pragma once
#include <windows.h>

#include "live_temporaries.h"

namespace chenglan {

// Removes live's files (live may be null), then ends through end with
// STATUS_CONTROL_C_EXIT, the code of an unhandled Ctrl+C: a caller must not
// read the ending as success. end is ExitProcess in the program.
void EndOnConsoleEvent(LiveTemporaries* live, void (*end)(UINT code));

}  // namespace chenglan
