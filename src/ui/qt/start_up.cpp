#include "start_up.h"

#include <QApplication>

#include "qt_job_window.h"

namespace chenglan::qt {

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
