// A MainWindow made in this process by the program's own StartUp, with a
// recorder in the dialog table and the progress lines caught.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dialog_recorder.h"
#include "start_up.h"
#include "window_test_support.h"

namespace chenglan::testing {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasDisplay()) GTEST_SKIP() << "makes windows: run under xvfb-run";
    table = recorder.Table();
    settings.dialogs = &backend;
    settings.dialogStartFolder = "C:\\program";
    settings.run.progress = [this](std::string_view message, int32_t) {
      const std::lock_guard lock(mutex_);
      lines_.emplace_back(message);
    };
  }

  // Call after the table is set as the test wants it.
  void Open() {
    window = win32::StartUp(settings);
    c = window->Controls();
    ASSERT_NE(c.window, nullptr);
    PumpPending(c.window);
  }

  std::vector<std::string> Lines() {
    const std::lock_guard lock(mutex_);
    return lines_;
  }

  bool ButtonEnabled() const { return IsWindowEnabled(c.openButton) != FALSE; }

  DialogRecorder recorder;
  Win32DialogTable table;
  Win32DialogBackend backend{table};
  JobSettings settings;
  std::unique_ptr<win32::MainWindow> window;
  win32::MainWindowControls c;

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace chenglan::testing
