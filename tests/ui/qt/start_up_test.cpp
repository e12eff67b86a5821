// From start to end: the window is shown, the loop runs until it closes, and
// the end comes without waiting for a job.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <thread>

#include "fake_dialog_backend.h"
#include "qt_test_support.h"
#include "start_up.h"

namespace chenglan::qt {
namespace {

using chenglan::testing::FakeDialogBackend;
using chenglan::testing::Gate;
using chenglan::testing::SpinUntil;

TEST(StartUpTest, EscapeEndsTheLoopAndTheProgramEndsWithExitCodeZero) {
  FakeDialogBackend dialogs;
  JobSettings settings;
  settings.dialogs = &dialogs;
  int ends = 0, exitCode = -1;
  bool wasShown = false, windowAliveAtEnd = false;
  QPointer<MainWindow> shown;
  // ProgramMain returns once its loop has ended. The second callable receives the exit code at the
  // end, and the third receives the window once it is shown.
  ProgramMain(
      settings,
      [&](int code) {
        ++ends;
        exitCode = code;
        // The window must still exist when the end callback runs.
        windowAliveAtEnd = !shown.isNull();
      },
      [&](MainWindow& window) {
        shown = &window;
        wasShown = window.isVisible() && window.Mode1Radio()->isChecked();
        // Posted with a zero delay, so Escape is pressed once the loop runs, not inside the shown
        // callback.
        QTimer::singleShot(0, [&window] { QTest::keyClick(window.NoteBox(), Qt::Key_Escape); });
      });
  EXPECT_TRUE(wasShown);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(windowAliveAtEnd) << "a worker may still use the window when the end comes";
  // Escape alone must not ask for a file.
  EXPECT_TRUE(dialogs.fileRequests.empty());
}

TEST(StartUpTest, ClosingWhileTheJobsDialogIsOpenEndsWithoutWaitingForTheJob) {
  FakeDialogBackend dialogs;  // answers "cancelled"
  Gate gate;
  // Holds the worker inside its file request until the gate opens, so the job stays in its dialog.
  dialogs.onFileRequest = [&](const FileRequest&) { gate.Pass(); };
  JobSettings settings;
  settings.dialogs = &dialogs;
  bool dialogWasOpenAtEnd = false, buttonEnabledAfter = false;
  int exitCode = -1;
  QPointer<QPushButton> button;
  ProgramMain(
      settings,
      [&](int code) {
        exitCode = code;
        // At the end, the job is still held and its button is still disabled: the loop ended
        // without waiting for it.
        dialogWasOpenAtEnd = gate.Reached() && !button->isEnabled();
        // Let the held job end before its window goes: the program would end
        // the process here instead.
        gate.Open();
        // Serves events so the released job can enable the button again before the window goes.
        buttonEnabledAfter = SpinUntil([&] { return button->isEnabled(); });
      },
      [&](MainWindow& window) {
        button = window.OpenButton();
        QTimer::singleShot(0,
                           [&window] { QTest::mouseClick(window.OpenButton(), Qt::LeftButton); });
        // Parented to the window, so it goes with it. Every 10 ms it checks the gate and presses
        // Escape only once the worker is held there.
        auto* waiting = new QTimer(&window);
        QObject::connect(waiting, &QTimer::timeout, [&window, &gate, waiting] {
          if (!gate.Reached()) return;
          waiting->stop();
          QTest::keyClick(window.NoteBox(), Qt::Key_Escape);
        });
        waiting->start(10);
      });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(dialogWasOpenAtEnd);
  EXPECT_TRUE(buttonEnabledAfter);
  // Exactly one file request, the one still held when the loop ended.
  EXPECT_EQ(dialogs.fileRequests.size(), 1u);
}

}  // namespace
}  // namespace chenglan::qt
