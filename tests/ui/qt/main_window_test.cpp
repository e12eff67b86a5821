// MainWindow on Qt: layout, texts, initial states, the keys it answers.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "main_window.h"
#include "qt_test_support.h"
#include "window_layout.h"

namespace chenglan::qt {
namespace {

// Converts a layout rectangle given as left, top, width and height into the QRect that geometry()
// reports, relative to the control's holder.
QRect Expected(const layout::Rect& r) { return QRect(r.left, r.top, r.width, r.height); }

class MainWindowTest : public ::testing::Test {
 protected:
  // Each close of the window bumps closes, so tests can tell whether and how often the callback
  // ran.
  MainWindowTest() : window([this] { ++closes; }) {}
  int closes = 0;
  MainWindow window;
};

TEST_F(MainWindowTest, ControlsSitWhereTheLayoutSaysWithTheirTextsAndHolders) {
  window.ShowCentred();
  struct Case {
    QWidget* control;
    const char* name;
    QWidget* holder;
    layout::Rect rect;
    QString text;
  };
  // Each case gives a control's object name, parent, rectangle and text. The two radio buttons sit
  // inside the group box, so their rectangles are relative to it, not to the window.
  const Case cases[] = {
      {window.NoteBox(), "编辑框1", &window, layout::kNoteBox,
       QString::fromUtf8(
           "部分算法来自网络\n此算法仍有部分优化空间 包括改成多线程 部分操作改成汇编优化等等")},
      {window.OpenButton(), "按钮1", &window, layout::kOpenButton, QString::fromUtf8("打开文件")},
      {window.ModeGroup(), "分组框1", &window, layout::kModeGroup,
       QString::fromUtf8("去重成员删除方式")},
      {window.Mode1Radio(), "单选框_方式1", window.ModeGroup(), layout::kMode1Radio,
       QString::fromUtf8("方式1")},
      {window.Mode2Radio(), "单选框_方式2", window.ModeGroup(), layout::kMode2Radio,
       QString::fromUtf8("方式2")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.control->objectName(), QString::fromUtf8(c.name));
    EXPECT_EQ(c.control->parentWidget(), c.holder);
    EXPECT_EQ(c.control->geometry(), Expected(c.rect));
    EXPECT_TRUE(c.control->isVisible());
    EXPECT_TRUE(c.control->isEnabled());
    // Every control keeps the application font; none sets its own.
    EXPECT_EQ(c.control->font(), QApplication::font()) << "the system's default GUI font";
  }
  EXPECT_EQ(window.NoteBox()->toPlainText(), cases[0].text);
  EXPECT_EQ(window.NoteBox()->document()->blockCount(), 2) << "CR LF is one line break";
  EXPECT_EQ(window.OpenButton()->text(), cases[1].text);
  EXPECT_EQ(window.ModeGroup()->title(), cases[2].text);
  EXPECT_EQ(window.Mode1Radio()->text(), cases[3].text);
  EXPECT_EQ(window.Mode2Radio()->text(), cases[4].text);
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8("澄岚去重v1.0 文本去重复行"));
}

TEST_F(MainWindowTest, StartsWithModeOneCheckedAndTheCaretAtTheStartOfTheNote) {
  window.ShowCentred();
  EXPECT_TRUE(window.Mode1Radio()->isChecked());
  EXPECT_FALSE(window.Mode2Radio()->isChecked());
  const QTextCursor caret = window.NoteBox()->textCursor();
  // Showing the window leaves the caret at the start of the note with nothing selected, even
  // though the note box is editable.
  EXPECT_EQ(caret.position(), 0);
  EXPECT_FALSE(caret.hasSelection());
  EXPECT_FALSE(window.NoteBox()->isReadOnly());

  // Wraps at its width, no scroll bars.
  EXPECT_EQ(window.NoteBox()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(window.NoteBox()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(window.NoteBox()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  // Four tab stops; the group box is none.
  for (QWidget* control :
       {static_cast<QWidget*>(window.NoteBox()), static_cast<QWidget*>(window.OpenButton()),
        static_cast<QWidget*>(window.Mode1Radio()), static_cast<QWidget*>(window.Mode2Radio())}) {
    // Tab focus is tested as a bit in the mask, since a control may also take focus by click.
    EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus) << control->objectName().toStdString();
  }
  EXPECT_EQ(window.ModeGroup()->focusPolicy(), Qt::NoFocus);
  // Neither default nor auto-default, so Enter never presses it on its own.
  EXPECT_FALSE(window.OpenButton()->isDefault());
  EXPECT_FALSE(window.OpenButton()->autoDefault());
}

TEST_F(MainWindowTest, OuterSizeIsTheLayoutsCentredOnThePrimaryScreenWithNoMaximizeButton) {
  window.ShowCentred();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The primary screen's full geometry is used, not its available area.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The 607 × 372 outer frame is centred with integer division: on a 1920 × 1080 screen at 0, 0 it
  // starts at (1920 - 607) / 2 = 656 and (1080 - 372) / 2 = 354.
  const QRect outer(screen.x() + (screen.width() - 607) / 2,
                    screen.y() + (screen.height() - 372) / 2, 607, 372);
  EXPECT_EQ(window.frameGeometry(), outer);
  // The client area is what the frame leaves (the offscreen platform reports a
  // frame of a few pixels).
  const QMargins frame = window.windowHandle()->frameMargins();
  // The widget's size is the client area: the outer frame less the frame margins on each side.
  EXPECT_EQ(window.size(),
            QSize(607 - frame.left() - frame.right(), 372 - frame.top() - frame.bottom()));

  // Minimise, close and system menu, but no maximise and not top-most.
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
  // The window is top-level and not modal.
  EXPECT_EQ(window.parentWidget(), nullptr);
  EXPECT_FALSE(window.isModal());
}

TEST_F(MainWindowTest, ResizingMovesNoControl) {
  window.ShowCentred();
  // Shrinking below the layout's size clips the controls rather than moving them.
  window.resize(300, 200);
  // Lets the resize event be delivered before the checks.
  QTest::qWait(0);
  EXPECT_EQ(window.size(), QSize(300, 200));
  EXPECT_EQ(window.NoteBox()->geometry(), Expected(layout::kNoteBox));
  EXPECT_EQ(window.OpenButton()->geometry(), Expected(layout::kOpenButton));
  EXPECT_EQ(window.ModeGroup()->geometry(), Expected(layout::kModeGroup));
  EXPECT_EQ(window.Mode2Radio()->geometry(), Expected(layout::kMode2Radio));
}

TEST_F(MainWindowTest, EscapeClosesTheWindowFromEveryControl) {
  const struct {
    const char* name;
    // Each case picks, from a given window, the widget that receives the key.
    QWidget* (*control)(MainWindow&);
  } cases[] = {
      {"note box", [](MainWindow& w) -> QWidget* { return w.NoteBox(); }},
      {"note box text area", [](MainWindow& w) -> QWidget* { return w.NoteBox()->viewport(); }},
      {"button", [](MainWindow& w) -> QWidget* { return w.OpenButton(); }},
      {"mode 1", [](MainWindow& w) -> QWidget* { return w.Mode1Radio(); }},
      {"mode 2", [](MainWindow& w) -> QWidget* { return w.Mode2Radio(); }},
      {"window", [](MainWindow& w) -> QWidget* { return &w; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int closed = 0;
    // Each case gets a fresh window, because each Escape closes the window it reaches.
    MainWindow fresh([&closed] { ++closed; });
    fresh.ShowCentred();
    QTest::keyClick(c.control(fresh), Qt::Key_Escape);
    // The close callback runs exactly once per Escape.
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(fresh.isVisible());
  }
}

TEST_F(MainWindowTest, EscapeWithAModifierAndEnterDoNotClose) {
  window.ShowCentred();
  int clicks = 0;
  QObject::connect(window.OpenButton(), &QPushButton::clicked, [&clicks] { ++clicks; });

  // Shift plus Escape is not a plain Escape, so it must not close the window.
  QTest::keyClick(window.NoteBox(), Qt::Key_Escape, Qt::ShiftModifier);
  QTest::keyClick(window.OpenButton(), Qt::Key_Return);
  QTest::keyClick(window.OpenButton(), Qt::Key_Enter);
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(window.isVisible());
  // Return and Enter on the button do not click it either.
  EXPECT_EQ(clicks, 0) << "the button is not the default button";

  // Enter in the note box starts a new line.
  window.NoteBox()->setFocus();
  // The caret is at position 0, so the new line goes before the text: two blocks become three, and
  // the text now begins with the line break.
  QTest::keyClick(window.NoteBox(), Qt::Key_Return);
  EXPECT_EQ(window.NoteBox()->document()->blockCount(), 3);
  EXPECT_EQ(window.NoteBox()->toPlainText().left(1), QStringLiteral("\n"));
  EXPECT_EQ(closes, 0);
}

TEST_F(MainWindowTest, RadioButtonsAreOneGroupByMouseAndKeyboard) {
  window.ShowCentred();
  QTest::mouseClick(window.Mode2Radio(), Qt::LeftButton);
  // Clicking mode 2 unchecks mode 1, so both are one exclusive group.
  EXPECT_FALSE(window.Mode1Radio()->isChecked());
  EXPECT_TRUE(window.Mode2Radio()->isChecked());
  // The checked one stays checked when clicked again.
  QTest::mouseClick(window.Mode2Radio(), Qt::LeftButton);
  EXPECT_TRUE(window.Mode2Radio()->isChecked());
  EXPECT_FALSE(window.Mode1Radio()->isChecked());

  // Keyboard navigation needs an active window, so that the focused radio receives the key.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.Mode2Radio()->setFocus();
  // The Up arrow moves the check from mode 2 to mode 1 within the group.
  QTest::keyClick(window.Mode2Radio(), Qt::Key_Up);
  EXPECT_TRUE(window.Mode1Radio()->isChecked());
  EXPECT_FALSE(window.Mode2Radio()->isChecked());
}

}  // namespace
}  // namespace chenglan::qt
