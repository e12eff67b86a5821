// The window thread's message loop, with the dialog keys and Esc.
#pragma once
#include <windows.h>

namespace chenglan::win32 {

// Handles one message taken from the window thread's queue: Esc without Ctrl,
// Shift or Alt in the window or any of its controls closes the window; Tab and
// the arrow keys move the focus as in a dialog; the rest is dispatched.
void ProcessLoopMessage(HWND window, MSG message);

// Runs while the window exists; returns at once when it does not.
void PumpMessages(HWND window);

}  // namespace chenglan::win32
