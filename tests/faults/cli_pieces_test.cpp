// The command-line companion on files larger than its memory budget, started
// as a process: a disk that fills while the sorted runs are written or while
// they are merged, a temp folder it cannot write, a kill, Ctrl+C and the
// signal of a shutdown during the merge.
// After each the input is unchanged, no scratch file is left, and the earlier
// output is intact.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "cli_under_test.h"
#include "folder_snapshot.h"
#include "generated_lines.h"
#include "messages.h"
#include "small_disk.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

using testing::FileEntry;
using testing::kCli;
using testing::Out;
using testing::Snapshot;
using testing::TakeSnapshot;

constexpr char kEarlier[] = "an earlier output\r\n";

TEST(CliPiecesFullDisk, TheDiskFillsDuringTheRunsOrTheMerge) {
  testing::TempDir dir;
  const std::string disk = dir.Path("disk");
  SmallDisk small(disk, "3m");
  if (!small.Mounted()) GTEST_SKIP() << "cannot mount a 3 MB tmpfs here: " << small.Error();
  // 1080 KB of distinct lines, whose sort costs 1.8 MB in memory: their runs
  // take 1020 KB, the output 1080 KB. The merge gives the runs back as it
  // writes the output, so that on one disk the output fits wherever the runs
  // did (the three at once would not): it fills a disk of its own.
  const auto lines = testing::DistinctHexLines(60000);
  testing::TempDir elsewhere;
  struct Case {
    const char* name;
    std::string earlier;
    std::string tempDir;  // where the runs go; the output's folder when empty
    bool merged;          // whether the merge began: the lines after it were logged
  } cases[] = {
      {"the runs do not fit beside 1200 KB of earlier output", std::string(1200 << 10, 'e'), "",
       false},
      {"the runs fit on another disk, the output beside 1200 KB of earlier output does not",
       std::string(1200 << 10, 'e'), elsewhere.Dir().string(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Snapshot before = {{"list.txt", FileEntry(lines.input)},
                             {Out("list.txt"), FileEntry(c.earlier)}};
    ASSERT_TRUE(testing::MakeEntries(disk, before));
    const uint64_t freeBefore = small.FreeBytes();
    std::vector<std::string> args{kCli, "--memory", "1M", disk + "/list.txt"};
    if (!c.tempDir.empty()) args.insert(args.end() - 1, {"--temp-dir", c.tempDir});
    const auto ended = testing::RunToEnd(args);
    EXPECT_EQ(ended.signal, 0);
    EXPECT_EQ(ended.exitCode, 1) << ended.out;
    EXPECT_NE(ended.err.find(std::strerror(ENOSPC)), std::string::npos) << ended.err;
    EXPECT_NE(ended.out.find(messages::kWriteFailed), std::string::npos) << ended.out;
    EXPECT_EQ(ended.out.find(messages::kSorted) != std::string::npos, c.merged) << ended.out;
    EXPECT_EQ(TakeSnapshot(disk), before) << "no partial output, no scratch or temporary file";
    EXPECT_EQ(small.FreeBytes(), freeBefore) << "the runs' space is free again";
    ASSERT_EQ(::unlink((disk + "/" + Out("list.txt")).c_str()), 0);
  }
  SCOPED_TRACE("the list, its runs and then its output on the disk: the runs go as it grows");
  ASSERT_TRUE(testing::MakeEntries(disk, {{"list.txt", FileEntry(lines.input)}}));
  const uint64_t freeBefore = small.FreeBytes();
  const auto ended = testing::RunToEnd({kCli, "-q", "--memory", "1M", disk + "/list.txt"});
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  EXPECT_TRUE(testing::ReadFile(disk + "/" + Out("list.txt")) == lines.output);
  EXPECT_EQ(small.FreeBytes() + ((lines.output.size() + 4095) & ~size_t{4095}), freeBefore)
      << "nothing but the output is left";
}

TEST(CliPiecesFaults, ATempFolderThatCannotBeWrittenIsReported) {
  testing::TempDir dir;
  // More than the least budget: a run in pieces.
  const auto lines = testing::DistinctHexLines(60000);
  const Snapshot before = {{"list.txt", FileEntry(lines.input)},
                           {Out("list.txt"), FileEntry(kEarlier)},
                           {"a-file", FileEntry("not a folder")}};
  ASSERT_TRUE(testing::MakeEntries(dir.Dir().string(), before));
  for (const std::string& temp : {dir.Path("missing"), dir.Path("a-file")}) {
    SCOPED_TRACE(temp);
    const auto ended =
        testing::RunToEnd({kCli, "--memory", "1M", "--temp-dir", temp, dir.Path("list.txt")});
    EXPECT_EQ(ended.exitCode, 1) << ended.out;
    EXPECT_NE(ended.err.find(temp), std::string::npos) << "names the folder: " << ended.err;
    EXPECT_EQ(ended.out, "") << "refused before the run began";
    EXPECT_EQ(TakeSnapshot(dir.Dir().string()), before);
  }
  SCOPED_TRACE("a temp folder elsewhere: the output's folder gets no scratch file");
  testing::TempDir elsewhere;
  const auto ended = testing::RunToEnd(
      {kCli, "--memory", "1M", "--temp-dir", elsewhere.Dir().string(), dir.Path("list.txt")});
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  EXPECT_TRUE(testing::ReadFile(dir.Path(Out("list.txt"))) == lines.output);
  EXPECT_EQ(TakeSnapshot(elsewhere.Dir().string()), Snapshot{});
}

// The entries of the folder whose names begin with the output's name, other
// than the output: its temporary file, whatever it is called.
std::vector<std::string> OutputTemporaries(const testing::TempDir& dir, const std::string& output) {
  std::vector<std::string> found;
  DIR* d = ::opendir(dir.Dir().c_str());
  if (d == nullptr) return found;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != output && name.starts_with(output)) found.push_back(dir.Path(name));
  }
  ::closedir(d);
  return found;
}

// Starts the companion on list.txt in pieces and strikes it with the signal as
// soon as the merge has written some of the output's temporary file. Returns
// whether it was struck before it ended.
bool StrikeDuringTheMerge(const testing::TempDir& dir, int signal, testing::Ended& ended) {
  testing::Child child({kCli, "--memory", "16M", dir.Path("list.txt")});
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  bool struck = false;
  while (!child.HasEnded() && !struck) {
    if (std::chrono::steady_clock::now() > giveUp) {
      child.Signal(SIGKILL);
      ADD_FAILURE() << "no output was written within two minutes: a hang";
      break;
    }
    // The runs' scratch file and the output's file, both without a name until
    // the output is whole, and some of the output written.
    int withBytes = 0;
    if (child.NamelessOpenIn(dir.Dir().string(), &withBytes) >= 2 && withBytes >= 2) {
      child.Signal(signal);
      struck = true;
    }
    for (const std::string& temporary : OutputTemporaries(dir, Out("list.txt"))) {
      // An output's temporary file with a name, where the system has no
      // files without one.
      struct stat st {};
      if (!struck && child.HasOpen(temporary) && ::stat(temporary.c_str(), &st) == 0 &&
          st.st_size > 0) {
        child.Signal(signal);
        struck = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  ended = child.Wait();
  return struck && ended.exitCode != 0;
}

// 72 MB of distinct lines under a budget of 16 MB: a few runs, and a merge
// that takes long enough to be hit.
const testing::GeneratedLines& LargeLines() {
  static const auto lines = testing::DistinctHexLines(4'000'000);
  return lines;
}

TEST(CliPiecesKilled, AKillDuringTheMergeLeavesNoScratchAndTheNextRunSucceeds) {
  testing::TempDir dir;
  const auto& lines = LargeLines();
  ASSERT_TRUE(testing::MakeEntries(dir.Dir().string(), {{"list.txt", FileEntry(lines.input)},
                                                        {Out("list.txt"), FileEntry(kEarlier)}}));
  testing::Ended ended;
  ASSERT_TRUE(StrikeDuringTheMerge(dir, SIGKILL, ended)) << "the merge was never caught under way";
  EXPECT_EQ(ended.signal, SIGKILL);
  Snapshot after = TakeSnapshot(dir.Dir().string());
  EXPECT_TRUE(after["list.txt"] == FileEntry(lines.input)) << "the input is only read";
  EXPECT_TRUE(after[Out("list.txt")] == FileEntry(kEarlier)) << "the earlier output is intact";
  after.erase("list.txt");
  after.erase(Out("list.txt"));
  // A kill leaves no process to remove a named file: at most the output's
  // temporary may stay. The runs had no name to leave behind.
  for (const auto& [name, entry] : after) {
    EXPECT_TRUE(name.starts_with(Out("list.txt"))) << "left behind: " << name;
  }

  const auto again = testing::RunToEnd({kCli, "--memory", "16M", dir.Path("list.txt")});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(testing::ReadFile(dir.Path(Out("list.txt"))) == lines.output)
      << "run again: the whole output";
}

TEST(CliPiecesSignals, CtrlCOrTerminateDuringTheMergeLeavesNoTemporaryFile) {
  testing::TempDir dir;
  const auto& lines = LargeLines();
  const Snapshot before = {{"list.txt", FileEntry(lines.input)},
                           {Out("list.txt"), FileEntry(kEarlier)}};
  ASSERT_TRUE(testing::MakeEntries(dir.Dir().string(), before));
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    testing::Ended ended;
    ASSERT_TRUE(StrikeDuringTheMerge(dir, signal, ended)) << "the merge was never caught under way";
    EXPECT_TRUE(TakeSnapshot(dir.Dir().string()) == before)
        << "input and earlier output unchanged, no temporary file";
  }
}

}  // namespace
}  // namespace chenglan
