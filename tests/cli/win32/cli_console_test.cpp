// The Windows companion writing into a real console (wineconsole) whose code
// page is not 936, on a system whose ANSI code page is not 936 either (the
// test runs under a Western locale: 1252): its progress lines and its errors
// read right as characters, our words and the user's names alike. Also the
// conversion itself for a text of Chinese words and a user's name.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "temp_dir.h"
#include "wide_said_win32.h"

namespace chenglan {
namespace {

TEST(CliConsole, OurWordsReadAsGbkAndTheUsersAsTheAnsiCodePage) {
  cli::Said said = cli::Ours("chenglan-dedup-cli: \xce\xde\xb7\xa8\xb4\xf2\xbf\xaa ") +  // 无法打开
                   cli::Theirs("caf\xe9.txt") + cli::Ours("\xa3\xba") +                  // ：
                   cli::Theirs("Access denied.") + cli::Ours("\n");
  EXPECT_TRUE(cli::WideSaid(said, 1252) ==
              L"chenglan-dedup-cli: \u65e0\u6cd5\u6253\u5f00 caf\u00e9.txt\uff1aAccess denied.\n");
  // The same name in a UTF-8 system's code page.
  said.parts[1].bytes = "caf\xc3\xa9.txt";
  EXPECT_TRUE(cli::WideSaid(said, CP_UTF8) ==
              L"chenglan-dedup-cli: \u65e0\u6cd5\u6253\u5f00 caf\u00e9.txt\uff1aAccess denied.\n");
}

std::wstring WideOf(const std::string& bytes) {
  std::wstring wide(bytes.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                  wide.data(), static_cast<int>(wide.size())));
  return wide;
}

class RealConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(out_, &info)) << "run me in a console (wineconsole)";
    if (const char* expected = std::getenv("CHENGLAN_EXPECT_ACP")) {
      ASSERT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected))) << "not the code page asked for";
    }
    ASSERT_NE(GetACP(), 936u);
  }
  CONSOLE_SCREEN_BUFFER_INFO Info() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out_, &info);
    return info;
  }
  // The cells from row `from` to the cursor's row, one text.
  std::wstring CellsSince(SHORT from) {
    const CONSOLE_SCREEN_BUFFER_INFO info = Info();
    std::wstring cells(static_cast<size_t>(info.dwSize.X) * (info.dwCursorPosition.Y - from + 1),
                       L'\0');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(out_, cells.data(), static_cast<DWORD>(cells.size()), {0, from},
                                &read);
    cells.resize(read);
    return cells;
  }
  HANDLE out_ = nullptr;
};

// Runs the companion in this console, with NO_COLOR set so that its progress
// lines are plain ones; its standard streams are the console's.
DWORD RunInThisConsole(const testing::TempDir& folder, const std::wstring& arguments) {
  const char* cli = std::getenv("CHENGLAN_CLI");
  if (cli == nullptr) return STILL_ACTIVE;
  std::string program = cli;
  if (!program.empty() && program[0] == '/') {
    for (char& c : program)
      if (c == '/') c = '\\';
    program = "Z:" + program;
  }
  std::wstring line = L"\"" + WideOf(program) + L"\" " + arguments;
  SetEnvironmentVariableW(L"NO_COLOR", L"1");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  DWORD exitCode = STILL_ACTIVE;
  const std::wstring dir = folder.Dir().wstring();
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(),
                     &startup, &info)) {
    WaitForSingleObject(info.hProcess, 60000);
    GetExitCodeProcess(info.hProcess, &exitCode);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  SetEnvironmentVariableW(L"NO_COLOR", nullptr);
  return exitCode;
}

TEST_F(RealConsole, ProgressLinesAndErrorsReadRightInAConsoleOfAnotherCodePage) {
  const UINT former = GetConsoleOutputCP();
  for (UINT codePage : {former, 65001u}) {
    SCOPED_TRACE(codePage);
    ASSERT_TRUE(SetConsoleOutputCP(codePage));
    ASSERT_NE(GetConsoleOutputCP(), 936u);
    testing::TempDir dir;
    const std::wstring folder = dir.Dir().wstring();
    const std::wstring list = folder + L"\\caf\u00e9.txt";
    const HANDLE h = CreateFileW(list.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, "b\r\na\r\nb", 7, &written, nullptr);
    CloseHandle(h);

    DWORD ignored = 0;
    WriteFile(out_, "\r\n", 2, &ignored, nullptr);
    const SHORT start = Info().dwCursorPosition.Y;
    const DWORD exitCode =
        RunInThisConsole(dir, L"\"" + list + L"\" \"" + folder + L"\\missing\u00e9.txt\"");
    const std::wstring cells = CellsSince(start);
    SetConsoleOutputCP(former);
    EXPECT_EQ(exitCode, 1u);
    // 目录 and the list's name, 去除完毕; 读取失败 and the missing name, and the
    // reason with that name.
    const std::wstring missing = folder + L"\\missing\u00e9.txt";
    EXPECT_NE(cells.find(L"|\u76ee\u5f55" + list), std::wstring::npos) << "the folder's line";
    EXPECT_NE(cells.find(L"|\u53bb\u9664\u5b8c\u6bd5"), std::wstring::npos) << "the last line";
    EXPECT_NE(cells.find(L"|\u8bfb\u53d6\u5931\u8d25" + missing), std::wstring::npos)
        << "the read failure's line";
    EXPECT_NE(cells.find(L"chenglan-dedup-cli: cannot open " + missing + L": "), std::wstring::npos)
        << "the reason";
  }
}

}  // namespace
}  // namespace chenglan
