// What a job asks of MainWindow, through the window system, and the click
// handler that starts a job.
#pragma once
#include "main_window.h"

namespace chenglan::win32 {

// Called on the worker thread. The window system hands both calls over to the
// window thread, so they need no lock of ours and see the state of the moment.
class Win32JobWindow final : public JobWindow {
 public:
  explicit Win32JobWindow(const MainWindowControls& controls)
      : openButton_(controls.openButton),
        mode1Radio_(controls.mode1Radio),
        mode2Radio_(controls.mode2Radio) {}

  void SetOpenButtonEnabled(bool enabled) override;
  bool IsMode1RadioChecked() override;
  bool IsMode2RadioChecked() override;

 private:
  HWND openButton_;
  HWND mode1Radio_;
  HWND mode2Radio_;
};

// 按钮1's click, on the window thread: disables the button and starts a worker
// thread running DedupJob, which it lets go at once. If no thread can be
// started the button stays disabled.
void OnOpenFileClick(const MainWindowControls& controls, const JobSettings& settings);

}  // namespace chenglan::win32
