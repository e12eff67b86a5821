// Helpers for tests that make real windows (Wine needs a display: xvfb-run).
#pragma once
#include <windows.h>

#include <cstdlib>
#include <string>

#include "message_loop.h"

namespace chenglan::testing {

inline bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

// Handles the calling thread's messages as the program's loop does until
// done() holds; false if it still does not after 30 s (a hang, not a timing).
template <class Done>
bool PumpUntil(HWND window, Done done) {
  const ULONGLONG giveUp = GetTickCount64() + 30000;
  MSG message;
  while (!done()) {
    if (GetTickCount64() > giveUp) return false;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
      win32::ProcessLoopMessage(window, message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  return true;
}

// Handles every message waiting now, and those they post in turn.
inline void PumpPending(HWND window) {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    win32::ProcessLoopMessage(window, message);
}

// A key pressed and released in the control, as the keyboard would queue it.
inline void PressKey(HWND control, UINT key) {
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC)) << 16;
  PostMessageA(control, WM_KEYDOWN, key, scan | 1);
  PostMessageA(control, WM_KEYUP, key, scan | 1 | (LPARAM{3} << 30));
}

// Holds the keys down, as far as GetKeyState on this thread can tell, while it lives.
class HeldKeys {
 public:
  explicit HeldKeys(std::initializer_list<int> keys) {
    GetKeyboardState(saved_);
    BYTE state[256];
    GetKeyboardState(state);
    for (int key : keys) state[key] = 0x80;
    SetKeyboardState(state);
  }
  ~HeldKeys() { SetKeyboardState(saved_); }
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;

 private:
  BYTE saved_[256];
};

inline std::string WindowText(HWND window) {
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

inline std::string ClassOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// A Unix path as Wine's Windows side names it: the Unix root is drive Z:.
inline std::string WindowsPathOf(std::string path) {
  if (path.empty() || path[0] != '/') return path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

}  // namespace chenglan::testing
