// The command-line companion, started as a process, under the faults a real
// machine deals out: missing and unreadable inputs, outputs it may not write, a
// full disk, a kill in the middle of the write, memory that runs out. After each
// the folder holds what it held before, or the new output whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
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

#if defined(__SANITIZE_ADDRESS__)
#define CHENGLAN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHENGLAN_UNDER_ASAN 1
#endif
#endif

namespace chenglan {
namespace {

using testing::DirectoryEntry;
using testing::FileEntry;
using testing::kCli;
using testing::Out;
using testing::Snapshot;
using testing::TakeSnapshot;

constexpr char kInput[] = "b\r\na\r\nb\r\nc";
constexpr char kOutput[] = "c\r\nb\r\na\r\n";
constexpr char kEarlier[] = "an earlier output\r\n";
constexpr char kFormerTemporarySuffix[] = ".chenglan-tmp";

// The command line with names inside the folder made into paths.
std::vector<std::string> Command(const testing::TempDir& dir,
                                 const std::vector<std::string>& args) {
  std::vector<std::string> argv{kCli};
  for (const auto& a : args) argv.push_back(a.starts_with("-") ? a : dir.Path(a));
  return argv;
}

void ExpectReason(const testing::Ended& ended, const std::vector<std::string>& fragments) {
  for (const auto& f : fragments) {
    EXPECT_NE(ended.err.find(f), std::string::npos) << "stderr lacks \"" << f << "\":\n"
                                                    << ended.err;
  }
}

TEST(CliFaults, EachFaultIsReportedAndTheFolderKeptOrTheOutputReplacedWhole) {
  const Snapshot listAndEarlier = {{"list.txt", FileEntry(kInput)},
                                   {Out("list.txt"), FileEntry(kEarlier)}};
  struct Case {
    const char* name;
    Snapshot before;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> reason;  // fragments stderr must hold
    Snapshot after;
    // What the entries cannot say: a pipe, permissions.
    std::function<void(const testing::TempDir&)> arrange;
    // Run as an unprivileged user, for whom permissions count.
    bool unprivileged = false;
  } cases[] = {
      {"input missing",
       {{Out("gone.txt"), FileEntry(kEarlier)}},
       {"gone.txt"},
       1,
       {"gone.txt", std::strerror(ENOENT)},
       {{Out("gone.txt"), FileEntry(kEarlier)}}},
      {"input is a folder",
       {{"folder", DirectoryEntry()}, {"folder/a.txt", FileEntry(kInput)}},
       {"folder"},
       1,
       {"folder", "not a regular file"},
       {{"folder", DirectoryEntry()}, {"folder/a.txt", FileEntry(kInput)}}},
      // Refused before it is opened, so nothing waits for its writer.
      {"input is a named pipe that nobody writes to, without -o",
       {},
       {"pipe"},
       2,
       {"pipe", "is a pipe: name its output with -o"},
       {{"pipe", {testing::Entry::Kind::Special, {}}}},
       [](const testing::TempDir& d) { ::mkfifo(d.Path("pipe").c_str(), 0666); }},
      {"input unreadable",
       listAndEarlier,
       {"list.txt"},
       1,
       {"list.txt", std::strerror(EACCES)},
       listAndEarlier,
       [](const testing::TempDir& d) { ::chmod(d.Path("list.txt").c_str(), 0); },
       true},
      {"output name taken by a folder",
       {{"list.txt", FileEntry(kInput)},
        {Out("list.txt"), DirectoryEntry()},
        {Out("list.txt") + "/kept.txt", FileEntry(kEarlier)}},
       {"list.txt"},
       1,
       {Out("list.txt"), "directory"},
       {{"list.txt", FileEntry(kInput)},
        {Out("list.txt"), DirectoryEntry()},
        {Out("list.txt") + "/kept.txt", FileEntry(kEarlier)}}},
      {"output in a folder that does not exist",
       {{"list.txt", FileEntry(kInput)}},
       {"-o", "nowhere/out.txt", "list.txt"},
       1,
       {"nowhere/out.txt", std::strerror(ENOENT)},
       {{"list.txt", FileEntry(kInput)}}},
      {"output in a folder it may not write",
       listAndEarlier,
       {"list.txt"},
       1,
       {Out("list.txt"), std::strerror(EACCES)},
       listAndEarlier,
       [](const testing::TempDir& d) { ::chmod(d.Dir().c_str(), 0555); },
       true},
      // Older versions wrote there; whatever stands under that name now is never opened.
      {"earlier output and a file under the former temporary name",
       {{"list.txt", FileEntry(kInput)},
        {Out("list.txt"), FileEntry(kEarlier)},
        {Out("list.txt") + kFormerTemporarySuffix, FileEntry("half of an out")}},
       {"list.txt"},
       0,
       {},
       {{"list.txt", FileEntry(kInput)},
        {Out("list.txt"), FileEntry(kOutput)},
        {Out("list.txt") + kFormerTemporarySuffix, FileEntry("half of an out")}}},
      // Read as bytes, each NUL of its units would end a line: cut to pieces.
      {"a UTF-16 mark, then b a b and one stray byte",
       {{"odd.txt", FileEntry(std::string("\xFF\xFE"
                                          "b\0\n\0a\0\n\0b\0x",
                                          13))},
        {Out("odd.txt"), FileEntry(kEarlier)}},
       {"odd.txt"},
       1,
       {"odd.txt", "odd number of bytes (13)"},
       {{"odd.txt", FileEntry(std::string("\xFF\xFE"
                                          "b\0\n\0a\0\n\0b\0x",
                                          13))},
        {Out("odd.txt"), FileEntry(kEarlier)}}},
      {"a list that is only a UTF-16 mark joins a list of bytes",
       {{"mark.txt", FileEntry("\xFF\xFE")}, {"list.txt", FileEntry(kInput)}},
       {"--union", "-o", "all.txt", "mark.txt", "list.txt"},
       0,
       {},
       {{"mark.txt", FileEntry("\xFF\xFE")},
        {"list.txt", FileEntry(kInput)},
        {"all.txt", FileEntry(kOutput)}}},
      {"several files, the middle one missing",
       {{"a.txt", FileEntry(kInput)}, {"c.txt", FileEntry("x\r\nx")}},
       {"a.txt", "gone.txt", "c.txt"},
       1,
       {"gone.txt", std::strerror(ENOENT)},
       {{"a.txt", FileEntry(kInput)},
        {Out("a.txt"), FileEntry(kOutput)},
        {"c.txt", FileEntry("x\r\nx")},
        {Out("c.txt"), FileEntry("x\r\n")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    ASSERT_TRUE(testing::MakeEntries(dir.Dir().string(), c.before));
    ASSERT_EQ(TakeSnapshot(dir.Dir().string()), c.before);
    testing::ChildOptions options;
    if (c.unprivileged && ::geteuid() == 0) {
      if (!testing::CanRunAsNobody()) {
        std::cout << "[ SKIPPED  ] " << c.name << ": root, and no user \"nobody\" to run as\n";
        continue;
      }
      options.asNobody = true;
    }
    if (c.arrange) c.arrange(dir);
    const testing::Ended ended = testing::RunToEnd(Command(dir, c.args), options);
    ::chmod(dir.Dir().c_str(), 0755);
    EXPECT_FALSE(ended.hung);
    EXPECT_EQ(ended.signal, 0);
    EXPECT_EQ(ended.exitCode, c.exitCode) << ended.err;
    ExpectReason(ended, c.reason);
    if (c.exitCode == 0) {
      EXPECT_EQ(ended.err, "");
    }
    EXPECT_EQ(TakeSnapshot(dir.Dir().string()), c.after);
  }
}

TEST(CliFullDisk, AFullDiskKeepsTheEarlierOutputAndGivesItsSpaceBack) {
  testing::TempDir dir;
  const std::string disk = dir.Path("disk");
  SmallDisk small(disk, "1m");
  if (!small.Mounted()) GTEST_SKIP() << "cannot mount a 1 MB tmpfs here: " << small.Error();

  // 432 KB of input and 300 KB of earlier output leave less room than the new
  // output needs.
  const auto lines = testing::DistinctHexLines(24000);
  const std::string earlier(300 << 10, 'e');
  const Snapshot before = {{"list.txt", FileEntry(lines.input)},
                           {Out("list.txt"), FileEntry(earlier)}};
  ASSERT_TRUE(testing::MakeEntries(disk, before));
  const uint64_t freeBefore = small.FreeBytes();
  ASSERT_LT(freeBefore, lines.output.size());

  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE("full, run " + std::to_string(attempt));
    const auto ended = testing::RunToEnd({kCli, disk + "/list.txt"});
    EXPECT_EQ(ended.signal, 0);
    EXPECT_EQ(ended.exitCode, 1);
    ExpectReason(ended, {std::strerror(ENOSPC)});
    EXPECT_EQ(TakeSnapshot(disk), before) << "no partial output, no temporary file";
    EXPECT_EQ(small.FreeBytes(), freeBefore) << "the space of the failed write is free again";
  }

  SCOPED_TRACE("room made by removing the earlier output");
  ASSERT_EQ(::unlink((disk + "/" + Out("list.txt")).c_str()), 0);
  const auto ended = testing::RunToEnd({kCli, disk + "/list.txt"});
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  EXPECT_EQ(TakeSnapshot(disk), (Snapshot{{"list.txt", FileEntry(lines.input)},
                                          {Out("list.txt"), FileEntry(lines.output)}}));
}

TEST(CliKilled, AKillDuringTheWriteLeavesTheEarlierOutputOrTheWholeNewOne) {
  testing::TempDir dir;
  // 72 MB of distinct lines: the write and its flush take long enough to be hit.
  const auto lines = testing::DistinctHexLines(4'000'000);
  const std::string in = dir.Path("list.txt");
  ASSERT_TRUE(testing::MakeEntries(dir.Dir().string(), {{"list.txt", FileEntry(lines.input)},
                                                        {Out("list.txt"), FileEntry(kEarlier)}}));
  int kills = 0;
  for (int attempt = 1; attempt <= 6 && kills < 2; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    testing::Child child({kCli, in});
    // Killed as soon as the file it writes beside the output holds some output.
    bool struck = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!child.HasEnded()) {
      if (std::chrono::steady_clock::now() > giveUp) {
        child.Signal(SIGKILL);
        FAIL() << "no output was written within two minutes: a hang";
      }
      const int64_t written = child.WritingIn(dir.Dir().string());
      if (written > 0) {
        child.Signal(SIGKILL);
        struck = true;
        std::cout << "killed when the file being written held " << written << " bytes\n";
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const auto ended = child.Wait();
    if (!struck || ended.signal != SIGKILL) {
      // It had finished: the output is the whole new one. Start again from the earlier one.
      std::cout << "the run ended before it was killed\n";
      EXPECT_EQ(ended.exitCode, 0) << ended.err;
      EXPECT_TRUE(testing::ReadFile(dir.Path(Out("list.txt"))) == lines.output);
      testing::WriteFile(dir.Path(Out("list.txt")), kEarlier);
      continue;
    }
    ++kills;
    Snapshot after = TakeSnapshot(dir.Dir().string());
    EXPECT_TRUE(after["list.txt"] == FileEntry(lines.input)) << "the input is only read";
    const auto& output = after[Out("list.txt")];
    EXPECT_TRUE(output == FileEntry(kEarlier) || output == FileEntry(lines.output))
        << "under the output name: the earlier output or the whole new one, " << output.bytes.size()
        << " bytes found";
    after.erase("list.txt");
    after.erase(Out("list.txt"));
    // Written without a name until it is whole, it went with the process.
    EXPECT_EQ(after, Snapshot{}) << "nothing is left beside the output";
  }
  ASSERT_EQ(kills, 2) << "the write was never caught under way";

  const auto ended = testing::RunToEnd({kCli, in});
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  EXPECT_TRUE(
      TakeSnapshot(dir.Dir().string()) ==
      (Snapshot{{"list.txt", FileEntry(lines.input)}, {Out("list.txt"), FileEntry(lines.output)}}))
      << "the next run replaces the output whole";
}

// 72 MB in 4 M lines beside an earlier output, the companion run on it with
// the extra arguments in an address space of input + 48 MB: read whole it fits
// the limit, sorted in memory it would not.
testing::Ended RunUnderTheLimit(const testing::TempDir& dir, const testing::GeneratedLines& lines,
                                std::vector<std::string> args) {
  EXPECT_TRUE(testing::MakeEntries(dir.Dir().string(), {{"list.txt", FileEntry(lines.input)},
                                                        {Out("list.txt"), FileEntry(kEarlier)}}));
  args.insert(args.begin(), kCli);
  args.push_back(dir.Path("list.txt"));
  const auto ended = testing::RunToEnd(args, {.addressSpace = lines.input.size() + (48 << 20)});
  EXPECT_EQ(ended.signal, 0) << "no crash";
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  EXPECT_TRUE(
      TakeSnapshot(dir.Dir().string()) ==
      (Snapshot{{"list.txt", FileEntry(lines.input)}, {Out("list.txt"), FileEntry(lines.output)}}))
      << "the whole output, no temporary file";
  return ended;
}

TEST(CliOutOfMemory, AFileLargerThanTheAddressSpaceAllowsIsSortedInPieces) {
#ifdef CHENGLAN_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  testing::TempDir dir;
  // The budget read from the limit sends it to pieces on disk.
  RunUnderTheLimit(dir, testing::DistinctHexLines(4'000'000), {});
}

TEST(CliOutOfMemory, AMemoryLargerThanTheAddressSpaceGivesIsLoweredSaidAndWorks) {
#ifdef CHENGLAN_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  testing::TempDir dir;
  // The help's own example, 4G, in a process whose address space holds a
  // tenth of it, as a 32-bit process's does: taken as asked, the sort in
  // memory would find no room.
  const auto ended =
      RunUnderTheLimit(dir, testing::DistinctHexLines(4'000'000), {"--memory", "4G"});
  EXPECT_NE(ended.err.find("chenglan-dedup-cli: --memory lowered to "), std::string::npos)
      << ended.err;
}

// The same 72 MB of distinct lines as each kind of input, in an address space
// of 72 + 48 MB: read whole and given a reference per line (48 MB), none of
// them would fit; read once, in pieces, each does.
TEST(CliOutOfMemory, EveryKindOfInputIsSortedInPiecesWithinTheLimit) {
#ifdef CHENGLAN_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  const testing::GeneratedLines lines = testing::DistinctHexLines(4'000'000);
  auto utf16 = [](const std::string& bytes) {
    std::string units = "\xFF\xFE";
    units.reserve(2 + 2 * bytes.size());
    for (const char b : bytes) units += {b, '\0'};
    return units;
  };
  // A union's lists: quarters of the lines, the last without its final line end.
  const size_t quarter = lines.input.size() / 4;  // a million lines of 18 bytes
  std::vector<std::string> quarters;
  for (size_t k = 0; k < 4; ++k) quarters.push_back(lines.input.substr(k * quarter, quarter));
  quarters.back().resize(quarter - 2);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    std::string standardInput;  // a file's name
    std::string output;
  } cases[] = {
      {"a UTF-16 list", {{"in", utf16(lines.input)}}, {"in", "-o", "out"}, "", utf16(lines.output)},
      {"standard input", {{"in", lines.input}}, {"-", "-o", "out"}, "in", lines.output},
      // Its lines all differ: in their own order they are the input.
      {"standard input in its own order",
       {{"in", lines.input}},
       {"--order=first", "-", "-o", "out"},
       "in",
       lines.input},
      {"a union of four lists",
       {{"q0", quarters[0]}, {"q1", quarters[1]}, {"q2", quarters[2]}, {"q3", quarters[3]}},
       {"--union", "-o", "out", "q0", "q1", "q2", "q3"},
       "",
       lines.output},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    for (const auto& [name, bytes] : c.files) testing::WriteFile(dir.Path(name), bytes);
    std::vector<std::string> argv{kCli};
    for (const std::string& a : c.args) argv.push_back(a.starts_with("-") ? a : dir.Path(a));
    testing::ChildOptions options{.addressSpace = lines.input.size() + (48 << 20)};
    if (!c.standardInput.empty()) options.standardInput = dir.Path(c.standardInput);
    const auto ended = testing::RunToEnd(argv, options);
    EXPECT_EQ(ended.signal, 0) << "no crash";
    ASSERT_EQ(ended.exitCode, 0) << ended.err;
    EXPECT_TRUE(testing::ReadFile(dir.Path("out")) == c.output) << "the whole output";
    EXPECT_EQ(testing::NamesIn(dir.Dir()).size(), c.files.size() + 1) << "nothing left beside it";
  }
}

TEST(CliOutOfMemory, LinesLongerThanTheBudgetAreDedupedWithinTheLimit) {
#ifdef CHENGLAN_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  testing::TempDir dir;
  // Two lines of 40 MB under a limit that leaves the smallest budget: the
  // merge compares and writes them in blocks, never holding one whole.
  const std::string line(40 << 20, 'L');
  const std::string input = "a\r\n" + line + "\r\nb\r\n" + line + "x";
  const Snapshot before = {{"list.txt", FileEntry(input)}, {Out("list.txt"), FileEntry(kEarlier)}};
  ASSERT_TRUE(testing::MakeEntries(dir.Dir().string(), before));
  const auto ended = testing::RunToEnd({kCli, dir.Path("list.txt")}, {.addressSpace = 112 << 20});
  EXPECT_EQ(ended.signal, 0) << "no crash";
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  const std::string output = "b\r\na\r\n" + line + "x\r\n" + line + "\r\n";
  EXPECT_TRUE(TakeSnapshot(dir.Dir().string()) ==
              (Snapshot{{"list.txt", FileEntry(input)}, {Out("list.txt"), FileEntry(output)}}))
      << "input unchanged, the whole output, no temporary file";
}

}  // namespace
}  // namespace chenglan
