// The program on Linux: a window of Qt 6, the progress lines on the terminal it
// was started from.
#include <QApplication>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

#include "app_icon.h"
#include "file_dialog.h"
#include "live_temporaries.h"
#include "process_endings.h"
#include "qt_job_window.h"
#include "qt_translations.h"
#include "start_folder.h"
#include "start_up.h"
#include "terminal_title.h"

namespace {

// The files the jobs are writing, for the endings that do not wait for them.
chenglan::LiveTemporaries live;

bool HasDisplay() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::fputs(
        "chenglan-dedup: no display (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
        "The window needs a graphical session. Without one, run the command-line\n"
        "companion on the files instead: chenglan-dedup-cli FILE...\n",
        stderr);
    return 1;
  }
  chenglan::RemoveTemporariesOnEnding(live);
  const auto files = chenglan::NewSystemFileSystem(&live);
  QApplication app(argc, argv);
  QApplication::setWindowIcon(chenglan::qt::AppIcon());
  // Ties the window to its menu entry (and so its icon) on Wayland desktops.
  QGuiApplication::setDesktopFileName(QStringLiteral("chenglan-dedup"));
  // Qt's own texts in the dialogs, in the user's language where Qt has them.
  QTranslator qtTexts;
  chenglan::qt::InstallQtTranslations(qtTexts);

  chenglan::JobSettings settings;
  settings.dialogs = &chenglan::SystemDialogBackend();
  // Where the user works, not where the program lies.
  settings.runDirectory = chenglan::qt::ThisDialogStartFolder();
  // Linux lists end their lines with LF; Windows lists copied over keep CR LF.
  settings.run.lineEnds = chenglan::LineEndRule::Auto;
  settings.run.files = files.get();
  // A long run's percent in the title of the terminal the lines go to.
  settings.run.meter = chenglan::qt::StandardOutputTitleMeter();
  chenglan::qt::ProgramMain(settings, [](int exitCode) {
    // A job may still be running: end here, without destructors or waiting,
    // and without the file it was writing.
    live.RemoveAll();
    std::fflush(nullptr);
    std::_Exit(exitCode);
  });
  return 0;
}
