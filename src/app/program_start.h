// What every program of the product sets up before its first job, in one
// place: the registry of the files being written, the endings that remove them
// (signals, console events, a closed window), and the machine's file system,
// which tells that registry of each file it writes. Process-wide by nature,
// so outside the library; each main calls StartProgram first.
#pragma once
#include "system/file_system.h"

namespace chenglan::app {

// Once, at start, before any thread: the endings are armed and the file system
// is made. It lives as long as the process.
FileSystem& StartProgram();

// Removes the files being written now; async-signal-safe.
void RemoveFilesBeingWritten() noexcept;

// Removes the files being written and ends the process at once with exitCode,
// without destructors and without waiting for a job's thread: for the windows,
// whose jobs may still run when the window closes.
[[noreturn]] void EndNow(int exitCode);

}  // namespace chenglan::app
