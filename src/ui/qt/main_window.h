// MainWindow on Qt: the note box, the open button and the two mode radio
// buttons in their group box, at the positions and with the texts that the
// Win32 window uses.
#pragma once
#include <QWidget>
#include <functional>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace chenglan::qt {

class MainWindow final : public QWidget {
 public:
  // `onClosed` runs on the window thread once the window has been closed (close
  // box, system menu or Esc); the program ends its event loop there.
  explicit MainWindow(std::function<void()> onClosed);

  // Shows the window: its outer size is that of the layout, centred on the
  // primary screen. Where a window manager puts a frame around it, the client
  // area is made smaller by the frame as soon as the frame is known.
  void ShowCentred();

  QPlainTextEdit* NoteBox() const { return noteBox_; }      // 编辑框1
  QPushButton* OpenButton() const { return openButton_; }   // 按钮1
  QGroupBox* ModeGroup() const { return modeGroup_; }       // 分组框1
  QRadioButton* Mode1Radio() const { return mode1Radio_; }  // 单选框_方式1
  QRadioButton* Mode2Radio() const { return mode2Radio_; }  // 单选框_方式2

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FitFrame();

  std::function<void()> onClosed_;
  QPlainTextEdit* noteBox_;
  QPushButton* openButton_;
  QGroupBox* modeGroup_;
  QRadioButton* mode1Radio_;
  QRadioButton* mode2Radio_;
  QTimer* frameWatch_;
  int frameChecks_ = 0;
  QMargins fittedFrame_;
};

}  // namespace chenglan::qt
