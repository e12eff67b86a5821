// The run directory: the executable's directory, without a trailing backslash,
// cut by characters so that a double-byte character ending in 0x5C stays whole.
#include <gtest/gtest.h>

#include <string>

#include "executable_folder.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

bool IsGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

TEST(ExecutableFolder, DirectoryOfAPathIsWhatComesBeforeItsLastBackslash) {
  struct Case {
    std::string path, directory;
  } cases[] = {
      {"C:\\Program Files\\dedup\\chenglan-dedup.exe", "C:\\Program Files\\dedup"},
      {"C:\\chenglan-dedup.exe", "C:"},
      {"\\\\server\\share\\a.exe", "\\\\server\\share"},
      {"a.exe", ""},
      {"", ""},
      // 表 (0xB1 0xED) and 嶾 (0x8E 0x5C): the second byte of the latter is no backslash.
      {"D:\\\xb1\xed\\\x8e\x5c.exe", "D:\\\xb1\xed"},
      {"D:\\\x8e\x5c\\a.exe", "D:\\\x8e\x5c"},
      {"D:\\tool\\\x8e\x5c", "D:\\tool"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win32::DirectoryOf(c.path, IsGbkLeadByte), c.directory) << c.path;
  }
}

TEST(ExecutableFolder, IsTheDirectoryThatHoldsThisProgram) {
  const std::string directory = win32::ExecutableFolder();
  ASSERT_FALSE(directory.empty());
  EXPECT_NE(directory.back(), '\\');
  EXPECT_TRUE(testing::Exists(directory + "\\win32_window_tests.exe")) << directory;
}

}  // namespace
}  // namespace chenglan
