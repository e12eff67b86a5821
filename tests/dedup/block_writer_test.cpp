#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <set>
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

// A block starts small and grows to its full size: lines, parts of lines,
// numbers and lines longer than the small block, appended across each
// growth, come out whole and in order, in writes of at most the full size.
TEST(BlockWriter, BlocksGrowingToTheirFullSizeKeepWhatTheyHold) {
  constexpr size_t kFull = size_t{1} << 20;
  RecordingFile file;
  std::string expected;
  {
    BlockWriter out(file, LineEnd::Lf, kFull);
    for (int i = 0; i < 40000; ++i) {
      const std::string text = "line " + std::to_string(i);
      if (i % 1000 == 7) {
        const std::string longer(70000 + static_cast<size_t>(i), 'a' + static_cast<char>(i % 26));
        out.AppendLine(longer);
        expected += longer + "\n";
      } else if (i % 3 == 0) {
        out.AppendNumber(static_cast<uint64_t>(i), '\t');
        out.AppendPart("part ");
        out.AppendLine(text);
        expected += std::to_string(i) + "\tpart " + text + "\n";
      } else {
        out.AppendLine(text);
        expected += text + "\n";
      }
    }
    EXPECT_TRUE(out.Finish());
  }
  // Compared whole, not printed: megabytes.
  const std::string all = file.All();
  EXPECT_TRUE(all == expected) << all.size() << " bytes written, " << expected.size()
                               << " expected";
  for (const auto& w : file.writes) {
    EXPECT_LE(w.size(), kFull + 80000) << "a block, or one line longer than the rest of one";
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

// Lines formatted on several threads, each into a block of its own, a stretch
// of them at a time: the same bytes as appended one by one, for every count of
// lines against every number of threads (the stretches then end at every
// place), blocks near the lines' sizes (lines and numbers that do not fit a
// thread's block, lines longer than a block), both line ends, with numbers or
// without.
TEST(BlockWriter, LinesFormattedOnSeveralThreadsAsOneByOne) {
  const std::vector<std::string> texts = {"",
                                          "a",
                                          "abcdefg",
                                          "abcdefgh",
                                          "abcdefghi",
                                          std::string(15, '\xff'),
                                          std::string(23, '\x80') + "\x01",
                                          std::string(40, 'L'),
                                          "ab\0cd"s};
  const uint64_t numbers[] = {1, 9, 10, 99, 100, 999999, 18446744073709551615ull};
  // Each text in a content of its own: its NUL, then what may be read past it.
  std::vector<std::string> contents;
  for (size_t i = 0; i < 41; ++i) contents.push_back(texts[(i * 5) % texts.size()] + "\0zzzzzzz"s);
  std::set<std::string> alone = {"before\t", "after"};
  for (const auto& t : texts) alone.emplace(t.c_str());
  for (uint64_t n : numbers) alone.insert(std::to_string(n) + "\t");
  const auto line = [&](uint64_t i) {
    return LineAt{numbers[i % std::size(numbers)], contents[static_cast<size_t>(i)].data()};
  };
  for (LineEnd end : {LineEnd::CrLf, LineEnd::Lf}) {
    for (size_t block : {2u, 9u, 12u, 23u, 30u, 47u, 4096u}) {
      for (bool numbered : {true, false}) {
        for (unsigned threads : {1u, 2u, 3u}) {
          for (uint64_t count : {0u, 1u, 2u, 3u, 4u, 7u, 17u, 41u}) {
            SCOPED_TRACE("block " + std::to_string(block) + ", threads " + std::to_string(threads) +
                         ", lines " + std::to_string(count) + (numbered ? ", numbered" : ""));
            RecordingFile together, oneByOne;
            std::vector<uint64_t> done;
            {
              BlockWriter a(together, end, block), b(oneByOne, end, block);
              b.AppendPart("before\t");
              a.AppendPart("before\t");
              a.AppendLinesAt(count, numbered, threads, line,
                              [&](uint64_t lines) { done.push_back(lines); });
              for (uint64_t i = 0; i < count; ++i) {
                if (numbered) b.AppendNumber(line(i).number, '\t');
                b.AppendLineAt(line(i).text);
              }
              a.AppendLine("after");
              b.AppendLine("after");
              EXPECT_TRUE(a.Finish());
              EXPECT_TRUE(b.Finish());
            }
            ASSERT_EQ(together.All(), oneByOne.All());
            // Told after each round, further each time, of every line at last.
            for (size_t i = 1; i < done.size(); ++i) EXPECT_GT(done[i], done[i - 1]);
            EXPECT_EQ(done.empty() ? 0 : done.back(), count);
            EXPECT_EQ(done.empty(), count == 0);
            for (const auto& w : together.writes) {
              EXPECT_TRUE(w.size() <= block || alone.count(w) != 0)
                  << "only a part longer than a block goes alone";
            }
          }
        }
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
