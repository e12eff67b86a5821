/*
 * Checks TextBuffer's splitting, appending, loading and saving against literal bytes and files in
 * a temporary directory. Split cases are loaded from a file so that NUL bytes reach the buffer,
 * and Split and SplitViews must both give the table's lines and leave the bytes unchanged. Load
 * and Save must replace content or files whole, and leave both untouched when they fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_dir.h"
#include "text_buffer.h"

namespace chenglan {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// Goes through a temporary file and Load because Append stops at the first NUL, while Load keeps
// every byte.
TextBuffer BufferOf(std::string_view bytes) {
  TextBuffer buffer;
  // Append stops at NUL, so feed the pieces between NULs through a file-free path.
  testing::TempDir dir;
  testing::WriteFile(dir.Path("in"), bytes);
  EXPECT_TRUE(buffer.Load(dir.Path("in")));
  return buffer;
}

// A final delimiter adds no empty line, so "a\r\n\r\n" gives a and one empty line; a NUL drops the
// rest of its line, so "ab\0cd\r\nab" gives ab twice, and in "a\r\0\nb" no CR LF follows, leaving
// only a\r; a partial delimiter at the end stays text, as X in "aXYX".
TEST(TextBufferSplit, RuleTable) {
  struct Case {
    std::string content;
    std::string delimiter;
    Lines expected;
  } cases[] = {
      {"", "\r\n", {""}},
      {"\r\n", "\r\n", {""}},
      {"a", "\r\n", {"a"}},
      {"a\r\n", "\r\n", {"a"}},
      {"a\r\nb", "\r\n", {"a", "b"}},
      {"a\r\n\r\nb\r\n", "\r\n", {"a", "", "b"}},
      {"a\r\n\r\n", "\r\n", {"a", ""}},
      {"\r\n\r\n", "\r\n", {"", ""}},
      {"a\rb\nc\n\r", "\r\n", {"a\rb\nc\n\r"}},
      {"ab\0cd\r\nab"s, "\r\n", {"ab", "ab"}},
      {"\0x\r\ny"s, "\r\n", {"", "y"}},
      {"a\r\0\nb"s, "\r\n", {"a\r"}},
      {"x\0\r\ny"s, "\r\n", {"x", "y"}},
      {"a\r\r\n", "\r\n", {"a\r"}},
      {"a||b|", "|", {"a", "", "b"}},
      {"aXYXYb", "XY", {"a", "", "b"}},
      {"aXYX", "XY", {"a", "X"}},
  };
  for (const auto& c : cases) {
    TextBuffer buffer = BufferOf(c.content);
    EXPECT_EQ(buffer.Split(c.delimiter), c.expected) << ::testing::PrintToString(c.content);
    std::vector<std::string_view> views = buffer.SplitViews(c.delimiter);
    EXPECT_EQ(Lines(views.begin(), views.end()), c.expected);
    EXPECT_EQ(buffer.Bytes(), c.content) << "Split must not change the buffer";
  }
}

// The NUL in "c\0d" ends that append after c, so 3 bytes plus 1000 appends of ten make 10003.
TEST(TextBuffer, AppendAddsTextBytesUpToNul) {
  TextBuffer buffer;
  buffer.Append("ab");
  buffer.Append("");
  buffer.Append("c\0d"s);
  for (int i = 0; i < 1000; ++i) buffer.Append("0123456789");  // grows past its first block
  EXPECT_EQ(buffer.Size(), 3u + 10000u);
  EXPECT_EQ(buffer.Bytes().substr(0, 13), "abc0123456789");
  buffer.Clear();
  EXPECT_EQ(buffer.Size(), 0u);
  buffer.Append("z");
  EXPECT_EQ(buffer.Bytes(), "z");
}

TEST(TextBuffer, LoadKeepsNulBytesAndReplacesContent) {
  testing::TempDir dir;
  const std::string bytes = "a\0b\r\n\xff\xfe"s;
  testing::WriteFile(dir.Path("f"), bytes);
  testing::WriteFile(dir.Path("empty"), "");
  TextBuffer buffer;
  buffer.Append("old");
  EXPECT_TRUE(buffer.Load(dir.Path("f")));
  EXPECT_EQ(buffer.Bytes(), bytes);
  EXPECT_TRUE(buffer.Load(dir.Path("empty")));
  EXPECT_EQ(buffer.Size(), 0u);
}

// An empty path, a missing file and a directory all fail, and the error names the missing file.
TEST(TextBuffer, FailedLoadLeavesContentAsItWas) {
  testing::TempDir dir;
  TextBuffer buffer;
  buffer.Append("kept");
  std::string error;
  EXPECT_FALSE(buffer.Load("", SystemFileSystem(), error));
  EXPECT_FALSE(buffer.Load(dir.Path("missing"), SystemFileSystem(), error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  EXPECT_FALSE(buffer.Load(dir.Dir().string(), SystemFileSystem(), error)) << "a directory";
  EXPECT_EQ(buffer.Bytes(), "kept");
}

// An earlier, longer file must be replaced whole rather than overwritten at its front, and an
// empty buffer still leaves an empty file.
TEST(TextBuffer, SaveWritesExactBytesAndReplacesWhole) {
  testing::TempDir dir;
  const std::string target = dir.Path("out.txt");
  testing::WriteFile(target, "an earlier, longer output that must vanish whole");
  TextBuffer buffer;
  buffer.Append("new\r\n");
  EXPECT_TRUE(buffer.Save(target));
  EXPECT_EQ(testing::ReadFile(target), "new\r\n");
  EXPECT_EQ(testing::NamesIn(dir.Dir()), std::vector<std::string>{"out.txt"})
      << "no temporary left behind";

  TextBuffer empty;
  EXPECT_TRUE(empty.Save(target));
  EXPECT_TRUE(testing::Exists(target));
  EXPECT_EQ(testing::ReadFile(target), "");
}

TEST(TextBuffer, SaveOntoADirectoryFailsAndTouchesNothing) {
  testing::TempDir dir;
  ASSERT_TRUE(testing::MakeDirectory(dir.Path("taken")));
  TextBuffer buffer;
  buffer.Append("x");
  std::string error;
  EXPECT_FALSE(buffer.Save(dir.Path("taken"), SystemFileSystem(), error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(testing::IsDirectory(dir.Path("taken")));
  EXPECT_EQ(testing::NamesIn(dir.Dir()), std::vector<std::string>{"taken"});
}

}  // namespace
}  // namespace chenglan
