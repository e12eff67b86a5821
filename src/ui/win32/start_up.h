// The program from its start to its end.
#pragma once
#include <functional>
#include <memory>

#include "main_window.h"

namespace chenglan::win32 {

// What the program's jobs use: the system's dialogs and console, and the
// executable folder. The file system is the caller's to add.
JobSettings SystemJobSettings();

// Makes MainWindow and shows it, not modal, and returns at once. Does not look
// at whether the window could be made: the message loop does.
std::unique_ptr<MainWindow> StartUp(JobSettings settings);

// StartUp, then the message loop while the window exists. Then calls `end`
// with the exit code (0) while the window still exists: a job's worker may
// still be using it, so the program ends the process there instead of
// returning. `afterShow` runs once the window is shown, before the loop.
void ProgramMain(const JobSettings& settings, const std::function<void(int exitCode)>& end,
                 const std::function<void(MainWindow&)>& afterShow = {});

}  // namespace chenglan::win32
