// Reading a file whole: to its real end whatever size it tells, and never a
// file that changed while it was read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "system/file_system.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

// An input that tells a size of the test's choosing and hands out its bytes in
// pieces no larger than `piece`.
class ScriptedInput final : public InputFile {
 public:
  std::string bytes;
  uint64_t told = 0;
  size_t piece = 1 << 20;
  bool unchanged = true;
  int failAtRead = -1;  // this read (counted from 0) fails

  uint64_t Size() const override { return told; }
  int64_t Read(char* into, size_t n) override {
    if (reads_++ == failAtRead) return -1;
    const size_t k = std::min({n, piece, bytes.size() - at_});
    std::memcpy(into, bytes.data() + at_, k);
    at_ += k;
    return static_cast<int64_t>(k);
  }
  std::string Error() const override { return unchanged ? "cannot read x: I/O error" : "changed"; }
  bool Unchanged() override { return unchanged; }

 private:
  size_t at_ = 0;
  int reads_ = 0;
};

// Growing memory as the run has it: the block is replaced, its head kept.
struct Memory {
  std::vector<char> block;
  std::vector<uint64_t> asked;
  GrowingMemory Grow() {
    return [this](uint64_t capacity, uint64_t keep) {
      std::vector<char> fresh(static_cast<size_t>(capacity), '\x7f');
      std::copy_n(block.begin(), static_cast<size_t>(keep), fresh.begin());
      block = std::move(fresh);
      asked.push_back(capacity);
      return block.data();
    };
  }
};

std::string Pattern(size_t n) {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += std::to_string(i * 2654435761u % 1000003) + "\r\n";
  s.resize(n);
  return s;
}

TEST(ReadToEnd, ReadsEveryByteOnceWhateverTheSizeSaid) {
  struct Case {
    const char* name;
    size_t bytes;
    bool toldRight;  // else it tells 0, as /proc files and pipes do
    size_t piece;
    size_t blocks;  // how many times memory is asked for
  } cases[] = {
      {"told its size, one read", 5000, true, 1 << 20, 1},
      {"told its size, small pieces", 5000, true, 7, 1},
      {"empty, told 0", 0, false, 1 << 20, 1},
      {"says 0, holds a little", 300, false, 1 << 20, 1},
      {"says 0, holds 200 KB in 4 KB pieces", 200 << 10, false, 4096, 3},
      {"says 0, exactly the first guess", 64 << 10, false, 1 << 20, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedInput in;
    in.bytes = Pattern(c.bytes);
    in.told = c.toldRight ? c.bytes : 0;
    in.piece = c.piece;
    Memory memory;
    uint64_t size = 99;
    std::string error;
    ASSERT_TRUE(ReadToEnd(in, "x", memory.Grow(), size, error)) << error;
    ASSERT_EQ(size, c.bytes);
    EXPECT_EQ(std::string(memory.block.data(), size), in.bytes);
    EXPECT_EQ(memory.asked.size(), c.blocks);
    if (c.toldRight) {
      EXPECT_EQ(memory.asked.front(), c.bytes) << "a told size is asked for exactly";
    }
  }
}

TEST(ReadToEnd, AFileThatIsNotWhatItSaidIsAFailure) {
  struct Case {
    const char* name;
    std::string bytes;
    uint64_t told;
    bool unchanged;
    int failAtRead;
    const char* reason;
  } cases[] = {
      {"shorter than its size", "abc", 10, true, -1, "shorter than its size"},
      {"longer than its size (grew while read)", "abcdefghij", 4, true, -1,
       "changed while it was read"},
      {"its size or time changed", "abcd", 4, false, -1, "changed"},
      {"a read fails half-way", "abcdefgh", 8, true, 1, "I/O error"},
      {"a read of a file that says 0 fails", "abcdefgh", 0, true, 0, "I/O error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedInput in;
    in.bytes = c.bytes;
    in.told = c.told;
    in.piece = 3;
    in.unchanged = c.unchanged;
    in.failAtRead = c.failAtRead;
    Memory memory;
    uint64_t size = 0;
    std::string error;
    EXPECT_FALSE(ReadToEnd(in, "x", memory.Grow(), size, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

#ifdef __linux__
// /proc files tell a size of 0 and have content: read by the machine's adapter.
TEST(ReadToEnd, AProcFileIsReadWhole) {
  for (const char* path : {"/proc/self/mountinfo", "/proc/version"}) {
    SCOPED_TRACE(path);
    const std::string expected = testing::ReadFile(path);
    ASSERT_FALSE(expected.empty());
    std::string error;
    auto in = SystemFileSystem().OpenInput(path, error);
    ASSERT_NE(in, nullptr) << error;
    EXPECT_EQ(in->Size(), 0u);
    Memory memory;
    uint64_t size = 0;
    ASSERT_TRUE(ReadToEnd(*in, path, memory.Grow(), size, error)) << error;
    EXPECT_EQ(std::string(memory.block.data(), size), expected);
  }
}
#endif

// The machine's adapter sees a file change under an open input.
TEST(ReadToEnd, TheSystemInputNoticesAChangeWhileItIsOpen) {
  testing::TempDir dir;
  const std::string path = dir.Path("in.txt");
  testing::WriteFile(path, "a\r\nb\r\n");
  std::string error;
  auto in = SystemFileSystem().OpenInput(path, error);
  ASSERT_NE(in, nullptr) << error;
  EXPECT_TRUE(in->Unchanged()) << in->Error();
  testing::AppendFile(path, "c\r\n");
  EXPECT_FALSE(in->Unchanged());
  EXPECT_NE(in->Error().find(path), std::string::npos) << in->Error();
}

}  // namespace
}  // namespace chenglan
