// From start to end on the window thread: MainWindow, its job frame, the event loop.
#pragma once
#include <functional>

#include "job_frame.h"
#include "main_window.h"

namespace chenglan::qt {

// Makes MainWindow with its job frame, shows it and runs the event loop until
// the window is closed. Then calls `end` with the exit code (0) while the
// window and the job frame still exist: a job's worker may still be using them,
// so the program ends the process there instead of returning. `afterShow` runs
// once the window is shown, before the loop (tests use it). A QApplication must exist.
void ProgramMain(const JobSettings& settings, const std::function<void(int exitCode)>& end,
                const std::function<void(MainWindow&)>& afterShow = {});

}  // namespace chenglan::qt
