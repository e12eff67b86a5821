// Helpers for tests that drive Qt widgets on the offscreen platform: waiting
// while the window thread keeps serving events, a gate that holds a worker, and
// a driver that answers dialogs as they appear.
#pragma once
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

// Readable values in GoogleTest's messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QRect& r, std::ostream* out) {
  *out << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}
inline void PrintTo(const QSize& s, std::ostream* out) { *out << s.width() << 'x' << s.height(); }

namespace chenglan::testing {

// Serves the window thread's events until `done` holds; false after the
// time-out (a hang guard, not a measure of speed).
inline bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Holds a worker thread at a point until the test opens it.
class Gate {
 public:
  // On the worker: note the arrival and wait for Open().
  void Pass() {
    std::unique_lock lock(mutex_);
    reached_ = true;
    opened_.wait(lock, [this] { return open_; });
  }
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  bool Reached() {
    std::lock_guard lock(mutex_);
    return reached_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool reached_ = false;
  bool open_ = false;
};

// The visible top-level widget of type W, if any (dialogs with a parent count).
template <class W>
W* VisibleWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<W*>(widget); window != nullptr && window->isVisible()) {
      return window;
    }
  }
  return nullptr;
}

// Answers dialogs step by step as they appear: each step waits for a visible
// window of its type and then acts on it in an event of its own, so that a
// step whose action opens a further modal box does not hold up the next step.
// When a step finds no window for a long time, every open dialog is rejected,
// so that a failing test ends instead of hanging.
class DialogDriver {
 public:
  DialogDriver() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
    clock_.start();
  }
  ~DialogDriver() {
    timer_.stop();
    *alive_ = false;
  }
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  template <class W>
  DialogDriver& Then(std::function<void(W&)> action) {
    steps_.push_back([action = std::move(action), alive = alive_]() -> bool {
      W* window = VisibleWindow<W>();
      if (window == nullptr) return false;
      QPointer<W> target(window);
      QTimer::singleShot(0, [action, target, alive] {
        if (*alive && target) action(*target);
      });
      return true;
    });
    return *this;
  }

  // Every step has found its window.
  bool Done() const { return next_ == steps_.size(); }

 private:
  void Poll() {
    if (next_ < steps_.size() && steps_[next_]()) {
      ++next_;
      clock_.restart();
    } else if (!Done() && clock_.elapsed() > kGiveUpMs) {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
          dialog->reject();
        }
      }
    }
  }

  static constexpr int kGiveUpMs = 20000;
  QElapsedTimer clock_;

  QTimer timer_;
  std::vector<std::function<bool()>> steps_;
  size_t next_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace chenglan::testing
