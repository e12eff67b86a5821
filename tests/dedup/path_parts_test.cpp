// A path cut into folder and name: by characters, so that a double-byte
// character ending in 0x5C stays whole on Windows, and at '/' alone elsewhere.
#include <gtest/gtest.h>

#include <string>

#include "messages.h"
#include "run_dedup.h"
#include "system/path_parts.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

bool IsGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

struct Case {
  std::string path, folder, name;
};

template <size_t N, class Split>
void ExpectCuts(const Case (&cases)[N], Split split) {
  for (const auto& c : cases) {
    const PathParts parts = split(c.path);
    EXPECT_EQ(parts.folder, c.folder) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
  }
}

TEST(SplitPath, WindowsRuleCutsAtTheLastSeparatorThatIsNoSecondByte) {
  const Case cases[] = {
      {"C:\\Program Files\\dedup\\chenglan-dedup.exe", "C:\\Program Files\\dedup",
       "chenglan-dedup.exe"},
      {"C:\\chenglan-dedup.exe", "C:", "chenglan-dedup.exe"},
      {"\\\\server\\share\\a.exe", "\\\\server\\share", "a.exe"},
      {"a.exe", "", "a.exe"},
      {"", "", ""},
      // 表 (0xB1 0xED) and 嶾 (0x8E 0x5C): the second byte of the latter is no backslash.
      {"D:\\\xb1\xed\\\x8e\x5c.exe", "D:\\\xb1\xed", "\x8e\x5c.exe"},
      {"D:\\\x8e\x5c\\a.exe", "D:\\\x8e\x5c", "a.exe"},
      {"D:\\tool\\\x8e\x5c", "D:\\tool", "\x8e\x5c"},
      // 乗 (0x81 0x5C) as a folder of a large list.
      {"E:\\\x81\x5c\\list.txt", "E:\\\x81\x5c", "list.txt"},
      {"\x81\x5c.txt", "", "\x81\x5c.txt"},
      // Both separators, the last one counting; the root keeps its separator.
      {"C:/lists\\big.txt", "C:/lists", "big.txt"},
      {"C:\\lists/big.txt", "C:\\lists", "big.txt"},
      {"\\big.txt", "\\", "big.txt"},
      {"C:\\lists\\", "C:\\lists", ""},
  };
  ExpectCuts(cases,
             [](const std::string& path) { return SplitPathBy(path, "\\/", IsGbkLeadByte); });
}

TEST(SplitPath, PosixRuleCutsAtTheLastSlashOnly) {
  const Case cases[] = {
      {"/home/u/list.txt", "/home/u", "list.txt"},
      {"/list.txt", "/", "list.txt"},
      {"list.txt", "", "list.txt"},
      {"lists/", "lists", ""},
      {"back\\slash.txt", "", "back\\slash.txt"},
      {"a\\b/c\\d.txt", "a\\b", "c\\d.txt"},
      // No lead bytes: every 0x5C is no slash, and '/' after 0x81 still separates.
      {"\x81/list.txt", "\x81", "list.txt"},
  };
  ExpectCuts(cases, [](const std::string& path) { return SplitPathBy(path, "/", {}); });
}

TEST(SplitPath, ThisSystemsRule) {
#ifdef _WIN32
  const Case cases[] = {
      {"C:\\lists\\big.txt", "C:\\lists", "big.txt"},
      {"C:/lists/big.txt", "C:/lists", "big.txt"},
      {"C:\\big.txt", "C:\\", "big.txt"},
      {"C:big.txt", "C:", "big.txt"},
      {"\\big.txt", "\\", "big.txt"},
      {"big.txt", "", "big.txt"},
  };
#else
  const Case cases[] = {
      {"/home/u/list.txt", "/home/u", "list.txt"},
      {"/list.txt", "/", "list.txt"},
      {"back\\slash.txt", "", "back\\slash.txt"},
      {"list.txt", "", "list.txt"},
  };
#endif
  ExpectCuts(cases, [](const std::string& path) { return SplitPath(path); });
}

// A folder and a name joined: one separator between them, never two, and none
// after a drive alone, whose current folder it names.
TEST(InFolder, OneSeparatorBetweenFolderAndName) {
  struct Join {
    std::string folder, name, path;
  };
#ifdef _WIN32
  const Join joins[] = {
      {"C:\\lists", "big.txt", "C:\\lists\\big.txt"},
      {"C:/lists", "big.txt", "C:/lists\\big.txt"},
      {"C:\\", "big.txt", "C:\\big.txt"},
      {"C:", "big.txt", "C:big.txt"},
      {"\\", "big.txt", "\\big.txt"},
      {"", "big.txt", "big.txt"},
  };
#else
  const Join joins[] = {
      {"/home/u", "list.txt", "/home/u/list.txt"},
      {"/", "list.txt", "/list.txt"},
      {"lists/", "list.txt", "lists/list.txt"},
      {"back\\", "list.txt", "back\\/list.txt"},
      {"", "list.txt", "list.txt"},
  };
#endif
  for (const auto& j : joins) EXPECT_EQ(InFolder(j.folder, j.name), j.path) << j.folder;
}

// The sorted runs go to the output's folder: a name that is cut wrongly sends
// them to a folder that does not exist, and the run fails.
TEST(SplitPath, APiecesRunFindsTheFolderOfAnOutputWithAnOddName) {
  testing::TempDir dir;
#ifdef _WIN32
  // 乗 is 0x81 0x5C in the GBK code page that the tests run under: a cut at
  // its second byte names a folder that does not exist.
  ASSERT_TRUE(testing::MakeDirectory(dir.Path("\x81\x5c")));
  const std::string names[] = {"odd name.txt", "\x81\x5c\\list.txt", "\x81\x5c\\\x81\x5c.txt"};
#else
  const std::string names[] = {"back\\slash.txt"};
#endif
  std::string list;
  for (int i = 0; i < 4000; ++i) list += std::to_string(i % 1000) + "\r\n";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    testing::WriteFile(dir.Path(name), list);
    DedupOptions options;
    options.progress = [](std::string_view, int32_t) {};
    options.memoryBudget = 4096;
    bool merged = false;
    options.meter = [&merged](const DedupProgress& p) {
      merged = merged || p.phase == DedupProgress::Phase::Merging;
    };
    const DedupOutcome outcome = RunDedup(
        dir.Path(name), [] { return 1; }, [] { return 0; }, options);
    EXPECT_EQ(outcome.status, DedupOutcome::Status::Done) << outcome.error;
    EXPECT_EQ(outcome.duplicates, 3000u);
    EXPECT_TRUE(merged) << "done in pieces";
    EXPECT_TRUE(testing::Exists(dir.Path(name) + messages::kOutputSuffix));
  }
}

}  // namespace
}  // namespace chenglan
