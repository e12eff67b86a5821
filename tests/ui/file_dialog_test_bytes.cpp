// The dialogs' byte work, without any dialog: the filter pairs and list, the
// cuts, and the paths of a dialog that allows several files.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialog_bytes.h"

namespace chenglan {
namespace {

using namespace std::string_literals;

// ConvertFilter turns each '|' into a NUL and then appends two NULs, changing nothing else. So
// "*.*|" gives "*.*", the NUL from the bar, and the two closing NULs, three NULs in a row. An
// empty filter gives just the two closing NULs.
TEST(ConvertFilter, EveryBarBecomesNulAndTwoNulsCloseTheList) {
  struct Case {
    std::string filter;
    std::string expected;
  } cases[] = {
      {"", "\0\0"s},
      {"*.*", "*.*\0\0"s},
      {"*.*|", "*.*\0\0\0"s},  // the trailing bar gives an empty item
      {"|*.*", "\0*.*\0\0"s},
      {"||", "\0\0\0\0"s},
      {"Text|*.txt|All|*.*", "Text\0*.txt\0All\0*.*\0\0"s},
      {" a | b ", " a \0 b \0\0"s},                 // nothing trimmed
      {"Text|*.txt|All", "Text\0*.txt\0All\0\0"s},  // no pairing enforced
      {"文本|*.txt", "文本\0*.txt\0\0"s},
      {"\x01\x7b\x7d\x7e\xfc\xff", "\x01\x7b\x7d\x7e\xfc\xff\0\0"s},  // only 0x7C changes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertFilter(c.filter), c.expected) << ::testing::PrintToString(c.filter);
  }
}

// FilterPairs splits at each bar and pairs the items in order. An odd last item gets a nullopt
// pattern, while an empty item after a bar is an empty pattern. "|a||" splits into "", "a", "", ""
// and so makes two pairs.
TEST(FilterPairs, ItemsTwoByTwoAndALastNameWithoutPattern) {
  struct Case {
    std::string filter;
    std::vector<std::pair<std::string, std::optional<std::string>>> pairs;
  } cases[] = {
      {"", {{"", std::nullopt}}},
      {"*.*", {{"*.*", std::nullopt}}},
      {"*.*|", {{"*.*", ""}}},
      {"Text|*.txt|All", {{"Text", "*.txt"}, {"All", std::nullopt}}},
      {"Text|*.txt|All|*.*", {{"Text", "*.txt"}, {"All", "*.*"}}},
      {"|a||", {{"", "a"}, {"", ""}}},
  };
  for (const auto& c : cases) {
    const std::vector<FilterPair> pairs = FilterPairs(c.filter);
    ASSERT_EQ(pairs.size(), c.pairs.size()) << c.filter;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      EXPECT_EQ(pairs[i].name, c.pairs[i].first) << c.filter;
      EXPECT_EQ(pairs[i].pattern, c.pairs[i].second) << c.filter;
    }
  }
}

// Each character is three bytes, so eleven of them make 33. A limit of 31 falls inside the
// eleventh character, so the cut backs off to 30. A limit of 33 keeps everything, and 2 is less
// than one character, which leaves nothing. Single-byte text is cut at exactly the limit.
TEST(CutAtCharacter, NeverHalfACharacter) {
  std::string eleven;
  // 澄 in UTF-8, written as bytes: the Windows build stores literals as GBK.
  for (int i = 0; i < 11; ++i) eleven += "\xE6\xBE\x84";
  EXPECT_EQ(CutAtCharacter(eleven, 31), eleven.substr(0, 30)) << "ten whole characters";
  EXPECT_EQ(CutAtCharacter(eleven, 33), eleven);
  EXPECT_EQ(CutAtCharacter(eleven, 2), "");
  EXPECT_EQ(CutAtCharacter(std::string(40, 'x'), 31), std::string(31, 'x'));
  EXPECT_EQ(CutAtCharacter("short", 31), "short");
}

// Only the bytes before the first NUL count; text without a NUL is returned whole.
TEST(BytesBeforeNul, StopsAtTheFirstNulOrTheEnd) {
  EXPECT_EQ(BytesBeforeNul(""), "");
  EXPECT_EQ(BytesBeforeNul("\0abc"s), "");
  EXPECT_EQ(BytesBeforeNul("ab\0c\0"s), "ab");
  EXPECT_EQ(BytesBeforeNul("abc"), "abc");
}

// buffer is the raw file buffer of a dialog that allows several files; separator goes between the
// directory and each name.
struct JoinCase {
  const char* what;
  std::string buffer;
  char separator;
  std::string expected;
  int paths;  // how many times the callback must run
};

// A buffer with one item before the closing pair of NULs is a full path and is returned as it is,
// without the callback. With more items, the first is the directory and each later one a name.
// Each is joined as directory, separator and name, with CR LF between paths and the callback run
// once per path. The separator is left out only when the directory already ends in it, as with
// "C:\\" and "/". A buffer without a pair of NULs gives "".
TEST(JoinSelectedFiles, RuleTable) {
  const std::string zeros(16, '\0');
  const JoinCase cases[] = {
      {"one file: its full path, no CR LF", "D:\\dir\\a.txt"s + zeros, '\\', "D:\\dir\\a.txt", 0},
      {"two files in D", "D:\\dir\0A\0B\0\0"s, '\\', "D:\\dir\\A\r\nD:\\dir\\B", 2},
      {"directory that ends in the separator", "C:\\\0A\0B\0\0"s, '\\', "C:\\A\r\nC:\\B", 2},
      {"names kept in the dialog's order", "D\0z\0a\0m\0\0"s, '\\', "D\\z\r\nD\\a\r\nD\\m", 3},
      {"directory and a single name", "D\0only\0\0"s, '\\', "D\\only", 1},
      {"bytes after the list are ignored", "D\0A\0\0junk\0B\0\0"s, '\\', "D\\A", 1},
      {"empty buffer", zeros, '\\', "", 0},
      {"no pair of NULs anywhere", "D:\\a\0b\0c"s, '\\', "", 0},
      {"no NUL at all", "D:\\abc", '\\', "", 0},
      {"empty directory still gets its separator", "\0A\0\0"s, '\\', "\\A", 1},
      {"slash on systems that use it", "/home/u\0A\0B\0\0"s, '/', "/home/u/A\r\n/home/u/B", 2},
      {"root slash", "/\0A\0\0"s, '/', "/A", 1},
      {"a bar in a name does not split it", "/tmp\0a|b\0c\0\0"s, '/', "/tmp/a|b\r\n/tmp/c", 2},
      {"GBK and UTF-8 names pass as bytes", "D:\\目录\0文件.txt\0\0"s, '\\', "D:\\目录\\文件.txt",
       1},
  };
  // Each case runs twice, with and without a callback, to show that the callback does not change
  // the joined text.
  for (const auto& c : cases) {
    int calls = 0;
    EXPECT_EQ(JoinSelectedFiles(c.buffer, c.separator, [&calls] { ++calls; }), c.expected)
        << c.what;
    EXPECT_EQ(calls, c.paths) << c.what;
    EXPECT_EQ(JoinSelectedFiles(c.buffer, c.separator), c.expected) << c.what << ", no callback";
  }
}

}  // namespace
}  // namespace chenglan
