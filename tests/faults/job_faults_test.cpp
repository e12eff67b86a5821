// Whole jobs on the machine's own file system, the dialog answered by a
// recorder: each fault shows in the job's progress lines, and the folder
// afterwards holds exactly what it held before, or the new output whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "dialog_recorder.h"
#include "folder_snapshot.h"
#include "job_frame.h"
#include "messages.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

namespace msg = messages;
using testing::DirectoryEntry;
using testing::FileEntry;
using testing::Snapshot;
using testing::TakeSnapshot;

// Mode 1 checked; records the button and the questions.
class Window final : public JobWindow {
 public:
  explicit Window(std::vector<std::string>& events) : events_(events) {}
  void SetOpenButtonEnabled(bool enabled) override {
    events_.push_back(enabled ? "enable" : "disable");
  }
  bool IsMode1RadioChecked() override { return events_.push_back("mode1?"), true; }
  bool IsMode2RadioChecked() override { return events_.push_back("mode2?"), false; }

 private:
  std::vector<std::string>& events_;
};

std::string Line(const std::string& message, int colour = msg::kColourProgress) {
  return message + " (" + std::to_string(colour) + ")";
}

std::string Out(const std::string& name) { return name + msg::kOutputSuffix; }

constexpr char kInput[] = "b\r\na\r\nb\r\nc";
constexpr char kOutput[] = "c\r\nb\r\na\r\n";
constexpr char kEarlier[] = "an earlier output\r\n";
// "清单" in code page 936, as a Windows user's file names are stored; on Linux
// the same bytes are simply a name that is not UTF-8.
constexpr char kGbkName[] = "\xC7\xE5\xB5\xA5 100%d%s%%.txt";

// The events of a job that ran to its end with one duplicate.
std::vector<std::string> DoneEvents(const std::string& in) {
  return {Line(msg::kDirectory + in),
          Line(msg::kSorted),
          Line(std::string(msg::kToDeletePrefix) + "1" + msg::kToDeleteSuffix),
          Line(msg::kDeleted),
          "mode1?",
          Line(msg::kFilePath + in),
          Line(msg::kFinished),
          "enable"};
}

std::vector<std::string> ReadFailedEvents(const std::string& in) {
  return {Line(msg::kDirectory + in), Line(msg::kReadFailed + in, msg::kColourFailure), "enable"};
}

#ifdef _WIN32
std::vector<std::string> WriteFailedEvents(const std::string& in) {
  auto events = DoneEvents(in);
  events[events.size() - 2] = Line(msg::kWriteFailed + Out(in), msg::kColourFailure);
  return events;
}
#endif

// An output that cannot be replaced safely is refused before the input is read.
std::vector<std::string> RefusedEvents(const std::string& in) {
  return {Line(msg::kDirectory + in), Line(msg::kWriteFailed + Out(in), msg::kColourFailure),
          "enable"};
}

// One job in which the dialog answers with answer; every event after the dialog.
std::vector<std::string> JobThread(const testing::FileAnswer& answer, const testing::TempDir& dir) {
  testing::DialogRecorder recorder;
  recorder.fileAnswer = answer;
  std::vector<std::string> events;
  Window window(events);
  JobSettings settings;
  settings.dialogs = &recorder.Backend();
  settings.dialogStartFolder = dir.Dir().string();
  settings.run.progress = [&events](std::string_view message, int32_t colour) {
    events.push_back(Line(std::string(message), colour));
  };
  DedupJob(window, settings);
  EXPECT_EQ(recorder.faults, std::vector<std::string>{});
  return events;
}

Snapshot Folder(const testing::TempDir& dir) { return TakeSnapshot(dir.Dir().string()); }

TEST(JobFaults, EachFaultKeepsTheFolderAsItWasOrReplacesTheOutputWhole) {
  struct Case {
    const char* name;
    std::string input;  // the name the dialog answers with
    Snapshot before;    // the folder when the job starts
    std::vector<std::string> (*events)(const std::string& in);
    Snapshot after;  // the folder when the job has ended
  } cases[] = {
      {"the file is gone when the run reads it",
       "gone.txt",
       {{Out("gone.txt"), FileEntry(kEarlier)}},
       ReadFailedEvents,
       {{Out("gone.txt"), FileEntry(kEarlier)}}},
      {"a folder is answered",
       "folder",
       {{"folder", DirectoryEntry()}},
       ReadFailedEvents,
       {{"folder", DirectoryEntry()}}},
      {"the output name is taken by a folder",
       "list.txt",
       {{"list.txt", FileEntry(kInput)},
        {Out("list.txt"), DirectoryEntry()},
        {Out("list.txt") + "/kept.txt", FileEntry(kEarlier)}},
       RefusedEvents,
       {{"list.txt", FileEntry(kInput)},
        {Out("list.txt"), DirectoryEntry()},
        {Out("list.txt") + "/kept.txt", FileEntry(kEarlier)}}},
      // A file under the name older versions wrote to is somebody's file now: never opened.
      {"an earlier output and a file under the former temporary name",
       "list.txt",
       {{"list.txt", FileEntry(kInput)},
        {Out("list.txt"), FileEntry(kEarlier)},
        {Out("list.txt") + ".chenglan-tmp", FileEntry("half of an out")}},
       DoneEvents,
       {{"list.txt", FileEntry(kInput)},
        {Out("list.txt"), FileEntry(kOutput)},
        {Out("list.txt") + ".chenglan-tmp", FileEntry("half of an out")}}},
      {"a GBK name with percent signs",
       kGbkName,
       {{kGbkName, FileEntry(kInput)}},
       DoneEvents,
       {{kGbkName, FileEntry(kInput)}, {Out(kGbkName), FileEntry(kOutput)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    ASSERT_TRUE(testing::MakeEntries(dir.Dir().string(), c.before));
    ASSERT_EQ(Folder(dir), c.before);
    const std::string in = dir.Path(c.input);
    EXPECT_EQ(JobThread({1, in}, dir), c.events(in));
    EXPECT_EQ(Folder(dir), c.after);
  }
}

TEST(JobFaults, ADialogThatCannotHoldTheChosenPathEndsTheJobSilently) {
  testing::TempDir dir;
  // A file whose full path is longer than the dialog's 255-byte buffer can return.
  std::string name = "long-";
  name += std::string(255 - dir.Path(name).size(), 'x') + ".txt";
  const std::string in = dir.Path(name);
  ASSERT_GT(in.size(), 254u);
  ASSERT_LT(in.size(), 260u) << "still a path Windows opens without a prefix";
  testing::WriteFile(in, kInput);
  const Snapshot before = Folder(dir);
  ASSERT_EQ(before.size(), 1u);

  // The system's dialog then returns 0 and leaves the size it would have needed
  // in the buffer's first two bytes.
  const std::string needed = {static_cast<char>((in.size() + 1) & 0xFF),
                              static_cast<char>((in.size() + 1) >> 8)};
  EXPECT_EQ(JobThread({0, needed}, dir), std::vector<std::string>{"enable"})
      << "no progress line, no question to the window";
  EXPECT_EQ(Folder(dir), before) << "no output beside the long name";
}

#ifndef _WIN32
TEST(JobFaults, AnOutputNameThatLinksToTheInputIsRefusedAndBothKept) {
  testing::TempDir dir;
  const std::string in = dir.Path("list.txt");
  testing::WriteFile(in, kInput);
  ASSERT_EQ(::symlink(in.c_str(), Out(in).c_str()), 0);
  const Snapshot before = Folder(dir);
  EXPECT_EQ(JobThread({1, in}, dir), RefusedEvents(in));
  EXPECT_EQ(Folder(dir), before) << "the input is only read, the link left as it was";
}
#endif

#ifdef _WIN32
// Another program holds a file: the sharing it allows decides what the job may do.
class Held {
 public:
  Held(const std::string& path, DWORD share)
      : h_(CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~Held() { Release(); }
  bool Ok() const { return h_ != INVALID_HANDLE_VALUE; }
  void Release() {
    if (Ok()) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};

TEST(JobFaults, FilesHeldByAnotherProgram) {
  testing::TempDir dir;
  const std::string in = dir.Path("list.txt");
  testing::WriteFile(in, kInput);
  testing::WriteFile(Out(in), kEarlier);
  const Snapshot before = Folder(dir);
  {
    SCOPED_TRACE("the input is open with no sharing");
    Held input(in, 0);
    ASSERT_TRUE(input.Ok());
    EXPECT_EQ(JobThread({1, in}, dir), ReadFailedEvents(in));
    input.Release();
    EXPECT_EQ(Folder(dir), before);
  }
  {
    SCOPED_TRACE("the earlier output is open and may not be deleted");
    Held output(Out(in), FILE_SHARE_READ);
    ASSERT_TRUE(output.Ok());
    EXPECT_EQ(JobThread({1, in}, dir), WriteFailedEvents(in));
    output.Release();
    EXPECT_EQ(Folder(dir), before) << "no temporary file left behind";
  }
  {
    SCOPED_TRACE("released: the next job replaces the output");
    EXPECT_EQ(JobThread({1, in}, dir), DoneEvents(in));
    Snapshot after = before;
    after[Out("list.txt")] = FileEntry(kOutput);
    EXPECT_EQ(Folder(dir), after);
  }
}
#endif

}  // namespace
}  // namespace chenglan
