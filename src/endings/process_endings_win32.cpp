#include <windows.h>

#include "console_event_win32.h"
#include "process_endings.h"

namespace chenglan {
namespace {

// The control handler runs on a thread of its own and reaches only a global; set once.
LiveTemporaries* g_live = nullptr;

BOOL WINAPI RemoveAndEnd(DWORD) {
  EndOnConsoleEvent(
      g_live, +[](UINT code) { ExitProcess(code); });
  return TRUE;
}

}  // namespace

void EndOnConsoleEvent(LiveTemporaries* live, void (*end)(UINT code)) {
  if (live) live->RemoveAll();
  end(STATUS_CONTROL_C_EXIT);
}

void RemoveTemporariesOnEnding(LiveTemporaries& live) {
  g_live = &live;
  SetConsoleCtrlHandler(RemoveAndEnd, TRUE);
}

void RemoveFileNow(const char* path) noexcept { DeleteFileA(path); }

}  // namespace chenglan
