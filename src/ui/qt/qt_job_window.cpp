#include "qt_job_window.h"

#include <QPushButton>
#include <QRadioButton>
#include <system_error>
#include <thread>

#include "file_dialog.h"
#include "window_thread.h"

namespace chenglan::qt {
namespace {

JobSettings WithDialogs(JobSettings settings) {
  if (settings.dialogs == nullptr) settings.dialogs = &SystemDialogBackend();
  return settings;
}

}  // namespace

QtJobWindow::QtJobWindow(MainWindow& window, JobSettings settings)
    : window_(window), settings_(WithDialogs(std::move(settings))) {
  QObject::connect(window_.OpenButton(), &QPushButton::clicked, window_.OpenButton(),
                   [this] { OnOpenFileClick(); });
}

void QtJobWindow::SetOpenButtonEnabled(bool enabled) {
  CallOnWindowThread([this, enabled] { window_.OpenButton()->setEnabled(enabled); });
}

bool QtJobWindow::IsMode1RadioChecked() {
  return CallOnWindowThread([this] { return window_.Mode1Radio()->isChecked(); });
}

bool QtJobWindow::IsMode2RadioChecked() {
  return CallOnWindowThread([this] { return window_.Mode2Radio()->isChecked(); });
}

void QtJobWindow::OnOpenFileClick() {
  window_.OpenButton()->setEnabled(false);
  try {
    // The job owns its copy of the settings; nobody waits for it.
    std::thread([this, settings = settings_] { DedupJob(*this, settings); }).detach();
  } catch (const std::system_error&) {
    // No thread, no job: the button must not stay disabled for ever.
    window_.OpenButton()->setEnabled(true);
  }
}

}  // namespace chenglan::qt
