// The program from its start to its end, on the window thread.
#pragma once
#include <QApplication>
#include <QTranslator>
#include <functional>

#include "job_frame.h"
#include "main_window.h"

namespace chenglan::qt {

// Whether a window can be shown: a display or a Qt platform is named. When not,
// says on standard error what to do instead.
bool CanShowWindow();

// The program's application: its icon, its desktop entry, and Qt's own texts
// in the dialogs in the user's language where Qt has them.
class ProgramApplication {
 public:
  ProgramApplication(int& argc, char** argv);

 private:
  QApplication app_;
  QTranslator qtTexts_;
};

// What the program's jobs use: the system's dialogs starting in the folder the
// user works in, the line ends of Linux lists, and the percent of a long run in
// the terminal's title. The file system is the caller's to add. A QApplication
// must exist.
JobSettings SystemJobSettings();

// Makes MainWindow with its job frame, shows it and runs the event loop until
// the window is closed. Then calls `end` with the exit code (0) while the
// window and the job frame still exist: a job's worker may still be using them,
// so the program ends the process there instead of returning. `afterShow` runs
// once the window is shown, before the loop (tests use it). A QApplication must exist.
void ProgramMain(const JobSettings& settings, const std::function<void(int exitCode)>& end,
                 const std::function<void(MainWindow&)>& afterShow = {});

}  // namespace chenglan::qt
