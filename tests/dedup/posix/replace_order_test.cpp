// The order in which an output reaches its place on a real disk, read from the
// calls the run makes: its bytes written, the file flushed, then moved over the
// output's name (named first where it was made without a name), then the
// folder flushed, so that the new name itself survives a power cut.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "recorded_run.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

struct Story {
  std::vector<std::string> steps;
  bool complete = true;  // every call found a slot
};

// What the calls did to the file now at `output` and to its folder, in order,
// runs of writes told once.
Story StoryOf(const std::string& output, const std::string& folder) {
  struct stat file {
  }, dir{};
  EXPECT_EQ(::stat(output.c_str(), &file), 0) << output;
  EXPECT_EQ(::stat(folder.c_str(), &dir), 0) << folder;
  const std::string name = output.substr(output.find_last_of('/') + 1);
  Story story;
  story.complete = RecordedCallCount() < RecordedCallsCapacity();
  const RecordedCall* calls = RecordedCalls();
  for (size_t i = 0; i < RecordedCallCount(); ++i) {
    const RecordedCall& c = calls[i];
    const bool isFile = c.device == file.st_dev && c.inode == file.st_ino;
    const bool isFolder = c.device == dir.st_dev && c.inode == dir.st_ino;
    std::string step;
    if (c.kind == kRecordedWrite && isFile) step = "write";
    if (c.kind == kRecordedFsync && isFile) step = "flush the file";
    if (c.kind == kRecordedDataFlush && isFile) step = "flush what is written";
    if (c.kind == kRecordedFsync && isFolder) step = "flush the folder";
    if (c.kind == kRecordedLink && isFile) step = "name it beside the output";
    if (c.kind == kRecordedRename && isFile) {
      step = c.name == name && c.folderInode == dir.st_ino ? "move it over the output"
                                                           : std::string("rename it to ") + c.name;
    }
    if (step.empty() || (step == "write" && !story.steps.empty() && story.steps.back() == step))
      continue;
    story.steps.push_back(step);
  }
  return story;
}

TEST(ReplaceOrder, WrittenFlushedMovedThenTheFolderFlushed) {
  const std::vector<std::string> named = {"write", "flush the file", "move it over the output",
                                          "flush the folder"};
  const std::vector<std::string> nameless = {"write", "flush the file", "name it beside the output",
                                             "move it over the output", "flush the folder"};
  struct Case {
    const char* name;
    bool earlier;     // an output of an earlier run stands
    uint64_t budget;  // small: sorted runs on disk and a merge
  } cases[] = {
      {"a new output, in memory", false, 0},
      {"over an earlier output, in memory", true, 0},
      {"over an earlier output, in pieces", true, 64},
  };
  for (const Case& c : cases) {
    for (const bool namelessFiles : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (namelessFiles ? ", nameless files" : ", named files"));
      testing::TempDir dir;
      const std::string in = dir.Path("list.txt");
      const std::string out = OutputPathFor(in);
      if (c.earlier) testing::WriteFile(out, "earlier");
      const DedupOutcome outcome = testing::RecordedRun(in, namelessFiles, c.budget);
      ASSERT_EQ(outcome.status, DedupOutcome::Status::Done) << outcome.error;
      ASSERT_EQ(testing::ReadFile(out), testing::kRecordedOutput);
      const Story story = StoryOf(out, dir.Dir().string());
      ASSERT_TRUE(story.complete) << "more calls than the recorder holds";
      // Made without a name where the system allows it, then named beside the output.
      if (namelessFiles && story.steps != named) {
        EXPECT_EQ(story.steps, nameless);
      } else {
        EXPECT_EQ(story.steps, named);
      }
    }
  }
}

// An output flushed behind its writes, a stretch at a time, on a thread of its
// own: every such flush ends before the last flush of the file, which comes
// after its last write; the bytes are all there. Each flush behind is held a
// while, and the last writes wait for one to begin, so that one is surely
// running when the output is made ready.
TEST(ReplaceOrder, FlushesBehindTheWritesEndBeforeTheLastFlush) {
  struct Hold {
    Hold() { HoldDataFlushes(100); }
    ~Hold() { HoldDataFlushes(0); }
  } hold;
  for (const bool namelessFiles : {true, false}) {
    SCOPED_TRACE(namelessFiles ? "nameless files" : "named files");
    testing::TempDir dir;
    const std::string out = dir.Path("out.txt");
    const auto files =
        NewSystemFileSystem(nullptr, {.namelessFiles = namelessFiles, .flushStretch = 3});
    std::string error, expected;
    StartRecordingCalls();
    {
      auto file = files->BeginReplace(out, {}, error);
      ASSERT_TRUE(file) << error;
      for (int i = 0; i < 40; ++i) {
        const std::string part = "part " + std::to_string(i) + "\n";
        ASSERT_TRUE(file->Write(part));
        expected += part;
        for (int waited = 0; i == 20 && DataFlushesBegun() == 0 && waited < 10000; ++waited) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      ASSERT_GT(DataFlushesBegun(), 0u) << "no flush behind the writes began";
      ASSERT_TRUE(file->Commit()) << file->Error();
    }
    StopRecordingCalls();
    EXPECT_EQ(testing::ReadFile(out), expected);
    const Story story = StoryOf(out, dir.Dir().string());
    ASSERT_TRUE(story.complete) << "more calls than the recorder holds";
    const auto last = std::find(story.steps.begin(), story.steps.end(), "flush the file");
    ASSERT_NE(last, story.steps.end());
    EXPECT_NE(std::find(story.steps.begin(), last, "flush what is written"), last)
        << "no flush behind the writes";
    EXPECT_EQ(std::find(last, story.steps.end(), "write"), story.steps.end());
    EXPECT_EQ(std::find(last, story.steps.end(), "flush what is written"), story.steps.end());
  }
}

}  // namespace
}  // namespace chenglan
