#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "engine/block_writer.h"

namespace chenglan {
namespace {

using namespace std::string_literals;

// A replacement file that keeps its writes, and fails or throws at the write
// the test names.
class RecordingFile final : public ReplacementFile {
 public:
  int failAt = 0, throwAt = 0;  // 1-based; 0: never
  std::vector<std::string> writes;
  bool Write(std::string_view bytes) override {
    const int n = static_cast<int>(writes.size()) + 1;
    if (n == throwAt) throw std::bad_alloc();
    writes.emplace_back(bytes);
    return n != failAt;
  }
  bool Commit() override { return true; }
  std::string Error() const override { return "failed"; }
  std::string All() const {
    std::string all;
    for (const auto& w : writes) all += w;
    return all;
  }
};

TEST(BlockWriter, WritesEveryLineInOrderInBlocks) {
  const std::vector<std::string> lines = {"a", "", "bcdef", std::string(40, 'L'), "gh", "", "x"};
  for (size_t block : {2u, 3u, 7u, 8u, 64u, 4096u}) {
    SCOPED_TRACE("block " + std::to_string(block));
    RecordingFile file;
    std::string expected;
    {
      BlockWriter out(file, LineEnd::CrLf, block);
      for (const auto& l : lines) {
        out.AppendLine(l);
        expected += l + "\r\n";
      }
      EXPECT_TRUE(out.Finish());
    }
    EXPECT_EQ(file.All(), expected);
    for (const auto& w : file.writes) {
      const bool wholeLine = std::find(lines.begin(), lines.end(), w) != lines.end();
      EXPECT_TRUE(w.size() <= block || wholeLine) << "only a line longer than a block goes alone";
    }
  }
}

// Lines given as texts that end at their first NUL, with bytes after it as an
// engine's content has them, and numbers before them: the same bytes as lines
// given with their lengths, in blocks of every size near the lines'.
TEST(BlockWriter, TextsEndedByANulAndNumbersAsLinesWithTheirLengths) {
  std::vector<std::string> texts = {"",
                                    "a",
                                    "abcdefg",
                                    "abcdefgh",
                                    "abcdefghi",
                                    std::string(16, '\xff'),
                                    std::string(23, '\x80') + "\x01",
                                    std::string(40, 'L'),
                                    "ab\0cd"s,
                                    "\0abcdefgh"s};
  const uint64_t numbers[] = {0, 7, 10, 99, 100, 18446744073709551615ull};
  for (LineEnd end : {LineEnd::CrLf, LineEnd::Lf}) {
    for (size_t block = 2; block <= 48; ++block) {
      SCOPED_TRACE("block " + std::to_string(block));
      RecordingFile atNul, withLengths;
      {
        BlockWriter a(atNul, end, block), b(withLengths, end, block);
        for (size_t i = 0; i < texts.size() * 3; ++i) {
          // Each text in a content of its own: its NUL, then what the engine
          // may read past it (never the next line's NUL).
          const std::string& text = texts[i % texts.size()];
          const std::string content = text + "\0zzzzzzz"s;
          const uint64_t number = numbers[i % std::size(numbers)];
          if (i % 2 == 0) {
            a.AppendNumber(number, '\t');
            b.AppendPart(std::to_string(number) + "\t");
          }
          a.AppendLineAt(content.data());
          b.AppendLine(std::string_view(text.c_str()));
        }
        EXPECT_TRUE(a.Finish());
        EXPECT_TRUE(b.Finish());
      }
      ASSERT_EQ(atNul.All(), withLengths.All());
      // Only a part longer than a block goes alone.
      std::vector<std::string> alone;
      for (const auto& t : texts) alone.emplace_back(t.c_str());
      for (uint64_t n : numbers) alone.push_back(std::to_string(n) + "\t");
      for (const auto& w : atNul.writes) {
        const bool part = std::find(alone.begin(), alone.end(), w) != alone.end();
        EXPECT_TRUE(w.size() <= block || part) << "nothing is put past a block's end";
      }
    }
  }
}

TEST(BlockWriter, AFailedWriteStopsTheWritesAndIsReported) {
  RecordingFile file;
  file.failAt = 2;
  BlockWriter out(file, LineEnd::CrLf, 4);
  for (int i = 0; i < 20; ++i) out.AppendLine("ab");
  EXPECT_FALSE(out.Finish());
  EXPECT_EQ(file.writes.size(), 2u) << "nothing is written after the failure";
}

TEST(BlockWriter, WhatAWriteThrowsReachesTheWalk) {
  for (int at : {1, 2, 3}) {
    SCOPED_TRACE(at);
    RecordingFile file;
    file.throwAt = at;
    BlockWriter out(file, LineEnd::CrLf, 4);
    EXPECT_THROW(
        {
          for (int i = 0; i < 20; ++i) out.AppendLine("ab");
          out.Finish();
        },
        std::bad_alloc);
    EXPECT_EQ(file.writes.size(), static_cast<size_t>(at - 1));
  }
}

}  // namespace
}  // namespace chenglan
