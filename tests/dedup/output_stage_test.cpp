// The output stage with a second file beside the output, as a report takes
// one: both made the same way, moved into place only when both are whole.
#include "output_stage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_file_system.h"
#include "run_log.h"

namespace chenglan {
namespace {

using testing::Answer;
using testing::MemoryFileSystem;
using testing::ProgressRecorder;

// Replacement files of one name that fail at their first write after the
// mark, when made ready (flushed to disk), or at their move.
class FailingFiles final : public ForwardingFileSystem {
 public:
  enum class At { Nothing, Write, Ready, Commit };
  FailingFiles(FileSystem& inner, std::string path, At at)
      : ForwardingFileSystem(&inner), path_(std::move(path)), at_(at) {}
  std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path, const FileIdentity& like,
                                                std::string& error) override {
    auto file = inner_.BeginReplace(path, like, error);
    if (path != path_ || at_ == At::Nothing) return file;
    return std::make_unique<Failing>(std::move(file), at_);
  }

 private:
  class Failing final : public ReplacementFile {
   public:
    Failing(std::unique_ptr<ReplacementFile> file, At at) : file_(std::move(file)), at_(at) {}
    bool Write(std::string_view bytes) override {
      if (at_ == At::Write && ++writes_ > 1) return false;
      return file_->Write(bytes);
    }
    bool Ready() override { return at_ != At::Ready && file_->Ready(); }
    bool Commit() override { return at_ != At::Commit && Ready() && file_->Commit(); }
    std::string Error() const override { return "disk full"; }

   private:
    std::unique_ptr<ReplacementFile> file_;
    At at_;
    int writes_ = 0;
  };
  std::string path_;
  At at_;
};

TEST(OutputStage, AReportFileBesideTheOutputLandsWithItOrNeitherChanges) {
  using At = FailingFiles::At;
  struct Case {
    const char* name;
    const char* failing;
    At at;
    bool done;
  };
  const Case cases[] = {
      {"both written", "", At::Nothing, true},
      {"the report's write fails", "removed.txt", At::Write, false},
      {"the output's write fails", "out.txt", At::Write, false},
      {"the report cannot be flushed to disk", "removed.txt", At::Ready, false},
      {"the output cannot be flushed to disk", "out.txt", At::Ready, false},
      {"the output's move fails", "out.txt", At::Commit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem memory;
    memory.files["out.txt"] = "earlier";
    memory.files["removed.txt"] = "earlier too";
    FailingFiles files(memory, c.failing, c.at);
    ProgressRecorder log;
    DedupOptions options;
    const ProgressSink sink = log.Sink();
    const ModeQuery one = Answer(1), two = Answer(0);
    const Job job{one, two, sink, files, options, "in.txt"};
    DedupOutcome outcome;
    outcome.outputPath = "out.txt";
    const FileIdentity like;
    {
      OutputStage stage(job, like, TextEncoding::Utf16Le, LineEnd::Lf, outcome);
      stage.Report(5, 2);
      ASSERT_TRUE(stage.Open());
      OutputFile* removed = stage.OpenAlso("removed.txt");
      ASSERT_NE(removed, nullptr);
      // A count before a line, in parts; a line without one.
      stage.AppendPart("2\t");
      stage.AppendLine("b");
      stage.AppendLine("a");
      removed->AppendLine("b");
      removed->AppendLine("\xe4\xb8\x80");  // U+4E00 in the sortable form
      stage.Finish();
    }
    const std::string le = std::string("\xff\xfe", 2);
    auto units = [&](std::string_view ascii) {
      std::string s = le;
      for (char ch : ascii) s += std::string{ch, '\0'};
      return s;
    };
    const std::vector<std::string> head = {"排序完毕", ",共要删除2个成员", "删除完毕",
                                           "文件路径in.txt"};
    std::vector<std::string> expected = head;
    if (c.done) {
      expected.push_back("去除完毕");
      EXPECT_EQ(outcome.status, DedupOutcome::Status::Done);
      EXPECT_EQ(memory.files["out.txt"], units("2\tb\na\n"));
      EXPECT_EQ(memory.files["removed.txt"], units("b\n") + std::string("\x00\x4e\n\x00", 4));
    } else {
      expected.push_back("写入失败out.txt");
      EXPECT_EQ(outcome.status, DedupOutcome::Status::WriteFailed);
      EXPECT_EQ(outcome.error, "disk full");
      EXPECT_EQ(memory.files["out.txt"], "earlier");
      // The report moves first, once both are on disk: only the output's own
      // move can leave it moved.
      if (c.at != At::Commit) {
        EXPECT_EQ(memory.files["removed.txt"], "earlier too");
      }
    }
    EXPECT_EQ(log.Messages(), expected);
    EXPECT_EQ(outcome.lines, 5u);
    EXPECT_EQ(outcome.duplicates, 2u);
  }
}

}  // namespace
}  // namespace chenglan
