/*
 * Runs one job of the window. It asks for an existing file through a FileDialog on the settings'
 * backend. Only when a path came back does it run RunDedup, whose mode callbacks read the radio
 * buttons at the moment they are called. It then enables the open button again.
 */
#include "job_frame.h"

#include "file_dialog.h"
#include "window_layout.h"

namespace chenglan {

int32_t IsMode1Checked(JobWindow& window) { return window.IsMode1RadioChecked() ? 1 : 0; }
int32_t IsMode2Checked(JobWindow& window) { return window.IsMode2RadioChecked() ? 1 : 0; }

void DedupJob(JobWindow& window, const JobSettings& settings) {
  std::string path;
  {
    // settings.dialogs is dereferenced, so it must be set.
    const FileDialog dialog(*settings.dialogs);
    path = dialog.OpenFile({.title = std::string(layout::kOpenDialogTitle),
                            .filter = std::string(layout::kOpenDialogFilter),
                            .initialDir = settings.dialogStartFolder,
                            .createPrompt = true,
                            .fileMustExist = true});
  }
  if (!path.empty()) {
    // The lambdas hold the window by reference, so it must outlive the run.
    RunDedup(
        path, [&window] { return IsMode1Checked(window); },
        [&window] { return IsMode2Checked(window); }, settings.run);
  }
  // Reached after a cancel as well as after the run.
  window.SetOpenButtonEnabled(true);
}

}  // namespace chenglan
