#include "start_up.h"

#include <cstdio>
#include <cstdlib>

#include "app_icon.h"
#include "file_dialog.h"
#include "qt_job_window.h"
#include "qt_translations.h"
#include "start_folder.h"
#include "terminal_title.h"

namespace chenglan::qt {

bool CanShowWindow() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  std::fputs(
      "chenglan-dedup: no display (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
      "The window needs a graphical session. Without one, run the command-line\n"
      "companion on the files instead: chenglan-dedup-cli FILE...\n",
      stderr);
  return false;
}

ProgramApplication::ProgramApplication(int& argc, char** argv) : app_(argc, argv) {
  QApplication::setWindowIcon(AppIcon());
  // Ties the window to its menu entry (and so its icon) on Wayland desktops.
  QGuiApplication::setDesktopFileName(QStringLiteral("chenglan-dedup"));
  InstallQtTranslations(qtTexts_);
}

JobSettings SystemJobSettings() {
  // The open dialog starts where the user works, not where the program lies.
  JobSettings settings{.dialogs = &SystemDialogBackend(),
                       .dialogStartFolder = ThisDialogStartFolder()};
  // Linux lists end their lines with LF; Windows lists copied over keep CR LF.
  settings.run.lineEnds = LineEndRule::Auto;
  // A long run's percent in the title of the terminal the lines go to.
  settings.run.meter = StandardOutputTitleMeter();
  return settings;
}

void ProgramMain(const JobSettings& settings, const std::function<void(int exitCode)>& end,
                 const std::function<void(MainWindow&)>& afterShow) {
  // Only MainWindow's close ends the loop, also while a job's dialog is open.
  const bool quitOnLastWindow = QApplication::quitOnLastWindowClosed();
  QApplication::setQuitOnLastWindowClosed(false);
  MainWindow window([] { QCoreApplication::exit(0); });
  QtJobWindow jobs(window, settings);
  window.ShowCentred();
  if (afterShow) afterShow(window);
  const int exitCode = QApplication::exec();
  QApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
  end(exitCode);
}

}  // namespace chenglan::qt
