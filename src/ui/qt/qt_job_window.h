// The job frame's window on Qt: the worker's calls are handed over to the
// window thread, which reads or sets the controls at that moment.
#pragma once
#include "job_frame.h"
#include "main_window.h"

namespace chenglan::qt {

class QtJobWindow : public JobWindow {
 public:
  // Starts a job at every click of the window's open button. The window must
  // outlive every job (the program never destroys it before the process ends).
  // Without dialogs in the settings the jobs use SystemDialogBackend().
  QtJobWindow(MainWindow& window, JobSettings settings);

  void SetOpenButtonEnabled(bool enabled) override;
  bool IsMode1RadioChecked() override;
  bool IsMode2RadioChecked() override;

  // On the window thread: disables the button and starts DedupJob on a thread of
  // its own, which is let go at once.
  void OnOpenFileClick();

 private:
  MainWindow& window_;
  const JobSettings settings_;
};

}  // namespace chenglan::qt
