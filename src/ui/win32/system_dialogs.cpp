// The table of dialog functions on Windows: the system's own.
#include <cstddef>

#include "dialog_platform.h"
#include "file_dialog.h"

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

DialogPlatform MakeSystemDialogPlatform() {
  DialogPlatform platform;
  platform.GetActiveWindow = ::GetActiveWindow;
  platform.lstrcpyA = ::lstrcpyA;
  platform.GetOpenFileNameA = ::GetOpenFileNameA;
  platform.GetOpenFileNamePreview = ::GetOpenFileNamePreview;
  platform.GetSaveFileNameA = ::GetSaveFileNameA;
  platform.GetSaveFileNamePreviewA = ::GetSaveFileNamePreviewA;
  platform.ChooseFontA = ::ChooseFontA;
  platform.GetDC = ::GetDC;
  platform.ReleaseDC = ::ReleaseDC;
  platform.GetDeviceCaps = ::GetDeviceCaps;
  platform.MulDiv = ::MulDiv;
  platform.GlobalAlloc = ::GlobalAlloc;
  platform.GlobalFree = ::GlobalFree;
  platform.RtlMoveMemory = ::RtlMoveMemory;
  platform.PumpMessages = PumpWaitingMessages;
  return platform;
}

}  // namespace

const DialogPlatform& SystemDialogPlatform() {
  // Made once and never changed: read-only after start-up.
  static const DialogPlatform platform = MakeSystemDialogPlatform();
  return platform;
}

}  // namespace chenglan
