// LogProgress in a real console: the cells it writes and the colours around them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "progress_log.h"

namespace chenglan {
namespace {

class RealConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(out_, &info)) << "run me in a console (wineconsole)";
  }
  CONSOLE_SCREEN_BUFFER_INFO Info() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out_, &info);
    return info;
  }
  // Starts a fresh row so the line's cells are easy to find.
  COORD FreshRow() {
    DWORD written = 0;
    WriteFile(out_, "\r\n", 2, &written, nullptr);
    return Info().dwCursorPosition;
  }
  HANDLE out_ = nullptr;
};

TEST_F(RealConsole, LineIsWrittenInBrightGreenAndFormerColoursComeBack) {
  const WORD former = FOREGROUND_RED | FOREGROUND_GREEN | BACKGROUND_BLUE;  // 0x16
  ASSERT_TRUE(SetConsoleTextAttribute(out_, former));
  const COORD start = FreshRow();
  ASSERT_EQ(start.X, 0);

  auto console = OpenStdoutConsole();
  const std::string message = "排序完毕 100% %s";
  LogProgress(message, 11, *console, [] { return Stamp{9, 14, 5, 9}; });
  // Taken before any assertion prints to the console.
  const CONSOLE_SCREEN_BUFFER_INFO after = Info();

  // Read back as characters: a GBK character may take one cell (Wine) or two.
  const std::string expected = "9日14时5分9秒|" + message;
  std::wstring wide(expected.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_ACP, 0, expected.data(), static_cast<int>(expected.size()),
                                  wide.data(), static_cast<int>(wide.size())));
  ASSERT_EQ(wide.size(), 22u) << "the ANSI code page must be 936";
  std::wstring cells(wide.size(), L'\0');
  DWORD read = 0;
  ASSERT_TRUE(ReadConsoleOutputCharacterW(out_, cells.data(), static_cast<DWORD>(cells.size()),
                                          start, &read));
  EXPECT_TRUE(cells.substr(0, read) == wide) << "the characters of the line";

  std::basic_string<WORD> attributes(wide.size(), 0);
  ASSERT_TRUE(ReadConsoleOutputAttribute(out_, attributes.data(),
                                         static_cast<DWORD>(attributes.size()), start, &read));
  ASSERT_EQ(read, wide.size());
  for (DWORD i = 0; i < read; ++i) {
    EXPECT_EQ(attributes[i] & 0xFF, 0x0A) << "cell " << i;
  }
  WORD next = 0;
  ASSERT_TRUE(
      ReadConsoleOutputAttribute(out_, &next, 1, {0, static_cast<SHORT>(start.Y + 1)}, &read));
  EXPECT_NE(next & 0xFF, 0x0A) << "nothing after the line is green";
  EXPECT_EQ(after.wAttributes, former) << "the colours in force before the call";
  EXPECT_EQ(after.dwCursorPosition.X, 0) << "CR LF ends the line";
  EXPECT_EQ(after.dwCursorPosition.Y, start.Y + 1);
}

// A console whose code page is not 936 (a Western system's, or UTF-8) shows
// the same characters: our words and the path each read by their code page.
TEST_F(RealConsole, LineReadsRightInAConsoleOfAnotherCodePage) {
  const UINT former = GetConsoleOutputCP();
  for (UINT codePage : {1252u, 65001u}) {
    ASSERT_TRUE(SetConsoleOutputCP(codePage)) << codePage;
    const COORD start = FreshRow();
    auto console = OpenStdoutConsole();
    // 乗 (81 5C in GBK) in the path: the system's ANSI code page here is 936.
    LogProgress("文件路径C:\\\x81\x5C.txt", 11, *console, [] { return Stamp{9, 14, 5, 9}; });
    const std::wstring wide =
        L"9\u65e514\u65f65\u52069\u79d2|\u6587\u4ef6\u8def\u5f84C:\\\u4e57.txt";
    std::wstring cells(wide.size(), L'\0');
    DWORD read = 0;
    ASSERT_TRUE(ReadConsoleOutputCharacterW(out_, cells.data(), static_cast<DWORD>(cells.size()),
                                            start, &read));
    SetConsoleOutputCP(former);
    EXPECT_TRUE(cells.substr(0, read) == wide) << "code page " << codePage;
  }
  SetConsoleOutputCP(former);
}

TEST_F(RealConsole, UnknownColourNumbersWriteWhiteOnBlack) {
  for (int colour : {0, 17, -1}) {
    ASSERT_TRUE(SetConsoleTextAttribute(out_, 0x0C));
    const COORD start = FreshRow();
    auto console = OpenStdoutConsole();
    LogProgress("x", colour, *console, [] { return Stamp{1, 0, 0, 0}; });
    WORD attribute = 0;
    DWORD read = 0;
    ASSERT_TRUE(ReadConsoleOutputAttribute(out_, &attribute, 1, start, &read));
    EXPECT_EQ(attribute & 0xFF, 0x07) << colour;
    EXPECT_EQ(Info().wAttributes, 0x0C);
  }
}

}  // namespace
}  // namespace chenglan
