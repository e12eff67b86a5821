// The system's dialog functions in the table, and the backend over them.
#include <cstddef>

#include "system_dialogs.h"

// Windows' headers turn RtlMoveMemory into memmove; the table holds kernel32's.
#undef RtlMoveMemory

extern "C" {
// kernel32 exports RtlMoveMemory as a function of its own.
__declspec(dllimport) VOID WINAPI
    RtlMoveMemory(PVOID destination, const VOID* source, SIZE_T bytes);
// msvfw32's preview dialogs, declared here rather than through <vfw.h>, whose
// macro would rename GetOpenFileNamePreview; the unsuffixed name is the ANSI one.
__declspec(dllimport) BOOL WINAPI GetOpenFileNamePreview(LPOPENFILENAMEA dialog);
__declspec(dllimport) BOOL WINAPI GetSaveFileNamePreviewA(LPOPENFILENAMEA dialog);
}

#if defined(__i386__)
// The 32-bit layouts the dialogs are written for. OPENFILENAME_SIZE_VERSION_400A
// is not a constant expression; this is its definition.
static_assert(offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == 76);
static_assert(sizeof(CHOOSEFONTA) == 60);
#endif
static_assert(sizeof(LOGFONTA) == 60);

namespace chenglan {
namespace {

void PumpWaitingMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) && message.message != WM_QUIT) {
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) break;
    if (message.message == WM_QUIT) {
      // Posted by another thread between the two looks: it stays queued.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

Win32DialogTable MakeSystemDialogTable() {
  Win32DialogTable table;
  table.GetActiveWindow = ::GetActiveWindow;
  table.lstrcpyA = ::lstrcpyA;
  table.GetOpenFileNameA = ::GetOpenFileNameA;
  table.GetOpenFileNamePreview = ::GetOpenFileNamePreview;
  table.GetSaveFileNameA = ::GetSaveFileNameA;
  table.GetSaveFileNamePreviewA = ::GetSaveFileNamePreviewA;
  table.ChooseFontA = ::ChooseFontA;
  table.GetDC = ::GetDC;
  table.ReleaseDC = ::ReleaseDC;
  table.GetDeviceCaps = ::GetDeviceCaps;
  table.MulDiv = ::MulDiv;
  table.GlobalAlloc = ::GlobalAlloc;
  table.GlobalFree = ::GlobalFree;
  table.RtlMoveMemory = ::RtlMoveMemory;
  table.PumpMessages = PumpWaitingMessages;
  return table;
}

}  // namespace

const Win32DialogTable& SystemDialogTable() {
  // Made once and never changed: read-only after start-up.
  static const Win32DialogTable table = MakeSystemDialogTable();
  return table;
}

const DialogBackend& SystemDialogBackend() {
  static const Win32DialogBackend backend(SystemDialogTable());
  return backend;
}

}  // namespace chenglan
