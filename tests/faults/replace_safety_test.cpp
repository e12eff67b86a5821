// The output replaced on the machine's own file system (Linux, and Windows
// under Wine): outputs that must be refused before any work, files planted
// where the run writes, and the watch that lets an ending remove the file
// being written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "folder_snapshot.h"
#include "live_temporaries.h"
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

constexpr char kInput[] = "b\r\na\r\nb\r\nc\r\n";
constexpr char kOutput[] = "c\r\nb\r\na\r\n";

using testing::HardLink;

using testing::Logged;

TEST(ReplaceSafety, AnOutputThatIsTheInputOrNoFileIsRefusedBeforeAnyWork) {
  struct Case {
    const char* name;
    std::function<std::string(const testing::TempDir&)> output;
  } cases[] = {
      {"the input itself", [](const testing::TempDir& d) { return d.Path("list.txt"); }},
      {"a hard link to the input",
       [](const testing::TempDir& d) {
         EXPECT_TRUE(HardLink(d.Path("list.txt"), d.Path("hard.txt")));
         return d.Path("hard.txt");
       }},
      {"a folder",
       [](const testing::TempDir& d) {
         testing::MakeDirectory(d.Path("folder"));
         return d.Path("folder");
       }},
#ifdef _WIN32
      {"a device", [](const testing::TempDir&) { return std::string("NUL"); }},
      // Its move would fail only after the whole sort.
      {"an earlier output with the read-only attribute",
       [](const testing::TempDir& d) {
         testing::WriteFile(d.Path("out.txt"), "earlier\r\n");
         EXPECT_TRUE(SetFileAttributesA(d.Path("out.txt").c_str(), FILE_ATTRIBUTE_READONLY));
         return d.Path("out.txt");
       }},
#else
      {"a device", [](const testing::TempDir&) { return std::string("/dev/null"); }},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string in = dir.Path("list.txt");
    testing::WriteFile(in, kInput);
    const std::string out = c.output(dir);
    const Snapshot before = TakeSnapshot(dir.Dir().string());
    testing::ProgressRecorder log;
    int queries = 0;
    auto query = [&queries] { return ++queries, 1; };
    const DedupOutcome outcome =
        RunDedup(in, query, query, {.progress = log.Sink(), .outputPath = out});
    EXPECT_EQ(outcome.status, DedupOutcome::Status::WriteFailed);
    EXPECT_NE(outcome.error.find(out), std::string::npos) << outcome.error;
    EXPECT_EQ(log.lines,
              (std::vector<Logged>{{msg::kDirectory + in, 11}, {msg::kWriteFailed + out, 10}}));
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(TakeSnapshot(dir.Dir().string()), before) << "the input is only read";
#ifdef _WIN32
    SetFileAttributesA(out.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that the folder can go
#endif
  }
}

// Names near the run's own are never touched. Files under its own names that
// no live run holds are what a killed run left: on Linux the next run removes
// them (Windows has the system remove them when the process dies).
TEST(ReplaceSafety, LookAlikesAreLeftAloneAndLeftoversRemoved) {
  struct Planted {
    std::string name;
    bool leftover;
  } plants[] = {
      {std::string("list.txt") + msg::kOutputSuffix + ".chenglan-tmp", false},
      {std::string(kReplacementPrefix) + "tmp", false},
      {std::string(kReplacementPrefix) + "00000000000", false},  // 11 digits
      {std::string(kReplacementPrefix) + "ABCDEF0123", false},   // not the run's digits
      {std::string(kReplacementPrefix) + "scratch-0123456789abcdef", false},
      {std::string(kReplacementPrefix) + "0000000000", true},
      {std::string(kReplacementPrefix) + "scratch-0123456789abcdef.tmp", true},
  };
  for (const bool nameless : {true, false}) {
    SCOPED_TRACE(nameless ? "nameless where the system allows" : "named from the start");
    testing::TempDir dir;
    const std::string in = dir.Path("list.txt");
    testing::WriteFile(in, kInput);
    Snapshot expected;
    for (const auto& plant : plants) {
      testing::WriteFile(dir.Path(plant.name), "somebody's");
#ifndef _WIN32
      if (plant.leftover) continue;
#endif
      expected[plant.name] = FileEntry("somebody's");
    }
    const auto files = NewSystemFileSystem(nullptr, {.namelessFiles = nameless});
    const DedupOutcome outcome = RunDedup(
        in, [] { return 1; }, [] { return 0; },
        {.progress = [](auto, auto) {}, .files = files.get()});
    EXPECT_EQ(outcome.status, DedupOutcome::Status::Done) << outcome.error;
    expected["list.txt"] = FileEntry(kInput);
    expected[std::string("list.txt") + msg::kOutputSuffix] = FileEntry(kOutput);
    EXPECT_EQ(TakeSnapshot(dir.Dir().string()), expected);
  }
}

// What a closed window or a console event does before the process ends, on
// both of the ways a file is written (without a name where the system allows
// it; named from the start as on file systems without O_TMPFILE).
TEST(ReplaceSafety, AnEndingRemovesTheFileBeingWritten) {
  for (const bool nameless : {true, false}) {
    SCOPED_TRACE(nameless ? "nameless where the system allows" : "named from the start");
    testing::TempDir dir;
    const std::string out = dir.Path("out.txt");
    testing::WriteFile(out, "earlier\r\n");
    LiveTemporaries live;
    const auto files = NewSystemFileSystem(&live, {.namelessFiles = nameless});
    std::string error;
    auto replacement = files->BeginReplace(out, FileIdentity{}, error);
    ASSERT_NE(replacement, nullptr) << error;
    ASSERT_TRUE(replacement->Write(std::string(1 << 20, 'x')));
    const auto writing = testing::NamesIn(dir.Dir());
#ifdef _WIN32
    EXPECT_EQ(writing.size(), 2u) << "the earlier output and the file being written";
#else
    if (nameless) {
      EXPECT_LE(writing.size(), 2u);
    } else {
      EXPECT_EQ(writing.size(), 2u) << "the earlier output and the file being written";
    }
#endif
    live.RemoveAll();
#ifndef _WIN32
    EXPECT_EQ(testing::NamesIn(dir.Dir()), std::vector<std::string>{"out.txt"});
#endif
    // Windows removes a file that is still open when its last handle closes,
    // which the end of the process does.
    EXPECT_EQ(testing::ReadFile(out), "earlier\r\n");
    replacement.reset();
    EXPECT_EQ(testing::NamesIn(dir.Dir()), std::vector<std::string>{"out.txt"});
  }
}

#ifdef _WIN32
// What the earlier output was, the new one is: its hidden attribute carries
// over (Wine keeps no ACLs, and cannot set a creation time on a Unix file
// system, so those two are not shown here).
TEST(ReplaceSafety, TheNewOutputTakesTheEarlierOutputsAttributes) {
  testing::TempDir dir;
  const std::string in = dir.Path("list.txt");
  const std::string out = in + msg::kOutputSuffix;
  testing::WriteFile(in, kInput);
  testing::WriteFile(out, "earlier\r\n");
  ASSERT_TRUE(SetFileAttributesA(out.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  const DedupOutcome outcome = RunDedup(
      in, [] { return 1; }, [] { return 0; }, {.progress = [](auto, auto) {}});
  EXPECT_EQ(outcome.status, DedupOutcome::Status::Done) << outcome.error;
  EXPECT_EQ(testing::ReadFile(out), kOutput);
  WIN32_FILE_ATTRIBUTE_DATA after{};
  ASSERT_TRUE(GetFileAttributesExA(out.c_str(), GetFileExInfoStandard, &after));
  EXPECT_TRUE(after.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) << std::hex << after.dwFileAttributes;
  SetFileAttributesA(out.c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif

TEST(ReplaceSafety, TheWatchForgetsANameOnceMovedOrRemoved) {
  testing::TempDir dir;
  const std::string out = dir.Path("out.txt");
  LiveTemporaries live;
  const auto files = NewSystemFileSystem(&live);
  std::string error;
  auto replacement = files->BeginReplace(out, FileIdentity{}, error);
  ASSERT_NE(replacement, nullptr) << error;
  ASSERT_TRUE(replacement->Write("new\r\n"));
  ASSERT_TRUE(replacement->Commit()) << replacement->Error();
  // Moved: nothing but the output stands, and an ending after it removes nothing.
  for (const auto& name : testing::NamesIn(dir.Dir())) EXPECT_EQ(name, "out.txt");
  live.RemoveAll();
  EXPECT_EQ(testing::ReadFile(out), "new\r\n");
}

}  // namespace
}  // namespace chenglan
