// The Windows companion ended from outside while it writes (under Wine):
// TerminateProcess leaves no file, since the system removes the files the run
// writes with their last handle; a console control event ends it with the
// code of an unhandled Ctrl+C, never 0.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console_event_win32.h"
#include "generated_lines.h"
#include "live_temporaries.h"
#include "messages.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

std::string Cli() {
  const char* path = std::getenv("CHENGLAN_CLI");
  return path ? path : "";
}

bool IsRunFile(const std::string& name) {
  return name.size() == 20 && name.rfind(".chenglan-", 0) == 0 &&
         name.find_first_not_of("0123456789abcdef", 10) == std::string::npos;
}

bool HasRunFile(const testing::TempDir& dir) {
  for (const auto& name : testing::NamesIn(dir.Dir()))
    if (IsRunFile(name)) return true;
  return false;
}

struct Started {
  PROCESS_INFORMATION info{};
  bool ok = false;
  explicit Started(const std::vector<std::string>& args, DWORD flags = 0) {
    std::string line;
    for (const auto& a : args) line += "\"" + a + "\" ";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    ok = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                        &startup, &info) != FALSE;
  }
  ~Started() {
    if (!ok) return;
    if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info.hProcess, 99);
    WaitForSingleObject(info.hProcess, 60000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  bool Running() const { return WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT; }
  DWORD ExitCode() const {
    WaitForSingleObject(info.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    return code;
  }
};

// Whether a file of the run in dir holds bytes: the run writes it, and has
// marked it to go with its last handle (which it does between creating it
// and its first write).
bool HasWrittenRunFile(const testing::TempDir& dir) {
  for (const auto& name : testing::NamesIn(dir.Dir())) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (IsRunFile(name) &&
        GetFileAttributesExA((dir.Dir() / name).string().c_str(), GetFileExInfoStandard, &data) &&
        (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0))
      return true;
  }
  return false;
}

// Waits until the run writes its file in dir; false when it ended first.
bool WaitForRunFile(const Started& run, const testing::TempDir& dir) {
  while (run.Running()) {
    if (HasWrittenRunFile(dir)) return true;
    Sleep(1);
  }
  return false;
}

TEST(WindowsEndings, TerminateProcessWhileTheRunWritesLeavesNoFile) {
  if (Cli().empty()) GTEST_SKIP() << "set CHENGLAN_CLI to chenglan-dedup-cli.exe";
  testing::TempDir dir;
  const auto lines = testing::DistinctHexLines(3'000'000);
  testing::WriteFile(dir.Path("list.txt"), lines.input);
  const std::string out = dir.Path("list.txt") + messages::kOutputSuffix;
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"during the write", {Cli(), "-q", dir.Path("list.txt")}},
      {"during the merge", {Cli(), "-q", "--memory", "16M", dir.Path("list.txt")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool struck = false;
    for (int attempt = 0; attempt < 5 && !struck; ++attempt) {
      testing::WriteFile(out, "an earlier output\r\n");
      Started run(c.args);
      ASSERT_TRUE(run.ok) << GetLastError();
      struck = WaitForRunFile(run, dir);
      if (!struck) continue;
      ASSERT_TRUE(TerminateProcess(run.info.hProcess, 1));
      EXPECT_EQ(run.ExitCode(), 1u);
      EXPECT_FALSE(HasRunFile(dir)) << "the system removed the file with the process";
      EXPECT_EQ(testing::ReadFile(out), "an earlier output\r\n");
    }
    EXPECT_TRUE(struck) << "the write was never caught under way";
  }
}

TEST(WindowsEndings, AConsoleControlEventEndsTheRunWithTheCodeOfCtrlC) {
  if (Cli().empty()) GTEST_SKIP() << "set CHENGLAN_CLI to chenglan-dedup-cli.exe";
  // Events reach the processes of this console only: a console of its own,
  // which the run shares.
  FreeConsole();
  if (!AllocConsole()) GTEST_SKIP() << "no console to send the event through: " << GetLastError();
  testing::TempDir dir;
  const auto lines = testing::DistinctHexLines(3'000'000);
  testing::WriteFile(dir.Path("list.txt"), lines.input);
  const std::string out = dir.Path("list.txt") + messages::kOutputSuffix;
  bool struck = false;
  for (int attempt = 0; attempt < 5 && !struck; ++attempt) {
    testing::WriteFile(out, "an earlier output\r\n");
    // A group of its own: Ctrl+Break reaches the run and not this test.
    Started run({Cli(), "-q", dir.Path("list.txt")}, CREATE_NEW_PROCESS_GROUP);
    ASSERT_TRUE(run.ok) << GetLastError();
    struck = WaitForRunFile(run, dir);
    if (!struck) continue;
    if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, run.info.dwProcessId))
      GTEST_SKIP() << "the console event could not be sent: " << GetLastError();
    EXPECT_EQ(run.ExitCode(), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    EXPECT_FALSE(HasRunFile(dir));
    EXPECT_EQ(testing::ReadFile(out), "an earlier output\r\n");
  }
  EXPECT_TRUE(struck) << "the write was never caught under way";
}

// What the console handler does, without a console to send the event through
// (Wine's headless consoles refuse GenerateConsoleCtrlEvent): the files being
// written go first, then the ending, with the code of Ctrl+C and never 0.
UINT g_endedWith = 0;

TEST(WindowsEndings, AConsoleEventRemovesTheFilesBeingWrittenThenEndsWithTheCodeOfCtrlC) {
  testing::TempDir dir;
  const std::string written = dir.Path(".chenglan-0123456789");
  testing::WriteFile(written, "half a list\r\n");
  LiveTemporaries live;
  live.Named(written);
  static bool goneAtTheEnd = false;
  static std::string watched;
  watched = written;
  g_endedWith = 0;
  EndOnConsoleEvent(
      &live, +[](UINT code) {
        goneAtTheEnd = GetFileAttributesA(watched.c_str()) == INVALID_FILE_ATTRIBUTES;
        g_endedWith = code;
      });
  EXPECT_EQ(g_endedWith, static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  EXPECT_TRUE(goneAtTheEnd) << "the file being written was still there when the process ended";
  EXPECT_FALSE(HasRunFile(dir));
}

}  // namespace
}  // namespace chenglan
#endif
