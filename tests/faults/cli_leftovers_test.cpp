// What killed runs leave where O_TMPFILE is missing (the switch takes that
// path here on any file system), and what the next run does with it: its own
// leftovers go, and nothing else does. And every signal that ends a process
// by default removes the run's file first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "cli_under_test.h"
#include "folder_snapshot.h"
#include "generated_lines.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

using testing::kCli;
using testing::Out;

const testing::ChildOptions kNamed = {.environment = {"CHENGLAN_NO_TMPFILE=1"}};

// The names of the run's own pattern (".chenglan-" and 10 hex digits) in dir.
std::set<std::string> RunFiles(const testing::TempDir& dir) {
  std::set<std::string> names;
  for (const auto& name : testing::NamesIn(dir.Dir())) {
    if (name.size() == 20 && name.starts_with(".chenglan-") &&
        name.find_first_not_of("0123456789abcdef", 10) == std::string::npos)
      names.insert(name);
  }
  return names;
}

// Waits until the child has a file of the pattern that is not among known;
// then signals it and returns the name ("" when the child ended first).
std::string StrikeWhenNamed(testing::Child& child, const testing::TempDir& dir,
                            const std::set<std::string>& known, int signal) {
  while (!child.HasEnded()) {
    for (const auto& name : RunFiles(dir)) {
      if (known.count(name)) continue;
      child.Signal(signal);
      return name;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return "";
}

// Whether a run holds the file at path as its own: the write lock a run takes
// right after it creates the file.
bool Locked(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

struct Kept {
  bool exists;
  struct stat st;
};
Kept Look(const std::string& path) {
  Kept k{};
  k.exists = ::lstat(path.c_str(), &k.st) == 0;
  return k;
}
bool Same(const Kept& a, const Kept& b) {
  return a.exists && b.exists && a.st.st_ino == b.st.st_ino && a.st.st_nlink == b.st.st_nlink &&
         a.st.st_uid == b.st.st_uid && a.st.st_mode == b.st.st_mode && a.st.st_size == b.st.st_size;
}

TEST(CliLeftovers, KilledRunsLeaveFilesThatTheNextRunRemovesAndNothingElse) {
  testing::TempDir dir;
  const auto lines = testing::DistinctHexLines(4'000'000);
  testing::WriteFile(dir.Path("list.txt"), lines.input);
  testing::WriteFile(dir.Path("small.txt"), "b\r\na\r\nb\r\n");
  ASSERT_TRUE(testing::MakeDirectory(dir.Path("victim")));
  testing::WriteFile(dir.Path("victim/file"), "a file of somebody else's\n");

  // Killed while the output is written (in memory), and while the merge
  // writes it (in pieces): each leaves its named file, and each run removes
  // the one before it left, once it writes in that folder.
  std::set<std::string> leftovers;
  const std::vector<std::string> runs[] = {
      {kCli, "-q", dir.Path("list.txt")},
      {kCli, "-q", "--memory", "16M", "-o", dir.Path("merged.txt"), dir.Path("list.txt")},
  };
  for (const auto& argv : runs) {
    SCOPED_TRACE(argv.size() > 3 ? "during the merge" : "during the write");
    std::string left;
    for (int attempt = 0; attempt < 5 && left.empty(); ++attempt) {
      testing::Child child(argv, kNamed);
      left = StrikeWhenNamed(child, dir, leftovers, SIGKILL);
      EXPECT_EQ(child.WaitOrKill().signal, left.empty() ? 0 : SIGKILL);
    }
    ASSERT_FALSE(left.empty()) << "the write was never caught under way";
    leftovers = {left};
    ASSERT_EQ(RunFiles(dir), leftovers) << "a SIGKILL leaves the named file, and only that";
  }

  // Look-alikes of the pattern that are not leftovers of this user's runs.
  const std::string link = dir.Path(".chenglan-bbbbbbbbbb");
  const std::string twoLinks = dir.Path(".chenglan-cccccccccc");
  ASSERT_EQ(::symlink(dir.Path("victim/file").c_str(), link.c_str()), 0);
  ASSERT_EQ(::link(dir.Path("victim/file").c_str(), twoLinks.c_str()), 0);
  std::vector<std::string> planted = {link, twoLinks};
  if (testing::CanRunAsNobody()) {
    const std::string others = dir.Path(".chenglan-aaaaaaaaaa");
    testing::WriteFile(others, "nobody's\n");
    ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
    planted.push_back(others);
  } else {
    std::cout << "[ SKIPPED  ] another user's look-alike: needs root and nobody\n";
  }
  // And a run that is alive, stopped in the middle of its write.
  testing::Child alive({kCli, "-q", "-o", dir.Path("alive.txt"), dir.Path("list.txt")}, kNamed);
  std::set<std::string> known = leftovers;
  for (const auto& p : planted) known.insert(p.substr(p.rfind('/') + 1));
  const std::string aliveFile = StrikeWhenNamed(alive, dir, known, SIGSTOP);
  ASSERT_FALSE(aliveFile.empty()) << "the live run was never caught writing";
  alive.WaitStopped();  // a signal is not a stop: its file may still grow until it is
  // Stopped between creating its file and locking it, the run would lose the
  // file to the next run's sweep, and make another when it goes on: it is let
  // on a moment at a time until it holds the file.
  for (int i = 0; i < 100 && !Locked(dir.Path(aliveFile)); ++i) {
    alive.Signal(SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    alive.Signal(SIGSTOP);
    alive.WaitStopped();
  }
  ASSERT_TRUE(Locked(dir.Path(aliveFile))) << "the live run holds its file";
  planted.push_back(dir.Path(aliveFile));

  std::vector<Kept> before;
  for (const auto& p : planted) before.push_back(Look(p));
  const auto victims = testing::TakeSnapshot(dir.Path("victim"));

  // The next run, on the default path, in the same folder.
  const auto next = testing::RunToEnd({kCli, "-q", dir.Path("small.txt")});
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(testing::ReadFile(dir.Path(Out("small.txt"))), "b\r\na\r\n");
  for (const auto& left : leftovers)
    EXPECT_FALSE(Look(dir.Path(left)).exists) << left << " was a leftover";
  for (size_t i = 0; i < planted.size(); ++i)
    EXPECT_TRUE(Same(Look(planted[i]), before[i])) << planted[i] << " is as it was";
  EXPECT_EQ(testing::TakeSnapshot(dir.Path("victim")), victims);

  // The live run goes on and finishes whole.
  alive.Signal(SIGCONT);
  const auto ended = alive.WaitOrKill();
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  EXPECT_TRUE(testing::ReadFile(dir.Path("alive.txt")) == lines.output) << "written whole";
  EXPECT_FALSE(Look(dir.Path(aliveFile)).exists) << "moved into place";
}

// Each signal that ends a process by default and can be caught: the run's
// named file removed, then the process ended by that same signal.
TEST(CliLeftovers, EverySignalThatEndsTheRunRemovesItsFileFirst) {
  testing::TempDir dir;
  const auto lines = testing::DistinctHexLines(4'000'000);
  testing::WriteFile(dir.Path("list.txt"), lines.input);
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGXCPU,
                     SIGVTALRM, SIGPROF, SIGPWR, SIGRTMIN + 3, SIGRTMAX}) {
    SCOPED_TRACE(std::to_string(signal) + " " + strsignal(signal));
    testing::WriteFile(dir.Path(Out("list.txt")), "an earlier output\r\n");
    bool struck = false;
    for (int attempt = 0; attempt < 5 && !struck; ++attempt) {
      testing::Child child({kCli, "-q", dir.Path("list.txt")}, kNamed);
      struck = !StrikeWhenNamed(child, dir, {}, signal).empty();
      const auto ended = child.WaitOrKill();
      if (!struck) continue;
      EXPECT_EQ(ended.signal, signal) << "ended by the signal itself";
      EXPECT_EQ(testing::ReadFile(dir.Path(Out("list.txt"))), "an earlier output\r\n");
      EXPECT_EQ(RunFiles(dir), std::set<std::string>{}) << "the named file removed";
    }
    EXPECT_TRUE(struck) << "the write was never caught under way";
    for (const auto& name : testing::NamesIn(dir.Dir()))
      if (name.starts_with("core")) ::unlink(dir.Path(name).c_str());
  }
}

}  // namespace
}  // namespace chenglan
