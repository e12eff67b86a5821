// The hand-over to the window thread: Qt's widgets may only be touched there.
#pragma once
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <type_traits>
#include <utility>

namespace chenglan::qt {

// True on the thread that runs the application's event loop.
inline bool OnWindowThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

// Runs `function` on the window thread and returns its result: directly when
// called there, otherwise queued to the window thread while the caller waits.
// An application object must exist; the window thread must be running its loop
// (or the caller waits until it does).
template <class Function>
auto CallOnWindowThread(Function function) -> std::invoke_result_t<Function&> {
  using Result = std::invoke_result_t<Function&>;
  if (OnWindowThread()) return function();
  QCoreApplication* app = QCoreApplication::instance();
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(app, std::move(function), Qt::BlockingQueuedConnection);
  } else {
    Result result{};
    QMetaObject::invokeMethod(
        app, [&result, &function] { result = function(); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

}  // namespace chenglan::qt
