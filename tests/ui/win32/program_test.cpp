// The program as a process: it ends with exit code 0 when its window closes,
// by Esc in the note box, and also while a job's dialog is open, without
// waiting for the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

  // Ends it at once, as the system ends a process when the session is over.
  void Kill() const { TerminateProcess(info_.hProcess, 99); }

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

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const testing::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Dir()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Log-off, shut-down or restart while a job writes its output: the system
// asks the window, then tells it the session ends, and may end the process at
// once after that. The file being written is gone either way, the earlier
// output is kept, and left to itself the program ends with exit code 0.
TEST_F(ProgramTest, TheSessionEndingDuringAWriteLeavesNoFile) {
  const std::string child = ProgramPath("CHENGLAN_PROGRAM_CHILD");
  ASSERT_FALSE(child.empty()) << "set CHENGLAN_PROGRAM_CHILD to win32_program_child.exe";
  for (const bool killed : {true, false}) {
    SCOPED_TRACE(killed ? "ended by the system at once" : "left to end by itself");
    testing::TempDir dir, markers;
    const std::string marker = markers.Path("writing"), input = dir.Path("list.txt");
    const std::string output = input + messages::kOutputSuffix;
    testing::WriteFile(input, "b\r\na\r\nb");
    testing::WriteFile(output, "earlier\r\n");
    const std::vector<std::string> before = NamesIn(dir);
    Process process(Quoted(child) + " --writing " + Quoted(marker) + " " + Quoted(input));
    ASSERT_TRUE(process.Started()) << child;
    const HWND window = process.WaitForMainWindow();
    ASSERT_NE(window, nullptr);
    PostMessageA(GetDlgItem(window, win32::kOpenButtonId), BM_CLICK, 0, 0);
    for (int i = 0; i < 6000 && !testing::Exists(marker); ++i) Sleep(10);
    ASSERT_TRUE(testing::Exists(marker)) << "the output is being written";
    ASSERT_EQ(NamesIn(dir).size(), before.size() + 1) << "its file stands in the folder";

    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                  10000, &answer),
              0);
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE)) << "the session may end";
    ASSERT_NE(SendMessageTimeoutA(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                  10000, &answer),
              0);
    if (killed) {
      // The program ends by itself after WM_ENDSESSION; the kill may come after that.
      process.Kill();
      const DWORD code = process.WaitForExit();
      EXPECT_TRUE(code == 99u || code == 0u) << code;
    } else {
      EXPECT_EQ(process.WaitForExit(), 0u);
    }
    EXPECT_EQ(NamesIn(dir), before) << "no file of the job is left";
    EXPECT_EQ(testing::ReadFile(output), "earlier\r\n");
  }
}

}  // namespace
}  // namespace chenglan
