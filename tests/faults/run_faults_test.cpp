// Faults that only a seam can place at the right moment, on the machine's own
// file system: a file that changes between its size and its read, memory that
// runs out before or during the write, a target that turns into a directory
// just before the temporary file is moved over it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "folder_snapshot.h"
#include "messages.h"
#include "run_dedup.h"
#include "run_log.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

namespace msg = messages;
using testing::FileEntry;
using testing::Snapshot;
using testing::TakeSnapshot;

using testing::Logged;

// The run's progress lines and mode queries, in order.
struct Watch {
  std::vector<Logged> lines;
  int queries = 0;
  uint64_t memoryBudget = 0;  // the machine's
  DedupOutcome Run(const std::string& path, FileSystem& files) {
    auto query = [this] { return ++queries, 1; };
    return RunDedup(path, query, query,
                    {.progress =
                         [this](std::string_view m, int32_t c) {
                           lines.push_back({std::string(m), c});
                         },
                     .files = &files,
                     .memoryBudget = memoryBudget});
  }
};

// The machine's file system, with a step of the test's own placed where a
// real fault would strike.
class FaultyFiles final : public ForwardingFileSystem {
 public:
  // Called with the path after the file's size is known and before a byte is read.
  std::function<void(const std::string& path)> betweenSizeAndRead;
  // The size that the read asks memory for, instead of the file's own.
  std::function<uint64_t(uint64_t size)> askedSize;
  // Called before each write of the output; may throw.
  std::function<void()> beforeWrite;
  // Called before the temporary file is moved over the target.
  std::function<void(const std::string& target)> beforeCommit;

  std::unique_ptr<InputFile> OpenInput(const std::string& path, std::string& error) override {
    class Placed final : public InputFile {
     public:
      Placed(FaultyFiles& files, std::unique_ptr<InputFile> real, std::string path)
          : files_(files), real_(std::move(real)), path_(std::move(path)) {}
      uint64_t Size() const override {
        return files_.askedSize ? files_.askedSize(real_->Size()) : real_->Size();
      }
      int64_t Read(char* into, size_t n) override {
        if (!read_ && files_.betweenSizeAndRead) files_.betweenSizeAndRead(path_);
        read_ = true;
        return real_->Read(into, n);
      }
      std::string Error() const override { return real_->Error(); }
      bool Unchanged() override { return real_->Unchanged(); }

     private:
      FaultyFiles& files_;
      std::unique_ptr<InputFile> real_;
      std::string path_;
      bool read_ = false;
    };
    auto real = inner_.OpenInput(path, error);
    if (!real) return nullptr;
    return std::make_unique<Placed>(*this, std::move(real), path);
  }

  std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path, const FileIdentity& like,
                                                std::string& error) override {
    class Watched final : public ReplacementFile {
     public:
      Watched(FaultyFiles& files, std::unique_ptr<ReplacementFile> real, std::string target)
          : files_(files), real_(std::move(real)), target_(std::move(target)) {}
      bool Write(std::string_view bytes) override {
        if (files_.beforeWrite) files_.beforeWrite();
        return real_->Write(bytes);
      }
      bool Commit() override {
        if (files_.beforeCommit) files_.beforeCommit(target_);
        return real_->Commit();
      }
      std::string Error() const override { return real_->Error(); }

     private:
      FaultyFiles& files_;
      std::unique_ptr<ReplacementFile> real_;
      std::string target_;
    };
    auto real = inner_.BeginReplace(path, like, error);
    if (!real) return nullptr;
    return std::make_unique<Watched>(*this, std::move(real), path);
  }
};

std::vector<Logged> FirstFourLines(const std::string& path, uint64_t d) {
  return {{msg::kDirectory + path, 11},
          {msg::kSorted, 11},
          {msg::kToDeletePrefix + std::to_string(d) + msg::kToDeleteSuffix, 11},
          {msg::kDeleted, 11}};
}

constexpr char kInput[] = "b\r\na\r\nb\r\nc\r\n";  // 12 bytes; c b a, one duplicate
constexpr char kEarlier[] = "an earlier output\r\n";
constexpr char kInName[] = "list.txt";
const std::string kOutName = std::string(kInName) + msg::kOutputSuffix;

TEST(ReadFaults, AFileThatChangesBetweenItsSizeAndItsRead) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
    DedupOutcome::Status status;
    std::string output;  // what stands under the output name afterwards
  } cases[] = {
      {"cut to half: read short", [](const std::string& p) { std::filesystem::resize_file(p, 6); },
       DedupOutcome::Status::ReadFailed, kEarlier},
      {"emptied: read short", [](const std::string& p) { std::filesystem::resize_file(p, 0); },
       DedupOutcome::Status::ReadFailed, kEarlier},
      // Its last line may be torn: none of it is used.
      {"grown: read fails", [](const std::string& p) { testing::AppendFile(p, "z\r\nz\r\n"); },
       DedupOutcome::Status::ReadFailed, kEarlier},
      {"rewritten with bytes of the same size: read fails",
       [](const std::string& p) {
         const auto before = std::filesystem::last_write_time(p);
         testing::WriteFile(p, "x\r\nx\r\nx\r\nx\r\n");
         std::filesystem::last_write_time(p, before + std::chrono::seconds(1));
       },
       DedupOutcome::Status::ReadFailed, kEarlier},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string in = dir.Path(kInName);
    const std::string out = dir.Path(kOutName);
    testing::WriteFile(in, kInput);
    testing::WriteFile(out, kEarlier);
    FaultyFiles files;
    Snapshot changed;  // the folder just after the change, before the read
    files.betweenSizeAndRead = [&](const std::string& path) {
      c.change(path);
      changed = TakeSnapshot(dir.Dir().string());
    };
    Watch watch;
    const DedupOutcome outcome = watch.Run(in, files);

    EXPECT_EQ(outcome.status, c.status) << outcome.error;
    Snapshot expected = changed;
    expected[kOutName] = FileEntry(c.output);
    EXPECT_EQ(TakeSnapshot(dir.Dir().string()), expected)
        << "the input as the change left it, the output whole, no temporary file";
    if (c.status == DedupOutcome::Status::ReadFailed) {
      EXPECT_EQ(watch.lines,
                (std::vector<Logged>{{msg::kDirectory + in, 11}, {msg::kReadFailed + in, 10}}));
      EXPECT_EQ(watch.queries, 0) << "no output is built from a short read";
      EXPECT_NE(outcome.error.find(in), std::string::npos) << outcome.error;
    } else {
      EXPECT_EQ(watch.lines.back(), (Logged{msg::kFinished, 11}));
    }
  }
}

TEST(MemoryFaults, RunningOutOfMemoryWritesNothingAndKeepsTheEarlierOutput) {
  struct Case {
    const char* name;
    std::function<void(FaultyFiles&)> arrange;
    std::vector<Logged> (*lines)(const std::string& in);
    int queries;
  } cases[] = {
      // (Within a budget the file is sorted in pieces instead: this one lets
      // it be sorted in memory.)
      {"a file larger than any memory, with a budget larger still",
       [](FaultyFiles& f) {
         f.askedSize = [](uint64_t) { return std::numeric_limits<uint64_t>::max(); };
       },
       [](const std::string& in) {
         return std::vector<Logged>{{msg::kDirectory + in, 11}, {msg::kOutOfMemory, 10}};
       },
       0},
      {"memory gone half-way through the output",
       [](FaultyFiles& f) {
         f.beforeWrite = [written = 0]() mutable {
           if (++written == 2) throw std::bad_alloc();
         };
       },
       [](const std::string& in) {
         auto lines = FirstFourLines(in, 0);
         lines.push_back({msg::kFilePath + in, 11});
         lines.push_back({msg::kOutOfMemory, 10});
         return lines;
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string in = dir.Path(kInName);
    // Distinct lines enough for several blocks of output.
    std::string input;
    for (int i = 0; i < 600000; ++i) input += "line " + std::to_string(i) + "\r\n";
    testing::WriteFile(in, input);
    testing::WriteFile(in + msg::kOutputSuffix, kEarlier);
    const Snapshot before = TakeSnapshot(dir.Dir().string());
    FaultyFiles files;
    c.arrange(files);
    Watch watch;
    watch.memoryBudget = std::numeric_limits<uint64_t>::max();
    const DedupOutcome outcome = watch.Run(in, files);

    EXPECT_EQ(outcome.status, DedupOutcome::Status::OutOfMemory);
    EXPECT_EQ(watch.lines, c.lines(in));
    EXPECT_EQ(watch.queries, c.queries);
    EXPECT_EQ(TakeSnapshot(dir.Dir().string()), before)
        << "input and earlier output unchanged, the temporary file removed";
  }
}

TEST(WriteFaults, ATargetThatBecomesADirectoryBeforeTheMoveIsNotReplaced) {
  testing::TempDir dir;
  const std::string in = dir.Path(kInName);
  const std::string out = dir.Path(kOutName);
  testing::WriteFile(in, kInput);
  FaultyFiles files;
  files.beforeCommit = [](const std::string& target) {
    ASSERT_TRUE(testing::MakeDirectory(target));
    testing::WriteFile(target + "/inside.txt", "kept");
  };
  Watch watch;
  const DedupOutcome outcome = watch.Run(in, files);

  EXPECT_EQ(outcome.status, DedupOutcome::Status::WriteFailed);
  EXPECT_FALSE(outcome.error.empty());
  auto lines = FirstFourLines(in, 1);
  lines.push_back({msg::kFilePath + in, 11});
  lines.push_back({msg::kWriteFailed + out, 10});
  EXPECT_EQ(watch.lines, lines);
  EXPECT_EQ(TakeSnapshot(dir.Dir().string()),
            (Snapshot{{kInName, FileEntry(kInput)},
                      {kOutName, testing::DirectoryEntry()},
                      {kOutName + "/inside.txt", FileEntry("kept")}}))
      << "no temporary file left beside the directory";
}

}  // namespace
}  // namespace chenglan
