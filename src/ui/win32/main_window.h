// MainWindow on the Windows window system: the note box, 按钮1 and the group
// box with the two mode radio buttons.
#pragma once
#include <windows.h>

#include "job_frame.h"

namespace chenglan::win32 {

// Control identifiers. None is IDOK or IDCANCEL, so that Enter and Esc, which
// the dialog keys turn into those commands, never reach a control's handler.
inline constexpr int kNoteBoxId = 101;
inline constexpr int kOpenButtonId = 102;
inline constexpr int kModeGroupId = 103;
inline constexpr int kMode1RadioId = 104;
inline constexpr int kMode2RadioId = 105;

// The window class of MainWindow.
inline constexpr char kMainWindowClassName[] = "ChenglanDedupMainWindow";

struct MainWindowControls {
  HWND window = nullptr;
  HWND noteBox = nullptr;     // 编辑框1
  HWND openButton = nullptr;  // 按钮1
  HWND modeGroup = nullptr;   // 分组框1
  HWND mode1Radio = nullptr;  // 单选框_方式1, held by the group box
  HWND mode2Radio = nullptr;  // 单选框_方式2, held by the group box
};

class MainWindow {
 public:
  // Makes the window and its controls, hidden, on the calling thread, which
  // becomes the window thread. Controls().window is null when that failed.
  explicit MainWindow(JobSettings settings);
  // Destroys the window if it is still there.
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  const MainWindowControls& Controls() const { return controls_; }

  // Called when the user's session ends (log-off, shut-down, restart) while
  // the program runs: it removes the files being written. The system sends no
  // console event to a process with windows, and may end the process as soon
  // as the window has answered.
  void OnSessionEnd(void (*removeFiles)()) { sessionEnd_ = removeFiles; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void MakeControls();
  // Both radio buttons stay tab stops: the system takes the tab stop off a
  // radio button whenever it is unchecked.
  static void KeepTabStop(HWND radio);
  static LRESULT CALLBACK RadioProcedure(HWND radio, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR data);

  JobSettings settings_;
  MainWindowControls controls_;
  HWND focusBeforeDeactivation_ = nullptr;
  void (*sessionEnd_)() = nullptr;
};

}  // namespace chenglan::win32
