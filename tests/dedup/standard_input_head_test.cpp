// Standard input read ahead to tell whether a run fits in memory, then read
// from its first byte: nothing lost, nothing twice, its failure its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "groups/standard_input_head.h"
#include "memory_file_system.h"

namespace chenglan {
namespace {

std::string ReadAll(InputFile& file, size_t step, int64_t* last = nullptr) {
  std::string all;
  char buffer[64];
  for (;;) {
    const int64_t r = file.Read(buffer, std::min(step, sizeof buffer));
    if (last) *last = r;
    if (r <= 0) return all;
    all.append(buffer, static_cast<size_t>(r));
  }
}

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i * 7 % 26);
  return s;
}

TEST(StandardInputBegun, EndsWithinTheLimitOrNotAndGivesEveryByteOnce) {
  struct Row {
    size_t size;
    uint64_t limit;
    bool ended;
  } rows[] = {
      {0, 0, true},           {5, 5, true},
      {6, 5, false},          {5, 0, false},
      {1, 0, false},          {200000, 100000, false},
      {200000, 300000, true}, {200000, 199999, false},
      {200000, 200000, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.size) + " bytes, limit " + std::to_string(row.limit));
    testing::MemoryFileSystem files;
    files.standardInput = Bytes(row.size);
    StreamsBegun begun(files, {{"-", true}}, row.limit);
    EXPECT_EQ(begun.Ended(), row.ended);
    std::string error;
    auto input = begun.OpenStandardInput(error);
    ASSERT_TRUE(input);
    EXPECT_TRUE(ReadAll(*input, 7) == files.standardInput) << "every byte once, in order";
  }
}

// Standard input and a pipe read ahead one after the other within one limit:
// the second is not read once the first goes past it, and each gives every
// byte once, through the file system that read it ahead.
TEST(StandardInputBegun, StreamsOneAfterAnotherWithinOneLimit) {
  struct Row {
    size_t first, second;
    uint64_t limit;
    bool ended;
    size_t secondAhead;  // the pipe's bytes read ahead
  } rows[] = {
      {3, 4, 7, true, 4}, {3, 4, 6, false, 4}, {8, 4, 7, false, 0},
      {0, 0, 0, true, 0}, {7, 1, 7, false, 1}, {200000, 5, 300000, true, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.first) + " and " + std::to_string(row.second) +
                 " bytes, limit " + std::to_string(row.limit));
    testing::MemoryFileSystem files;
    files.standardInput = Bytes(row.first);
    files.pipes["p"] = std::string(row.second, 'p');
    StreamsBegun begun(files, {{"-", true}, {"p", false}}, row.limit);
    EXPECT_EQ(begun.Ended(), row.ended);
    EXPECT_EQ(begun.Head("p").size(), row.secondAhead);
    std::string error;
    auto pipe = begun.OpenStream("p", error);
    auto input = begun.OpenStandardInput(error);
    ASSERT_TRUE(pipe && input);
    EXPECT_TRUE(ReadAll(*pipe, 3) == files.pipes["p"]) << "every byte once, in order";
    EXPECT_TRUE(ReadAll(*input, 7) == files.standardInput) << "every byte once, in order";
  }
}

// A stream that gives ten bytes, then fails.
class BrokenInput final : public InputFile {
 public:
  uint64_t Size() const override { return 0; }
  int64_t Read(char* into, size_t n) override {
    if (given_ == 10) return -1;
    const size_t take = std::min<size_t>(n, 10 - given_);
    std::fill_n(into, take, 'x');
    given_ += take;
    return static_cast<int64_t>(take);
  }
  std::string Error() const override { return "cannot read standard input: broken"; }

 private:
  size_t given_ = 0;
};

class BrokenStandardInput final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::unique_ptr<InputFile> OpenStandardInput(std::string&) override {
    return std::make_unique<BrokenInput>();
  }
};

TEST(StandardInputBegun, AFailureReadAheadIsToldWhenTheRunReadsOn) {
  testing::MemoryFileSystem memory;
  BrokenStandardInput files(&memory);
  StreamsBegun begun(files, {{"-", true}}, 1000);
  EXPECT_FALSE(begun.Ended()) << "a failure is no end";
  std::string error;
  auto input = begun.OpenStandardInput(error);
  ASSERT_TRUE(input);
  int64_t last = 0;
  EXPECT_EQ(ReadAll(*input, 3, &last), std::string(10, 'x'));
  EXPECT_EQ(last, -1);
  EXPECT_EQ(input->Error(), "cannot read standard input: broken");
}

}  // namespace
}  // namespace chenglan
