/*
 * Helpers for showing the Qt backend's dialogs. They check that a QApplication exists and find the
 * caller's owner window. A dialog runs in a nested event loop so that only its parent is blocked.
 * Warnings and questions are shown as window-modal message boxes, and the screen's vertical DPI is
 * read on the window thread.
 */
#include "dialog_runner.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QScreen>

#include "window_thread.h"

namespace chenglan::qt {

// False when there is no application instance, or when it is only a QCoreApplication or
// QGuiApplication.
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QWidget* CallersActiveWindow() {
  if (!HaveWidgets() || !OnWindowThread()) return nullptr;
  return QApplication::activeWindow();
}

int ExecDialog(QDialog& dialog) {
  dialog.setWindowModality(dialog.parentWidget() != nullptr ? Qt::WindowModal : Qt::NonModal);
  // Not exec(): it would block every window of the program.
  QEventLoop loop;
  bool finished = false;
  // The flag tells a finished dialog apart from the loop ending for another reason, which counts
  // as 0.
  QObject::connect(&dialog, &QDialog::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
  loop.exec(QEventLoop::DialogExec);
  // Hidden in both cases, so a dialog still open when the loop ended does not stay on screen.
  dialog.hide();
  return finished && dialog.result() == QDialog::Accepted ? 1 : 0;
}

void Warn(QWidget* over, const QString& text) {
  // `over` must not be null: its title becomes the box's title and it owns the box.
  QMessageBox box(QMessageBox::Warning, over->windowTitle(), text, QMessageBox::Ok, over);
  box.setWindowModality(Qt::WindowModal);
  box.exec();
}

bool AskYesNo(QWidget* over, const QString& text) {
  QMessageBox box(QMessageBox::Warning, over->windowTitle(), text,
                  QMessageBox::Yes | QMessageBox::No, over);
  box.setWindowModality(Qt::WindowModal);
  return box.exec() == QMessageBox::Yes;
}

int ScreenPixelsPerInchY() {
  constexpr int kDefaultPixelsPerInch = 96;
  if (!HaveWidgets()) return kDefaultPixelsPerInch;
  // The value is read on the window thread and rounded to whole dots; without a primary screen it
  // is 96.
  return CallOnWindowThread([] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? kDefaultPixelsPerInch : qRound(screen->logicalDotsPerInchY());
  });
}

}  // namespace chenglan::qt
