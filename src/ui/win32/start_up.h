// The program from its start to its end.
#pragma once
#include <memory>

#include "main_window.h"

namespace chenglan::win32 {

// Makes MainWindow and shows it, not modal, and returns at once. Does not look
// at whether the window could be made: the message loop does.
std::unique_ptr<MainWindow> StartUp(JobSettings settings);

// StartUp, then the message loop while the window exists, then the end of the
// process with exit code 0. A job still under way ends with the process, after
// `beforeEnd` (which removes the file the job was writing); when the user's
// session ends, `beforeEnd` runs before the window answers the system.
[[noreturn]] void ProgramMain(JobSettings settings, void (*beforeEnd)() = nullptr);

// What the program's jobs use: the system's dialogs, console and files, and
// the directory of the executable.
JobSettings SystemJobSettings();

}  // namespace chenglan::win32
