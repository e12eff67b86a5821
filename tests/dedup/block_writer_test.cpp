#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "engine/block_writer.h"

namespace chenglan {
namespace {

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
