#include "message_loop.h"

namespace chenglan::win32 {
namespace {

bool IsEscapeIn(HWND window, const MSG& message) {
  return message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
         (message.hwnd == window || IsChild(window, message.hwnd));
}

bool IsModifierDown() {
  return GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0;
}

}  // namespace

void ProcessLoopMessage(HWND window, MSG message) {
  if (IsEscapeIn(window, message)) {
    // Taken here, before any control sees it: the note box keeps every other
    // key, and in dialog mode would close its parent even with a modifier held.
    if (!IsModifierDown()) SendMessageA(window, WM_CLOSE, 0, 0);
    return;
  }
  if (IsWindow(window) && IsDialogMessageA(window, &message)) return;
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

void PumpMessages(HWND window) {
  MSG message;
  while (IsWindow(window)) {
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) break;
    ProcessLoopMessage(window, message);
  }
}

}  // namespace chenglan::win32
