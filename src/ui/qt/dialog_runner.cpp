#include "dialog_runner.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QScreen>

#include "window_thread.h"

namespace chenglan::qt {
namespace {

constexpr int kDefaultPixelsPerInch = 96;

int ScreenPixelsPerInch(bool vertical) {
  if (!HaveWidgets()) return kDefaultPixelsPerInch;
  return RunOnWindowThread([vertical] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return kDefaultPixelsPerInch;
    return qRound(vertical ? screen->logicalDotsPerInchY() : screen->logicalDotsPerInchX());
  });
}

}  // namespace

bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QWidget* OwnerWidget(HWND owner) {
  if (owner == nullptr) return nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (reinterpret_cast<HWND>(window) == owner && window->isVisible()) return window;
  }
  return nullptr;
}

int RunDialog(QDialog& dialog) {
  dialog.setWindowModality(dialog.parentWidget() != nullptr ? Qt::WindowModal : Qt::NonModal);
  // Not exec(): it would block every window of the program.
  QEventLoop loop;
  bool finished = false;
  QObject::connect(&dialog, &QDialog::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
  loop.exec(QEventLoop::DialogExec);
  dialog.hide();
  return finished && dialog.result() == QDialog::Accepted ? 1 : 0;
}

void Warn(QWidget* over, const QString& text) {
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

int ScreenPixelsPerInchY() { return ScreenPixelsPerInch(true); }
int ScreenPixelsPerInchX() { return ScreenPixelsPerInch(false); }

}  // namespace chenglan::qt
