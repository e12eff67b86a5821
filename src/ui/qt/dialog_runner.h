// How the Qt backend's dialogs are shown: on the window thread, owned by the
// caller's active window, or by none.
#pragma once
#include <QString>

class QDialog;
class QWidget;

namespace chenglan::qt {

// True when a QApplication exists, without which no dialog can be shown.
bool HaveWidgets();

// The active window when called on the window thread, which alone has windows;
// null on any other thread.
QWidget* CallersActiveWindow();

// Shows the dialog, modal to its parent only (with no parent it blocks no
// window, as a dialog without an owner), and waits in an event loop of its own
// until it is closed. 1 when it was accepted; 0 when it was rejected or the
// program's event loop was told to end meanwhile.
int ExecDialog(QDialog& dialog);

// Message boxes over a dialog, modal to it.
void Warn(QWidget* over, const QString& text);
bool AskYesNo(QWidget* over, const QString& text);

// The screen's vertical logical resolution, in dots per inch; 96 without a screen.
int ScreenPixelsPerInchY();

}  // namespace chenglan::qt
