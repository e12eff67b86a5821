#include <windows.h>

#include "process_endings.h"

namespace chenglan {
namespace {

// The control handler runs on a thread of its own and reaches only a global; set once.
LiveTemporaries* g_live = nullptr;

BOOL WINAPI RemoveAndGoOn(DWORD) {
  if (g_live) g_live->RemoveAll();
  return FALSE;  // the next handler, the system's, ends the process as usual
}

}  // namespace

void RemoveTemporariesOnEnding(LiveTemporaries& live) {
  g_live = &live;
  SetConsoleCtrlHandler(RemoveAndGoOn, TRUE);
}

void RemoveFileNow(const char* path) noexcept { DeleteFileA(path); }

}  // namespace chenglan
