// The Windows companion as a process, started the way cmd.exe starts it: the
// command line as one text, which the program itself cuts into arguments and
// whose wildcards it expands.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "messages.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

std::string WindowsPathOf(std::string path) {
  if (path.empty() || path[0] != '/') return path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

struct Ran {
  DWORD exitCode = STILL_ACTIVE;
  std::string out, err;
};

HANDLE Inherited(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs `chenglan-dedup-cli.exe arguments` in folder, standard output and
// error to files of their own.
Ran RunIn(const testing::TempDir& folder, const std::string& arguments) {
  const char* cli = std::getenv("CHENGLAN_CLI");
  Ran ran;
  if (cli == nullptr) return ran;
  testing::TempDir streams;
  const std::string outPath = streams.Path("out"), errPath = streams.Path("err");
  const HANDLE out = Inherited(outPath), err = Inherited(errPath);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  std::string line = "\"" + WindowsPathOf(cli) + "\" " + arguments;
  const std::string dir = folder.Dir().string();
  if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(),
                     &startup, &info)) {
    WaitForSingleObject(info.hProcess, 60000);
    GetExitCodeProcess(info.hProcess, &ran.exitCode);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  CloseHandle(out);
  CloseHandle(err);
  ran.out = testing::ReadFile(outPath);
  ran.err = testing::ReadFile(errPath);
  return ran;
}

TEST(CliWindowsProcess, WildcardsInFileArgumentsAreExpandedByTheProgram) {
  testing::TempDir dir;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) testing::WriteFile(dir.Path(name), "x\r\nx");
  testing::WriteFile(dir.Path("notes.csv"), "y\r\ny");
  auto outputOf = [&dir](const std::string& name) {
    const std::string path = dir.Path(name) + messages::kOutputSuffix;
    return testing::Exists(path) ? testing::ReadFile(path) : "<none>";
  };

  // One pattern for three files: each gets its output, as if named one by one.
  Ran ran = RunIn(dir, "-q *.txt");
  EXPECT_EQ(ran.exitCode, 0u) << ran.err;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) EXPECT_EQ(outputOf(name), "x\r\n") << name;
  EXPECT_EQ(outputOf("notes.csv"), "<none>");

  // ? stands for one character.
  ran = RunIn(dir, "-q notes.c?v");
  EXPECT_EQ(ran.exitCode, 0u) << ran.err;
  EXPECT_EQ(outputOf("notes.csv"), "y\r\n");

  // A pattern that matches nothing is a name like any other: it cannot be
  // opened, said in the user's language.
  ran = RunIn(dir, "-q ?.csv");
  EXPECT_EQ(ran.exitCode, 1u);
  const bool chinese = (GetUserDefaultUILanguage() & 0x3ff) == LANG_CHINESE;
  EXPECT_NE(ran.err.find(chinese ? "无法打开 ?.csv：" : "cannot open ?.csv: "), std::string::npos)
      << ran.err;
}

// Both streams carry bytes as written: the output's lines and the progress
// lines end with one CR LF each, never with a CR added by a text mode.
TEST(CliWindowsProcess, StandardOutputAndErrorAreBinary) {
  testing::TempDir dir;
  testing::WriteFile(dir.Path("in.txt"), "b\r\na\r\nb");
  const Ran ran = RunIn(dir, "-o - in.txt");
  EXPECT_EQ(ran.exitCode, 0u) << ran.err;
  EXPECT_EQ(ran.out, "b\r\na\r\n");
  // Six progress lines, each ended once.
  size_t ends = 0;
  for (size_t at = ran.err.find("\r\n"); at != std::string::npos; at = ran.err.find("\r\n", at + 2))
    ++ends;
  EXPECT_EQ(ends, 6u) << ran.err;
  EXPECT_EQ(ran.err.find("\r\r"), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find(messages::kFinished), std::string::npos) << ran.err;
}

// The help's own example, --memory 4G, in the 32-bit program: more than its
// address space can give, so it is lowered to what the largest free regions
// give, said, and the run is done.
TEST(CliWindowsProcess, MemoryAboveTheAddressSpaceIsLoweredSaidAndTheRunDone) {
  if (sizeof(void*) != 4) GTEST_SKIP() << "a 64-bit process has room for 4G";
  testing::TempDir dir;
  testing::WriteFile(dir.Path("in.txt"), "b\r\na\r\nb");
  const Ran ran = RunIn(dir, "-q --memory 4G in.txt");
  EXPECT_EQ(ran.exitCode, 0u) << ran.err;
  EXPECT_EQ(testing::ReadFile(dir.Path("in.txt") + messages::kOutputSuffix), "b\r\na\r\n");
  const bool chinese = (GetUserDefaultUILanguage() & 0x3ff) == LANG_CHINESE;
  const std::string said =
      chinese ? "chenglan-dedup-cli: --memory 已降到 " : "chenglan-dedup-cli: --memory lowered to ";
  ASSERT_EQ(ran.err.rfind(said, 0), 0u) << ran.err;
  const unsigned long mebibytes = std::strtoul(ran.err.c_str() + said.size(), nullptr, 10);
  EXPECT_GT(mebibytes, 0u) << ran.err;
  EXPECT_LT(mebibytes, 4096u) << ran.err;
}

std::string InAnsiCodePage(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, bytes.data(), n, nullptr, nullptr);
  return bytes;
}

// The names in folder, as the system keeps them.
std::vector<std::wstring> NamesIn(const testing::TempDir& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE h = FindFirstFileW((folder.Dir().wstring() + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

// Whatever the system's ANSI code page (its test runs again under 1252), the
// output's name reads "<input>_已去除重复完毕.txt": the user's part in that
// code page, ours in Chinese; and nothing else is left in the folder.
TEST(CliWindowsProcess, OutputNameReadsRightInEveryAnsiCodePage) {
  if (const char* expected = std::getenv("CHENGLAN_EXPECT_ACP")) {
    ASSERT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected))) << "not the code page asked for";
  }
  for (const std::wstring input : {L"list.txt", L"caf\u00e9.txt"}) {
    testing::TempDir dir;
    const HANDLE h = CreateFileW((dir.Dir().wstring() + L"\\" + input).c_str(), GENERIC_WRITE, 0,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, "b\r\na\r\nb", 7, &written, nullptr);
    CloseHandle(h);

    const Ran ran = RunIn(dir, "-q \"" + InAnsiCodePage(input) + "\"");
    EXPECT_EQ(ran.exitCode, 0u) << ran.err;
    const std::wstring output = input + L"_\u5df2\u53bb\u9664\u91cd\u590d\u5b8c\u6bd5.txt";
    const std::vector<std::wstring> expected = {input, output};
    EXPECT_EQ(NamesIn(dir), expected) << ran.err;
  }
}

// Options as cmd.exe passes them: the list's own order with counts, and case
// folded by the characters of the list's code page, never inside one: in GBK
// the second bytes of D4 53 and D4 73 are the letters S and s, yet the two
// are different characters. The removed copies go to their file, in order.
TEST(CliWindowsProcess, OrderCountsAndCaseByCharacters) {
  for (const char* encoding : {"", "--encoding gbk "}) {
    SCOPED_TRACE(encoding);
    testing::TempDir dir;
    testing::WriteFile(dir.Path("in.txt"), "\xD4\x53\r\nA\r\n\xD4\x73\r\na\r\n\xD4\x53\r\n");
    const Ran ran = RunIn(dir, std::string("-qic --order first ") + encoding +
                                   "--removed removed.txt -o out.txt in.txt");
    EXPECT_EQ(ran.exitCode, 0u) << ran.err;
    EXPECT_EQ(testing::ReadFile(dir.Path("out.txt")), "2\t\xD4\x53\r\n2\tA\r\n1\t\xD4\x73\r\n");
    EXPECT_EQ(testing::ReadFile(dir.Path("removed.txt")), "a\r\n\xD4\x53\r\n");
    EXPECT_EQ(ran.out + ran.err, "");
  }
}

// Lists of a Chinese Windows meet by their characters: a GBK list with CR LF
// removes a UTF-8 input's lines with LF, and a UTF-8 list and a UTF-16 list
// from Notepad keep a GBK input's (中文, 澄岚; ＡＰＰＬＥ as apple under -i
// and --fold-width).
TEST(CliWindowsProcess, GbkUtf8AndUtf16ListsMeetByTheirCharacters) {
  testing::TempDir dir;
  testing::WriteFile(dir.Path("gbk.txt"),
                     "\xD6\xD0\xCE\xC4\r\n\xB3\xCE\xE1\xB0\r\n"
                     "\xA3\xC1\xA3\xD0\xA3\xD0\xA3\xCC\xA3\xC5\r\nkiwi\r\n");
  testing::WriteFile(dir.Path("utf8.txt"),
                     "\xE4\xB8\xAD\xE6\x96\x87\nApple\n\xE6\xBE\x84\xE5\xB2\x9A\nfig\n");
  testing::WriteFile(dir.Path("notepad.txt"), std::string("\xFF\xFE\x2D\x4E\x87\x65\r\0\n\0"
                                                          "A\0p\0p\0l\0e\0\r\0\n\0",
                                                          24));
  Ran ran = RunIn(dir, "-q -i --fold-width --order first --except gbk.txt -o out.txt utf8.txt");
  EXPECT_EQ(ran.exitCode, 0u) << ran.err;
  EXPECT_EQ(testing::ReadFile(dir.Path("out.txt")), "fig\n");
  ran = RunIn(dir, "-q --order first --intersect utf8.txt -o out.txt gbk.txt");
  EXPECT_EQ(ran.exitCode, 0u) << ran.err;
  EXPECT_EQ(testing::ReadFile(dir.Path("out.txt")), "\xD6\xD0\xCE\xC4\r\n\xB3\xCE\xE1\xB0\r\n");
  ran = RunIn(dir, "-q -i --fold-width --order first --intersect notepad.txt -o out.txt gbk.txt");
  EXPECT_EQ(ran.exitCode, 0u) << ran.err;
  EXPECT_EQ(testing::ReadFile(dir.Path("out.txt")),
            "\xD6\xD0\xCE\xC4\r\n\xA3\xC1\xA3\xD0\xA3\xD0\xA3\xCC\xA3\xC5\r\n");
}

}  // namespace
}  // namespace chenglan
