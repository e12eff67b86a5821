#include <windows.h>

#include "process_endings.h"

namespace chenglan {
namespace {

// The control handler runs on a thread of its own and reaches only a global; set once.
LiveTemporaries* g_live = nullptr;

// Every event ends the process as an unhandled Ctrl+C would, with
// STATUS_CONTROL_C_EXIT: a caller must not read the ending as success.
BOOL WINAPI RemoveAndEnd(DWORD) {
  if (g_live) g_live->RemoveAll();
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

void RemoveTemporariesOnEnding(LiveTemporaries& live) {
  g_live = &live;
  SetConsoleCtrlHandler(RemoveAndEnd, TRUE);
}

void RemoveFileNow(const char* path) noexcept { DeleteFileA(path); }

}  // namespace chenglan
