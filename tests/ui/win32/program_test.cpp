// The program as a process: it ends with exit code 0 when its window closes,
// by Esc in the note box, and also while a job's dialog is open, without
// waiting for the job.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "main_window.h"
#include "messages.h"
#include "temp_dir.h"
#include "window_test_support.h"

namespace chenglan {
namespace {

class Process {
 public:
  explicit Process(const std::string& commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string line = commandLine;
    started_ = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &info_) != FALSE;
  }
  ~Process() {
    if (!started_) return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT)
      TerminateProcess(info_.hProcess, 99);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool Started() const { return started_; }

  // Its MainWindow, once it is shown; null if none came within 60 s.
  HWND WaitForMainWindow() const {
    Search search{info_.dwProcessId, nullptr};
    for (int i = 0; i < 6000 && search.found == nullptr; ++i) {
      EnumWindows(&Process::Match, reinterpret_cast<LPARAM>(&search));
      if (search.found == nullptr) Sleep(10);
    }
    return search.found;
  }

  // The exit code, or 259 (still active) if it has not ended within 60 s.
  DWORD WaitForExit() const {
    WaitForSingleObject(info_.hProcess, 60000);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

 private:
  struct Search {
    DWORD process;
    HWND found;
  };
  static BOOL CALLBACK Match(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Shown means made whole: the controls come before the window shows.
    if (process != search->process || testing::ClassOf(window) != win32::kMainWindowClassName ||
        !IsWindowVisible(window))
      return TRUE;
    search->found = window;
    return FALSE;
  }

  bool started_ = false;
  PROCESS_INFORMATION info_{};
};

std::string ProgramPath(const char* variable) {
  const char* path = std::getenv(variable);
  return path == nullptr ? std::string() : testing::WindowsPathOf(path);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HasDisplay()) GTEST_SKIP() << "makes windows: run under xvfb-run";
  }
};

TEST_F(ProgramTest, EscInTheNoteBoxEndsTheProgramWithExitCodeZero) {
  const std::string program = ProgramPath("CHENGLAN_PROGRAM");
  ASSERT_FALSE(program.empty()) << "set CHENGLAN_PROGRAM to chenglan-dedup.exe";
  Process process(Quoted(program));
  ASSERT_TRUE(process.Started()) << program;
  const HWND window = process.WaitForMainWindow();
  ASSERT_NE(window, nullptr);
  const HWND note = GetDlgItem(window, win32::kNoteBoxId);
  ASSERT_NE(note, nullptr);
  testing::PressKey(note, VK_ESCAPE);
  EXPECT_EQ(process.WaitForExit(), 0u);
}

TEST_F(ProgramTest, ClosingWhileTheDialogIsOpenEndsTheProgramAtOnceAndWritesNothing) {
  const std::string child = ProgramPath("CHENGLAN_PROGRAM_CHILD");
  ASSERT_FALSE(child.empty()) << "set CHENGLAN_PROGRAM_CHILD to win32_program_child.exe";
  testing::TempDir dir;
  const std::string marker = dir.Path("dialog-open"), input = dir.Path("list.txt");
  testing::WriteFile(input, "b\r\na\r\nb");
  Process process(Quoted(child) + " " + Quoted(marker) + " " + Quoted(input));
  ASSERT_TRUE(process.Started()) << child;
  const HWND window = process.WaitForMainWindow();
  ASSERT_NE(window, nullptr);
  const HWND button = GetDlgItem(window, win32::kOpenButtonId);
  ASSERT_NE(button, nullptr);
  PostMessageA(button, BM_CLICK, 0, 0);
  for (int i = 0; i < 6000 && !testing::Exists(marker); ++i) Sleep(10);
  ASSERT_TRUE(testing::Exists(marker)) << "the dialog opened";

  PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(process.WaitForExit(), 0u);
  // Had the program waited for the job, the dialog would have answered and the run written this.
  EXPECT_FALSE(testing::Exists(input + messages::kOutputSuffix));
}

}  // namespace
}  // namespace chenglan
