// How the project's own common dialogs are shown on Qt: on the window thread,
// owned by the window that the caller names, or by none.
#pragma once
#include <QString>

#include "dialog_platform.h"

class QDialog;
class QWidget;

namespace chenglan::qt {

// True when a QApplication exists, without which no dialog can be shown.
bool HaveWidgets();

// The window behind a handle that GetActiveWindow handed out, when it is still
// one of the program's visible top-level windows; null otherwise.
QWidget* OwnerWidget(HWND owner);

// Shows the dialog, modal to its parent only (with no parent it blocks no
// window, as a dialog without an owner), and waits in an event loop of its own
// until it is closed. 1 when it was accepted; 0 when it was rejected or the
// program's event loop was told to end meanwhile.
int RunDialog(QDialog& dialog);

// Message boxes over a dialog, modal to it.
void Warn(QWidget* over, const QString& text);
bool AskYesNo(QWidget* over, const QString& text);

// The screen's logical resolution, in dots per inch; 96 without a screen.
int ScreenPixelsPerInchY();
int ScreenPixelsPerInchX();

}  // namespace chenglan::qt
