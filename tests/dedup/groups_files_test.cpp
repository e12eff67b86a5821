// The file of removed lines is made as safely as the output: refused before
// any work when it would land on an input or the output (by name, hard link or
// symbolic link), moved into place only when whole, and an earlier one kept on
// every failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "messages.h"
#include "run_dedup.h"
#include "run_log.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

using testing::Answer;
using testing::ProgressRecorder;
using testing::ReadFile;
using testing::WriteFile;

DedupOptions WithRemoved(ProgressRecorder& log, const std::string& output,
                         const std::string& removed) {
  DedupOptions options{.progress = log.Sink(), .outputPath = output};
  options.choices.order = OutputOrder::First;
  options.choices.removedPath = removed;
  return options;
}

TEST(GroupsRemovedFile, RefusedBeforeAnyWorkWhereItWouldLandOnAnInputOrTheOutput) {
  struct Case {
    std::string name;
    // Makes the removed file's path in the folder (in, other and out exist).
    std::function<std::string(const testing::TempDir&)> removed;
  } cases[] = {
      {"the input", [](const testing::TempDir& d) { return d.Path("in"); }},
      {"the second input", [](const testing::TempDir& d) { return d.Path("other"); }},
      {"a hard link to the input",
       [](const testing::TempDir& d) {
         std::filesystem::create_hard_link(d.Path("in"), d.Path("link"));
         return d.Path("link");
       }},
      {"the output", [](const testing::TempDir& d) { return d.Path("out"); }},
      {"a hard link to the output",
       [](const testing::TempDir& d) {
         std::filesystem::create_hard_link(d.Path("out"), d.Path("link"));
         return d.Path("link");
       }},
#ifndef _WIN32
      {"a symbolic link to the input",
       [](const testing::TempDir& d) {
         std::filesystem::create_symlink(d.Path("in"), d.Path("link"));
         return d.Path("link");
       }},
      {"a symbolic link to a file elsewhere",
       [](const testing::TempDir& d) {
         WriteFile(d.Path("target"), "target");
         std::filesystem::create_symlink(d.Path("target"), d.Path("link"));
         return d.Path("link");
       }},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    WriteFile(dir.Path("in"), "b\r\na\r\nb\r\n");
    WriteFile(dir.Path("other"), "c\r\nb\r\n");
    WriteFile(dir.Path("out"), "earlier");
    const std::vector<std::string> before = testing::NamesIn(dir.Dir());
    const std::string removed = c.removed(dir);
    ProgressRecorder log;
    DedupOptions options = WithRemoved(log, dir.Path("out"), removed);
    const DedupOutcome outcome =
        RunDedupUnion({dir.Path("in"), dir.Path("other")}, Answer(1), Answer(0), options);
    EXPECT_EQ(outcome.status, DedupOutcome::Status::WriteFailed);
    // Refused at the check of the input it names (the second), else of the first.
    std::vector<std::string> expected = {messages::kDirectory + dir.Path("in")};
    if (removed == dir.Path("other")) expected.push_back(messages::kDirectory + dir.Path("other"));
    expected.push_back(messages::kWriteFailed + dir.Path("out"));
    EXPECT_EQ(log.Messages(), expected);
    EXPECT_EQ(ReadFile(dir.Path("in")), "b\r\na\r\nb\r\n");
    EXPECT_EQ(ReadFile(dir.Path("other")), "c\r\nb\r\n");
    EXPECT_EQ(ReadFile(dir.Path("out")), "earlier");
    if (testing::Exists(dir.Path("target"))) {
      EXPECT_EQ(ReadFile(dir.Path("target")), "target");
    }
    std::vector<std::string> after = testing::NamesIn(dir.Dir());
    std::erase(after, "link");
    std::erase(after, "target");
    EXPECT_EQ(after, before);
  }
}

// Before the output exists, its name is all there is to compare.
TEST(GroupsRemovedFile, RefusedWhenItNamesAnOutputNotYetMade) {
  testing::TempDir dir;
  WriteFile(dir.Path("in"), "b\r\na\r\nb\r\n");
  ProgressRecorder log;
  DedupOptions options = WithRemoved(log, dir.Path("out"), dir.Path("out"));
  const DedupOutcome outcome = RunDedup(dir.Path("in"), Answer(1), Answer(0), options);
  EXPECT_EQ(outcome.status, DedupOutcome::Status::WriteFailed);
  const std::vector<std::string> expected = {messages::kDirectory + dir.Path("in"),
                                             messages::kWriteFailed + dir.Path("out")};
  EXPECT_EQ(log.Messages(), expected);
  const std::vector<std::string> names = {"in"};
  EXPECT_EQ(testing::NamesIn(dir.Dir()), names);
}

TEST(GroupsRemovedFile, WrittenBesideTheOutputAndNothingElseLeft) {
  testing::TempDir dir;
  WriteFile(dir.Path("in"), "b\r\na\r\nb\r\nc\r\na");
  WriteFile(dir.Path("removed"), "an earlier report");
  ProgressRecorder log;
  DedupOptions options = WithRemoved(log, dir.Path("out"), dir.Path("removed"));
  options.progress = log.Sink();
  const DedupOutcome outcome = RunDedup(dir.Path("in"), Answer(1), Answer(0), options);
  ASSERT_EQ(outcome.status, DedupOutcome::Status::Done) << outcome.error;
  EXPECT_EQ(ReadFile(dir.Path("out")), "b\r\na\r\nc\r\n");
  EXPECT_EQ(ReadFile(dir.Path("removed")), "b\r\na\r\n");
  const std::vector<std::string> names = {"in", "out", "removed"};
  EXPECT_EQ(testing::NamesIn(dir.Dir()), names);
}

// A file system that turns against the replacement of one path: its writes
// fail, as on a full disk; or its target is made a folder once it is begun, as
// another program sharing the disk may, so that it can only fail at its end.
class HostileFiles final : public ForwardingFileSystem {
 public:
  enum class Turn { WritesFail, TargetBecomesAFolder };
  HostileFiles(std::string path, Turn turn) : path_(std::move(path)), turn_(turn) {}
  std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path, const FileIdentity& like,
                                                std::string& error) override {
    auto file = ForwardingFileSystem::BeginReplace(path, like, error);
    if (!file || path != path_) return file;
    if (turn_ == Turn::TargetBecomesAFolder) {
      std::filesystem::remove(path);
      std::filesystem::create_directory(path);
      return file;
    }
    class Failing final : public ReplacementFile {
     public:
      explicit Failing(std::unique_ptr<ReplacementFile> inner) : inner_(std::move(inner)) {}
      bool Write(std::string_view) override { return false; }
      bool Commit() override { return inner_->Commit(); }
      std::string Error() const override { return "no space left on device"; }

     private:
      std::unique_ptr<ReplacementFile> inner_;
    };
    return std::make_unique<Failing>(std::move(file));
  }

 private:
  std::string path_;
  Turn turn_;
};

TEST(GroupsRemovedFile, EarlierFilesKeptOnEveryFailure) {
  using Turn = HostileFiles::Turn;
  struct Case {
    std::string name;
    std::vector<std::string> inputs;
    std::string failing;  // the file turned against, if any
    Turn turn;
    DedupOutcome::Status status;
  } cases[] = {
      {"an unreadable second input",
       {"in", "missing"},
       "",
       Turn::WritesFail,
       DedupOutcome::Status::ReadFailed},
      {"the removed lines cannot be written",
       {"in"},
       "removed",
       Turn::WritesFail,
       DedupOutcome::Status::WriteFailed},
      {"the output cannot be written",
       {"in"},
       "out",
       Turn::WritesFail,
       DedupOutcome::Status::WriteFailed},
      // Found only when the files are moved: the removed lines, whole and
      // ready first, must not be moved over the earlier ones alone.
      {"the output's target becomes a folder",
       {"in"},
       "out",
       Turn::TargetBecomesAFolder,
       DedupOutcome::Status::WriteFailed},
      {"the removed file's target becomes a folder",
       {"in"},
       "removed",
       Turn::TargetBecomesAFolder,
       DedupOutcome::Status::WriteFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    WriteFile(dir.Path("in"), "b\r\na\r\nb\r\n");
    WriteFile(dir.Path("out"), "earlier");
    WriteFile(dir.Path("removed"), "earlier removed");
    std::vector<std::string> paths;
    for (const std::string& name : c.inputs) paths.push_back(dir.Path(name));
    HostileFiles files(c.failing.empty() ? "" : dir.Path(c.failing), c.turn);
    ProgressRecorder log;
    DedupOptions options = WithRemoved(log, dir.Path("out"), dir.Path("removed"));
    options.files = &files;
    const DedupOutcome outcome = RunDedupUnion(paths, Answer(1), Answer(0), options);
    EXPECT_EQ(outcome.status, c.status);
    const bool folder = c.turn == Turn::TargetBecomesAFolder;
    if (!folder || c.failing != "out") {
      EXPECT_EQ(ReadFile(dir.Path("out")), "earlier");
    }
    if (!folder || c.failing != "removed") {
      EXPECT_EQ(ReadFile(dir.Path("removed")), "earlier removed");
    }
    if (folder) {
      EXPECT_TRUE(std::filesystem::is_empty(dir.Path(c.failing)));
    }
    // No file made on the way is left.
    const std::vector<std::string> names = {"in", "out", "removed"};
    EXPECT_EQ(testing::NamesIn(dir.Dir()), names);
  }
}

}  // namespace
}  // namespace chenglan
