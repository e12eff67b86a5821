// Names as the wide file calls take them: the user's part in the system's ANSI
// code page, the output suffix compiled in as GBK, each read by its own.
#include "system/wide_name_win32.h"

#include <gtest/gtest.h>

#include <string>

#include "messages.h"

namespace chenglan {
namespace {

// bytes, read in codePage, give wide.
struct Case {
  const char* what;
  std::string bytes;
  unsigned codePage;
  std::wstring wide;
};

const std::wstring kSuffix = L"_\u5df2\u53bb\u9664\u91cd\u590d\u5b8c\u6bd5.txt";

TEST(WideName, EachPartIsReadByItsOwnCodePage) {
  const std::string suffix = messages::kOutputSuffix;
  const Case cases[] = {
      {"Western, output", "C:\\caf\xE9.txt" + suffix, 1252, L"C:\\caf\u00e9.txt" + kSuffix},
      {"Western, no suffix", "C:\\caf\xE9.txt", 1252, L"C:\\caf\u00e9.txt"},
      {"UTF-8 setting, output", "D:\\caf\xC3\xA9.txt" + suffix, 65001,
       L"D:\\caf\u00e9.txt" + kSuffix},
      // 乗 is 81 5C: its second byte is no separator.
      {"Chinese, output", "\x81\x5C.txt" + suffix, 936, L"\u4e57.txt" + kSuffix},
      {"Chinese, our words inside a name", suffix + ".bak", 936, kSuffix + L".bak"},
      {"the suffix alone is no output's name", suffix, 1252,
       L"_\u00d2\u00d1\u00c8\u00a5\u00b3"
       L"\u00fd\u00d6\u00d8\u00b8\u00b4"
       L"\u00cd\u00ea\u00b1\u00cf.txt"},
      {"empty", "", 1252, L""},
  };
  for (const Case& c : cases) EXPECT_EQ(WideNameIn(c.bytes, c.codePage), c.wide) << c.what;
}

// Our words and the stamp as GBK, a path after the messages that carry one in
// the ANSI code page.
TEST(WideName, ProgressLinesReadOursAsGbkAndPathsAsTheirCodePage) {
  const std::string stamp = std::string("12") + messages::kDay + "3" + messages::kHour + "4" +
                            messages::kMinute + "5" + messages::kSecond + "|";
  const std::wstring wideStamp = L"12\u65e53\u65f64\u52065\u79d2|";
  const Case cases[] = {
      {"ours alone", messages::kFinished, 1252, L"\u53bb\u9664\u5b8c\u6bd5"},
      {"a path", std::string(messages::kFilePath) + "C:\\caf\xE9.txt", 1252,
       L"\u6587\u4ef6\u8def\u5f84C:\\caf\u00e9.txt"},
      {"a folder", std::string(messages::kDirectory) + "C:\\d\xC3\xA9", 65001,
       L"\u76ee\u5f55C:\\d\u00e9"},
      {"a path on 936", std::string(messages::kFilePath) + "\x81\x5C.txt", 936,
       L"\u6587\u4ef6\u8def\u5f84\u4e57.txt"},
      {"a list that could not be read", std::string(messages::kReadFailed) + "C:\\caf\xE9.txt",
       1252, L"\u8bfb\u53d6\u5931\u8d25C:\\caf\u00e9.txt"},
      {"an output that could not be written", std::string(messages::kWriteFailed) + "D:\\\xE9",
       1252, L"\u5199\u5165\u5931\u8d25D:\\\u00e9"},
      {"our words before a path's words", std::string("x") + messages::kFilePath + "\xC4\xE3", 1252,
       L"x\u6587\u4ef6\u8def\u5f84\u4f60"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideProgressLine(stamp + c.bytes + "\r\n", c.codePage), wideStamp + c.wide + L"\r\n")
        << c.what;
  }
}

}  // namespace
}  // namespace chenglan
