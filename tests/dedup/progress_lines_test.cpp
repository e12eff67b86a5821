// The lines a run writes to its console, byte for byte, spelled out here rather
// than built from the program's own texts: a changed text must fail a test.
// Stamped by a clock that always says 9日14时5分9秒.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "memory_file_system.h"
#include "progress_log.h"
#include "run_dedup.h"

namespace chenglan {
namespace {

struct Shown {
  std::string bytes;
  uint16_t attribute;  // the console's colours while they were written
  bool operator==(const Shown&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << ::testing::PrintToString(s.bytes) << " in " << s.attribute;
  }
};

// A console that keeps each line with the colours it was written in.
class KeptConsole final : public Console {
 public:
  std::vector<Shown> shown;
  bool ReadAttribute(uint16_t& a) override {
    a = attribute_;
    return true;
  }
  bool SetAttribute(uint16_t a) override {
    attribute_ = a;
    return true;
  }
  void WriteFlush(std::string_view bytes) override {
    shown.push_back({std::string(bytes), attribute_});
  }

 private:
  uint16_t attribute_ = 0x07;
};

// The output cannot be made (a full disk, a folder without rights).
class NoReplacements final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::unique_ptr<ReplacementFile> BeginReplace(const std::string&, const FileIdentity&,
                                                std::string& error) override {
    error = "no space";
    return nullptr;
  }
};

constexpr uint16_t kGreen = 0x0A, kRed = 0x0C;

TEST(ProgressLines, EveryEndingOfARunByteForByte) {
  const std::vector<Shown> sixLines = {
      {"9日14时5分9秒|目录in\r\n", kGreen},           {"9日14时5分9秒|排序完毕\r\n", kGreen},
      {"9日14时5分9秒|,共要删除2个成员\r\n", kGreen}, {"9日14时5分9秒|删除完毕\r\n", kGreen},
      {"9日14时5分9秒|文件路径in\r\n", kGreen},       {"9日14时5分9秒|去除完毕\r\n", kGreen}};
  struct Case {
    const char* name;
    std::string path;
    uint64_t budget;
    bool writable;
    bool room;  // for the blocks of pieces
    std::vector<Shown> expected;
  } cases[] = {
      {"in memory", "in", 0, true, true, sixLines},
      {"in pieces", "in", 40, true, true, sixLines},
      {"the input cannot be read",
       "missing",
       0,
       true,
       true,
       {{"9日14时5分9秒|目录missing\r\n", kGreen}, {"9日14时5分9秒|读取失败missing\r\n", kRed}}},
      {"the output cannot be written", "in", 0, false, true,
       [&] {
         std::vector<Shown> lines = sixLines;
         lines.back() = {"9日14时5分9秒|写入失败in_已去除重复完毕.txt\r\n", kRed};
         return lines;
       }()},
      {"out of memory",
       "in",
       40,
       true,
       false,
       {{"9日14时5分9秒|目录in\r\n", kGreen}, {"9日14时5分9秒|内存不足\r\n", kRed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryFileSystem memory;
    memory.files["in"] = "b\r\na\r\nb\r\nc\r\nd\r\nb\r\ne\r\nf";
    NoReplacements unwritable(&memory);
    KeptConsole console;
    DedupOptions options;
    options.files = c.writable ? static_cast<FileSystem*>(&memory) : &unwritable;
    options.memoryBudget = c.budget;
    if (!c.room) options.pieceBlocks = [](size_t) -> LargeBlock { throw std::bad_alloc(); };
    options.progress = [&console](std::string_view message, int32_t colour) {
      LogProgress(message, colour, console, [] { return Stamp{9, 14, 5, 9}; });
    };
    RunDedup(
        c.path, [] { return 1; }, [] { return 0; }, options);
    EXPECT_EQ(console.shown, c.expected);
  }
}

}  // namespace
}  // namespace chenglan
