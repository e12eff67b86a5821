// MainWindow's messages: the click of 按钮1, keeping the keyboard focus on a
// control the way a dialog does, and the end of the user's session.
#include "main_window.h"

#include <commctrl.h>

#include "win32_job_window.h"

namespace chenglan::win32 {
namespace {

bool IsOwnControl(HWND window, HWND control) {
  return control != nullptr && IsChild(window, control);
}

// Moves the focus as a dialog would: an edit box that gets it by key has its text selected.
void FocusByKey(HWND control) {
  if (control == nullptr) return;
  if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
    SendMessageA(control, EM_SETSEL, 0, -1);
  SetFocus(control);
}

}  // namespace

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->controls_.window = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == WM_NCDESTROY) SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  if (self == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND window = controls_.window;
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kOpenButtonId && HIWORD(wParam) == BN_CLICKED &&
          reinterpret_cast<HWND>(lParam) == controls_.openButton) {
        OnOpenFileClick(controls_, settings_);
        return 0;
      }
      break;
    case WM_ACTIVATE:
      // The focused control comes back when the window is active again.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (IsOwnControl(window, focus)) focusBeforeDeactivation_ = focus;
      }
      break;
    case WM_SETFOCUS: {
      const HWND target = IsOwnControl(window, focusBeforeDeactivation_) ? focusBeforeDeactivation_
                                                                         : controls_.openButton;
      SetFocus(target);
      return 0;
    }
    case WM_QUERYENDSESSION:
      return TRUE;  // nothing to ask: the session may end
    case WM_ENDSESSION:
      // The session ends: the files being written go first, as when the
      // window is closed, and the program ends as a closed window ends it.
      if (wParam) {
        if (sessionEnd_) sessionEnd_();
        DestroyWindow(window);
        // Sent, not posted: the loop's GetMessage would not return for it.
        PostQuitMessage(0);
      }
      return 0;
    case WM_NEXTDLGCTL:
      // Sent by a multi-line edit box for Tab when the dialog keys are in use.
      if (LOWORD(lParam) != 0) {
        FocusByKey(reinterpret_cast<HWND>(wParam));
      } else {
        FocusByKey(GetNextDlgTabItem(window, GetFocus(), wParam != 0 ? TRUE : FALSE));
      }
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void MainWindow::KeepTabStop(HWND radio) {
  SetWindowSubclass(radio, &MainWindow::RadioProcedure, 0, 0);
}

LRESULT CALLBACK MainWindow::RadioProcedure(HWND radio, UINT message, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR, DWORD_PTR) {
  const LRESULT result = DefSubclassProc(radio, message, wParam, lParam);
  if (message == BM_SETCHECK) {
    const LONG style = GetWindowLongA(radio, GWL_STYLE);
    if (!(style & WS_TABSTOP)) SetWindowLongA(radio, GWL_STYLE, style | WS_TABSTOP);
  } else if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(radio, &MainWindow::RadioProcedure, 0);
  }
  return result;
}

}  // namespace chenglan::win32
