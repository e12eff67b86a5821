#include "main_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "window_layout.h"

namespace chenglan::qt {
namespace {

QRect ToQRect(const layout::Rect& r) { return QRect(r.left, r.top, r.width, r.height); }

// A multi-line box keeps the note's CR LF as one line break; Qt would make a
// paragraph of its own of a lone CR.
QString NoteText() {
  return QString::fromUtf8(layout::kNoteText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

bool IsPlainEscape(const QKeyEvent& key) {
  return key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier;
}

// How long and how often to look for the frame a window manager puts around
// the window; it arrives some time after the window is shown, or never.
constexpr int kFrameCheckIntervalMs = 20;
constexpr int kFrameChecks = 150;

}  // namespace

MainWindow::MainWindow(std::function<void()> onClosed)
    : QWidget(nullptr,
              // A sizing frame with the system menu, minimize and close, no maximize.
              // Qt gives the window manager this as Motif hints; some managers,
              // Openbox among them, offer maximize to any window they may resize.
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                  Qt::WindowCloseButtonHint),
      onClosed_(std::move(onClosed)) {
  setWindowTitle(QString::fromUtf8(layout::kWindowCaption));

  // Controls at fixed places: nothing lays them out again when the window is resized.
  noteBox_ = new QPlainTextEdit(this);
  noteBox_->setObjectName(QStringLiteral("编辑框1"));
  noteBox_->setGeometry(ToQRect(layout::kNoteBox));
  noteBox_->setPlainText(NoteText());
  noteBox_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  noteBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  noteBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  noteBox_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  // Tab moves on to the next control; Enter starts a new line.
  noteBox_->setTabChangesFocus(true);
  QPalette notePalette = noteBox_->palette();
  notePalette.setColor(QPalette::Base, Qt::white);
  notePalette.setColor(QPalette::Text, Qt::black);
  // The selection is hidden while the box does not have the focus.
  notePalette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
  notePalette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
  noteBox_->setPalette(notePalette);
  noteBox_->moveCursor(QTextCursor::Start);

  openButton_ = new QPushButton(QString::fromUtf8(layout::kOpenButtonText), this);
  openButton_->setObjectName(QStringLiteral("按钮1"));
  openButton_->setGeometry(ToQRect(layout::kOpenButton));
  // Not a default button: Enter does not press it.
  openButton_->setAutoDefault(false);
  openButton_->setDefault(false);

  modeGroup_ = new QGroupBox(QString::fromUtf8(layout::kModeGroupText), this);
  modeGroup_->setObjectName(QStringLiteral("分组框1"));
  modeGroup_->setGeometry(ToQRect(layout::kModeGroup));
  modeGroup_->setAlignment(Qt::AlignLeft);
  modeGroup_->setFocusPolicy(Qt::NoFocus);

  // Siblings in one box: Qt makes them one exclusive group.
  mode1Radio_ = new QRadioButton(QString::fromUtf8(layout::kMode1Text), modeGroup_);
  mode1Radio_->setObjectName(QStringLiteral("单选框_方式1"));
  mode1Radio_->setGeometry(ToQRect(layout::kMode1Radio));
  mode1Radio_->setChecked(true);
  mode2Radio_ = new QRadioButton(QString::fromUtf8(layout::kMode2Text), modeGroup_);
  mode2Radio_->setObjectName(QStringLiteral("单选框_方式2"));
  mode2Radio_->setGeometry(ToQRect(layout::kMode2Radio));

  // Esc closes the window from whichever control has the focus.
  for (QWidget* control : {static_cast<QWidget*>(noteBox_), static_cast<QWidget*>(openButton_),
                           static_cast<QWidget*>(modeGroup_), static_cast<QWidget*>(mode1Radio_),
                           static_cast<QWidget*>(mode2Radio_)}) {
    control->installEventFilter(this);
  }
  noteBox_->viewport()->installEventFilter(this);

  frameWatch_ = new QTimer(this);
  frameWatch_->setInterval(kFrameCheckIntervalMs);
  connect(frameWatch_, &QTimer::timeout, this, [this] {
    FitFrame();
    if (!fittedFrame_.isNull() || ++frameChecks_ >= kFrameChecks) frameWatch_->stop();
  });

  resize(layout::kWindowWidth, layout::kWindowHeight);
  noteBox_->setFocus();
}

void MainWindow::ShowCentred() {
  fittedFrame_ = QMargins();
  frameChecks_ = 0;
  FitFrame();
  show();
  FitFrame();
  frameWatch_->start();
}

// The layout's size is the outer size: the client area gets what the frame leaves.
void MainWindow::FitFrame() {
  const QWindow* window = windowHandle();
  const QMargins frame = window != nullptr ? window->frameMargins() : QMargins();
  if (isVisible() && frame == fittedFrame_) return;
  fittedFrame_ = frame;
  resize(layout::kWindowWidth - frame.left() - frame.right(),
         layout::kWindowHeight - frame.top() - frame.bottom());
  // move() places the outer top-left corner of a top-level window.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  move(area.x() + (area.width() - layout::kWindowWidth) / 2,
       area.y() + (area.height() - layout::kWindowHeight) / 2);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && IsPlainEscape(*static_cast<QKeyEvent*>(event))) {
    close();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (IsPlainEscape(*event)) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  frameWatch_->stop();
  if (onClosed_) onClosed_();
}

}  // namespace chenglan::qt
