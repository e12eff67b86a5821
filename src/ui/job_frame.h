// The frame of one job, shared by both windows: ask for a file, run the dedup
// on it, enable the button again.
#pragma once
#include <cstdint>
#include <string>

#include "run_dedup.h"

namespace chenglan {

class DialogBackend;

// What a job may ask of the window. Each toolkit hands the call over to its
// window thread and answers with the state of that moment; no lock of ours.
class JobWindow {
 public:
  virtual ~JobWindow() = default;
  virtual void SetOpenButtonEnabled(bool enabled) = 0;  // 按钮1
  virtual bool IsMode1RadioChecked() = 0;               // 单选框_方式1
  virtual bool IsMode2RadioChecked() = 0;               // 单选框_方式2
};

struct JobSettings {
  // The dialogs (SystemDialogBackend() in the program); never null. Passed in,
  // so that the frame does not tie itself to one platform.
  const DialogBackend* dialogs = nullptr;
  // Where the open-file dialog starts, without a trailing separator: the
  // executable folder on Windows, the folder the user works in on Linux.
  std::string dialogStartFolder;
  // Passed on to the run (progress sink, file system); defaults for the program.
  DedupOptions run;
};

// The mode queries: 1 when the radio button is checked at the moment of the call.
int32_t IsMode1Checked(JobWindow& window);
int32_t IsMode2Checked(JobWindow& window);

// The body of a job's worker thread. Enables the button again exactly once.
void DedupJob(JobWindow& window, const JobSettings& settings);

}  // namespace chenglan
