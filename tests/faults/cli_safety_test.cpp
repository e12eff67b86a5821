// The command-line companion replacing its output among things it must not
// touch: links, hard links, other users' files and pipes planted beside the
// output; an output that is the input, a device or a folder; another run on
// the same output; a reader of its progress that goes away; a signal during
// the write; names near the system's limit; inputs that lie about their size.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_process.h"
#include "cli_under_test.h"
#include "folder_snapshot.h"
#include "generated_lines.h"
#include "messages.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

using testing::FileEntry;
using testing::kCli;
using testing::Out;
using testing::Snapshot;
using testing::TakeSnapshot;

// The input has a repeated "b" and no line end after "c"; the expected output in the next line
// holds each distinct line once, largest first, each ending in CR LF: b,a,b,c gives c,b,a.
constexpr char kInput[] = "b\r\na\r\nb\r\nc";
constexpr char kOutput[] = "c\r\nb\r\na\r\n";
// Contents of files the run must leave alone, so any write into them shows up in a snapshot or
// read.
constexpr char kVictim[] = "a file of somebody else's\n";

// What lstat says of a name: kind, mode, owner, links, inode; {} when absent.
struct Node {
  // A default Node stands for an absent name: exists is false and every other field is zero or
  // empty, so two absent names compare equal.
  bool exists = false;
  mode_t type = 0;
  mode_t permissions = 0;
  uid_t owner = 0;
  nlink_t links = 0;
  ino_t inode = 0;
  std::string linkTarget;
  // The defaulted comparison takes all seven fields, so a name replaced by another file with the
  // same bytes and mode still differs by inode, and a link differs by its target.
  bool operator==(const Node&) const = default;
};

// Uses lstat, not stat, so a symbolic link is described as the link itself and what it leads to is
// never reached.
Node NodeAt(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  // The fields are filled in declaration order; S_IFMT keeps the type bits, and 07777 keeps the
  // permission bits with the set-id and sticky bits.
  Node n{true, st.st_mode & S_IFMT, st.st_mode & 07777, st.st_uid, st.st_nlink, st.st_ino, {}};
  if (S_ISLNK(st.st_mode)) {
    // readlink writes no terminating NUL, so the byte count k sets the length; a target longer
    // than the buffer is cut, and k of zero or less leaves the target empty.
    char target[4096];
    const ssize_t k = ::readlink(path.c_str(), target, sizeof target);
    if (k > 0) n.linkTarget.assign(target, static_cast<size_t>(k));
  }
  return n;
}

// Falls back to 65534 when getpwnam finds no "nobody" entry.
uid_t Nobody() {
  const passwd* p = ::getpwnam("nobody");
  return p ? p->pw_uid : 65534;
}

// The two ways the run writes its files: without a name where the file system
// allows it (O_TMPFILE), and named from the start as on file systems without;
// the switch takes the second path on any file system.
struct WritePath {
  // Goes into SCOPED_TRACE so that a failure names the write path it came from.
  const char* name;
  // Options for the child; the named path sets CHENGLAN_NO_TMPFILE=1 in its environment.
  testing::ChildOptions options;
  // True where a file written by the run is expected to show a ".chenglan-" name in the folder
  // while it is written.
  bool named;
};
const WritePath kWritePaths[] = {
    {"nameless files", {}, false},
    {"named files", {.environment = {"CHENGLAN_NO_TMPFILE=1"}}, true},
};

// Only the given names (and what is inside the "victim" folder) in the folder.
void ExpectOnly(const testing::TempDir& dir, std::vector<std::string> names) {
  // The expected names are sorted here, so callers may list them in any order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(testing::NamesIn(dir.Dir()), names) << "a file was left or lost beside the output";
}

// Covers 2 write paths, 5 plants and 4 places, 40 runs in all; the 8 runs that need root are
// skipped for any other user.
TEST(CliSafety, ThingsPlantedWhereTheRunWritesAreNeverOpenedFollowedOrRemoved) {
  // Where a file of the run could stand: the former fixed temporary name, and
  // names of the pattern the run draws its own from.
  const std::vector<std::string> places = {Out("list.txt") + ".chenglan-tmp",
                                           ".chenglan-0000000000", ".chenglan-ffffffffff",
                                           ".chenglan-tmp"};
  struct Plant {
    const char* name;
    std::function<void(const std::string& at, const testing::TempDir&)> make;
    // Changing a file's owner to nobody takes root, so without it this plant is skipped.
    bool needsRoot = false;  // a file of the runner's own there would be a leftover
  } plants[] = {
      {"a symbolic link to another file",
       [](const std::string& at, const testing::TempDir& d) {
         // A link to an existing file in "victim": writing through it would change that file's
         // snapshot.
         ASSERT_EQ(::symlink(d.Path("victim/file").c_str(), at.c_str()), 0);
       }},
      {"a symbolic link to nowhere (a file the planter wants made)",
       [](const std::string& at, const testing::TempDir& d) {
         // The target does not exist; following the link while creating would make
         // victim/made-by-the-run.
         ASSERT_EQ(::symlink(d.Path("victim/made-by-the-run").c_str(), at.c_str()), 0);
       }},
      {"a hard link to another file",
       [](const std::string& at, const testing::TempDir& d) {
         // A second name for victim/file: a write into it would change the victim's bytes, and the
         // link count stays 2 while it stands.
         ASSERT_EQ(::link(d.Path("victim/file").c_str(), at.c_str()), 0);
       }},
      {"another user's file, writable by all",
       [](const std::string& at, const testing::TempDir&) {
         testing::WriteFile(at, kVictim);
         ASSERT_EQ(::chmod(at.c_str(), 0666), 0);
         ASSERT_EQ(::chown(at.c_str(), Nobody(), Nobody()), 0);
       },
       true},
      {"a named pipe", [](const std::string& at,
                          const testing::TempDir&) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }},
  };
  for (const auto& path : kWritePaths) {
    for (const auto& plant : plants) {
      for (const auto& place : places) {
        SCOPED_TRACE(std::string(path.name) + ": " + plant.name + " at " + place);
        // Skipped before any folder is made, so a skipped plant leaves nothing behind.
        if (plant.needsRoot && ::geteuid() != 0) continue;
        testing::TempDir dir;
        ASSERT_TRUE(testing::MakeDirectory(dir.Path("victim")));
        testing::WriteFile(dir.Path("victim/file"), kVictim);
        testing::WriteFile(dir.Path("list.txt"), kInput);
        // An earlier output with mode 0640, set in the next line, so the check on the new output's
        // mode tells whether that mode was carried over.
        testing::WriteFile(dir.Path(Out("list.txt")), "an earlier output\r\n");
        ASSERT_EQ(::chmod(dir.Path(Out("list.txt")).c_str(), 0640), 0);
        plant.make(dir.Path(place), dir);
        // Taken after planting, with lstat, so a link is compared as a link, and a hard link by
        // its inode and count.
        const Node planted = NodeAt(dir.Path(place));
        const Snapshot victims = TakeSnapshot(dir.Path("victim"));

        // "-q" with no "-o" makes the run write to the name Out gives for the input, beside it in
        // the same folder.
        const auto ended = testing::RunToEnd({kCli, "-q", dir.Path("list.txt")}, path.options);
        EXPECT_FALSE(ended.hung);
        EXPECT_EQ(ended.exitCode, 0) << ended.err;
        EXPECT_EQ(NodeAt(dir.Path(place)), planted) << "the planted thing is as it was";
        EXPECT_EQ(TakeSnapshot(dir.Path("victim")), victims) << "what it leads to is unchanged";
        const Node output = NodeAt(dir.Path(Out("list.txt")));
        // A regular file with one link: the output was neither turned into the planted thing nor
        // joined to the victim by a hard link.
        EXPECT_EQ(output.type, S_IFREG);
        EXPECT_EQ(output.permissions, 0640u) << "the earlier output's mode";
        EXPECT_EQ(output.owner, ::geteuid());
        EXPECT_EQ(output.links, 1u);
        EXPECT_EQ(testing::ReadFile(dir.Path(Out("list.txt"))), kOutput);
        // Any temporary file of the run that stays behind, or a plant that is removed, changes the
        // list of names.
        ExpectOnly(dir, {"list.txt", Out("list.txt"), place, "victim"});
      }
    }
  }
}

// The first loop runs without special rights; the second part, on ownership, needs root and the
// user nobody.
TEST(CliSafety, TheOutputTakesTheEarlierOutputsModeElseTheInputsAndIsTheRunnersOwn) {
  struct Case {
    const char* name;
    mode_t input;
    // An int rather than mode_t so that -1 can mean no earlier output.
    int earlier;  // the earlier output's mode, -1 for none
    // For example 06755 gives 0755: the set-user-id and set-group-id bits 06000 are dropped.
    mode_t expected;
  } cases[] = {
      {"a private input, no earlier output", 0600, -1, 0600},
      {"an input readable by all, no earlier output", 0644, -1, 0644},
      {"an earlier output for the group", 0644, 0640, 0640},
      {"a read-only earlier output", 0600, 0444, 0444},
      {"set-id bits of the input are not passed on", 06755, -1, 0755},
  };
  for (const auto& path : kWritePaths) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(path.name) + ": " + c.name);
      testing::TempDir dir;
      testing::WriteFile(dir.Path("list.txt"), kInput);
      ASSERT_EQ(::chmod(dir.Path("list.txt").c_str(), c.input), 0);
      // Only cases with an earlier mode create the output before the run; the others leave it for
      // the run to create.
      if (c.earlier >= 0) {
        testing::WriteFile(dir.Path(Out("list.txt")), "earlier\r\n");
        ASSERT_EQ(::chmod(dir.Path(Out("list.txt")).c_str(), static_cast<mode_t>(c.earlier)), 0);
      }
      const auto ended = testing::RunToEnd({kCli, "-q", dir.Path("list.txt")}, path.options);
      EXPECT_EQ(ended.exitCode, 0) << ended.err;
      EXPECT_EQ(NodeAt(dir.Path(Out("list.txt"))).permissions, c.expected);
      EXPECT_EQ(testing::ReadFile(dir.Path(Out("list.txt"))), kOutput);
      ExpectOnly(dir, {"list.txt", Out("list.txt")});
    }
  }

  // GTEST_SKIP here marks the test skipped after the first part has already run and been checked.
  if (!testing::CanRunAsNobody()) GTEST_SKIP() << "ownership needs root and the user nobody";
  for (const auto& path : kWritePaths) {
    SCOPED_TRACE(std::string(path.name) +
                 ": an earlier output of another user, replaced by nobody");
    testing::TempDir dir;
    // A folder writable by all lets nobody create names in it, though root's earlier output is not
    // writable by nobody.
    ASSERT_EQ(::chmod(dir.Dir().c_str(), 0777), 0);
    testing::WriteFile(dir.Path("list.txt"), kInput);
    testing::WriteFile(dir.Path(Out("list.txt")), "root's\r\n");
    ASSERT_EQ(::chmod(dir.Path(Out("list.txt")).c_str(), 0644), 0);
    testing::ChildOptions asNobody = path.options;
    asNobody.asNobody = true;
    // The new output belongs to nobody but keeps the 0644 of root's earlier file.
    const auto ended = testing::RunToEnd({kCli, "-q", dir.Path("list.txt")}, asNobody);
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
    EXPECT_EQ(NodeAt(dir.Path(Out("list.txt"))).owner, Nobody());
    EXPECT_EQ(NodeAt(dir.Path(Out("list.txt"))).permissions, 0644u);
    ExpectOnly(dir, {"list.txt", Out("list.txt")});
  }
}

TEST(CliSafety, AnOutputThatIsTheInputOrNoRegularFileIsRefusedBeforeAnyWork) {
  struct Case {
    const char* name;
    // Each maker creates what it names inside the given folder, or names something outside it,
    // before the run starts.
    std::function<std::string(const testing::TempDir&)> output;  // makes it, returns the -o path
    const char* reason;
    // 2: the command line is refused before anything is opened; 1: the run
    // fails on the output it cannot replace, after its first line.
    int status = 1;
  } cases[] = {
      {"the input itself", [](const testing::TempDir& d) { return d.Path("list.txt"); },
       "the input", 2},
      {"the input by another path",
       [](const testing::TempDir& d) { return d.Dir().string() + "/./list.txt"; }, "the input", 2},
      {"a symbolic link to the input",
       [](const testing::TempDir& d) {
         ::symlink(d.Path("list.txt").c_str(), d.Path("link").c_str());
         return d.Path("link");
       },
       "the input", 2},
      {"a hard link to the input",
       [](const testing::TempDir& d) {
         ::link(d.Path("list.txt").c_str(), d.Path("hard").c_str());
         return d.Path("hard");
       },
       "the input", 2},
      {"a folder",
       [](const testing::TempDir& d) {
         testing::MakeDirectory(d.Path("folder"));
         testing::WriteFile(d.Path("folder/kept"), kVictim);
         return d.Path("folder");
       },
       "directory"},
      {"a named pipe",
       [](const testing::TempDir& d) {
         ::mkfifo(d.Path("pipe").c_str(), 0666);
         return d.Path("pipe");
       },
       "not a regular file"},
      {"a symbolic link to a device",
       [](const testing::TempDir& d) {
         ::symlink("/dev/null", d.Path("null").c_str());
         return d.Path("null");
       },
       "not a regular file"},
      {"a device", [](const testing::TempDir&) { return std::string("/dev/null"); },
       "not a regular file"},
      {"in a folder that does not exist",
       [](const testing::TempDir& d) { return d.Path("nowhere/out.txt"); }, std::strerror(ENOENT)},
  };
  // Taken before the cases so that a run which replaced /dev/null would show a different type or
  // inode afterwards.
  const Node devNull = NodeAt("/dev/null");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::WriteFile(dir.Path("list.txt"), kInput);
    const std::string output = c.output(dir);
    const Snapshot before = TakeSnapshot(dir.Dir().string());
    const Node outputBefore = NodeAt(output);
    // Without -q the run prints its progress lines, which let the checks below tell how far it
    // got.
    const auto ended = testing::RunToEnd({kCli, "-o", output, dir.Path("list.txt")});
    EXPECT_FALSE(ended.hung);
    EXPECT_EQ(ended.exitCode, c.status);
    EXPECT_NE(ended.err.find(c.reason), std::string::npos) << ended.err;
    EXPECT_NE(ended.err.find(output), std::string::npos) << ended.err;
    // Refused before the input was read: no line after the first one.
    EXPECT_EQ(ended.out.find(messages::kSorted), std::string::npos) << ended.out;
    // Status 2 means nothing at all on standard output; status 1 still reports the failed write
    // there.
    if (c.status == 2) {
      EXPECT_EQ(ended.out, "");
    } else {
      EXPECT_NE(ended.out.find(messages::kWriteFailed), std::string::npos) << ended.out;
    }
    // The folder is compared whole, so a temporary file left next to a refused output also fails.
    EXPECT_EQ(TakeSnapshot(dir.Dir().string()), before);
    EXPECT_EQ(NodeAt(output), outputBefore);
  }
  EXPECT_EQ(NodeAt("/dev/null"), devNull) << "the device is still the device";
}

TEST(CliSafety, TwoRunsOnOneOutputLeaveOneWholeResult) {
  testing::TempDir dir;
  // 150,000 distinct lines make each run take long enough that two started back to back overlap.
  const auto a = testing::DistinctHexLines(150'000);
  // Half of a's bytes, which may end in part of a line, so b's result is taken from a real run
  // rather than worked out here.
  const std::string bInput = a.input.substr(0, a.input.size() / 2);  // a different result
  testing::WriteFile(dir.Path("a.txt"), a.input);
  testing::WriteFile(dir.Path("b.txt"), bInput);
  // What b gives, from a run of its own.
  ASSERT_EQ(
      testing::RunToEnd({kCli, "-q", "-o", dir.Path("b.expected"), dir.Path("b.txt")}).exitCode, 0);
  const std::string bExpected = testing::ReadFile(dir.Path("b.expected"));
  ASSERT_NE(bExpected, a.output);
  int aWon = 0, bWon = 0;
  for (const auto& path : kWritePaths) {
    // 20 pairs for each write path, 40 in all; both children of a pair are started before either
    // is waited on.
    for (int pair = 0; pair < 20; ++pair) {
      SCOPED_TRACE(std::string(path.name) + ": pair " + std::to_string(pair));
      testing::Child first({kCli, "-q", "-o", dir.Path("out.txt"), dir.Path("a.txt")},
                           path.options);
      testing::Child second({kCli, "-q", "-o", dir.Path("out.txt"), dir.Path("b.txt")},
                            path.options);
      const auto endedA = first.WaitOrKill();
      const auto endedB = second.WaitOrKill();
      EXPECT_EQ(endedA.exitCode, 0) << endedA.err;
      EXPECT_EQ(endedB.exitCode, 0) << endedB.err;
      const std::string out = testing::ReadFile(dir.Path("out.txt"));
      // Whichever run finished last may win; the output must still be one run's result in full,
      // never bytes from both.
      EXPECT_TRUE(out == a.output || out == bExpected)
          << "a mix or a torn file, " << out.size() << " bytes";
      // Each comparison adds 1 or 0; the counts are only printed, since either run may win any
      // number of times.
      aWon += out == a.output;
      bWon += out == bExpected;
      ExpectOnly(dir, {"a.txt", "b.txt", "b.expected", "out.txt"});
    }
  }
  std::cout << "a's result stood " << aWon << " times, b's " << bWon << " times\n";
}

TEST(CliSafety, AReaderOfTheProgressThatGoesAwayCostsOnlyTheProgress) {
  testing::TempDir dir;
  // A million lines keep the run printing progress well after head has taken its first line and
  // closed the pipe.
  const auto lines = testing::DistinctHexLines(1'000'000);
  testing::WriteFile(dir.Path("list.txt"), lines.input);
  // PIPESTATUS[0] makes the shell exit with the program's status rather than head's; the paths are
  // put in single quotes.
  const std::string script = std::string("'") + kCli + "' '" + dir.Path("list.txt") +
                             "' | head -1 >/dev/null; exit ${PIPESTATUS[0]}";
  const auto ended = testing::RunToEnd({"/bin/bash", "-c", script});
  // A signal of 0 means the run was not killed, for instance by SIGPIPE when it wrote into the
  // pipe after head had gone.
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  EXPECT_EQ(ended.err, "");
  EXPECT_TRUE(testing::ReadFile(dir.Path(Out("list.txt"))) == lines.output) << "written whole";
  ExpectOnly(dir, {"list.txt", Out("list.txt")});
}

TEST(CliSafety, ASignalDuringTheWriteKeepsTheEarlierOutputAndLeavesNothing) {
  testing::TempDir dir;
  // Four million lines keep the write going long enough for the loop to send a signal in the
  // middle of it.
  const auto lines = testing::DistinctHexLines(4'000'000);
  testing::WriteFile(dir.Path("list.txt"), lines.input);
  for (const auto& path : kWritePaths)
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(path.name) + ": " + strsignal(signal));
      // Reset for each signal, since an earlier attempt may have replaced it.
      testing::WriteFile(dir.Path(Out("list.txt")), "an earlier output\r\n");
      bool struck = false;
      // Up to 5 attempts; each one that finished before the signal arrived restores the earlier
      // output and tries again.
      for (int attempt = 0; attempt < 5 && !struck; ++attempt) {
        testing::Child child({kCli, "-q", dir.Path("list.txt")}, path.options);
        while (!child.HasEnded()) {
          // The signal is sent only once WritingIn reports more than zero for the folder; until
          // then the loop polls every 300 µs.
          if (child.WritingIn(dir.Dir().string()) > 0) {
            // The path the switch chose: a name of the run's pattern in the folder, or none.
            bool namedNow = false;
            for (const auto& name : testing::NamesIn(dir.Dir()))
              namedNow = namedNow || name.starts_with(".chenglan-");
            child.Signal(signal);
            // Only the named path must show a name; on the nameless path O_TMPFILE may leave no
            // name to see.
            if (path.named) {
              EXPECT_TRUE(namedNow) << "the file being written has a name";
            }
            struck = true;
            break;
          }
          std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        const auto ended = child.WaitOrKill();
        // A child that never got the signal, or got it only after it had finished, proves nothing
        // about an interrupted write.
        if (!struck || ended.signal == 0) {
          struck = false;  // it finished first: try again from the earlier output
          testing::WriteFile(dir.Path(Out("list.txt")), "an earlier output\r\n");
          continue;
        }
        EXPECT_EQ(ended.signal, signal)
            << "ended by the signal, as the shell expects (128 + signal)";
        // The interrupted run must not touch the earlier output, and the next line requires that
        // it leaves no file of its own.
        EXPECT_EQ(testing::ReadFile(dir.Path(Out("list.txt"))), "an earlier output\r\n");
        ExpectOnly(dir, {"list.txt", Out("list.txt")});
      }
      EXPECT_TRUE(struck) << "the write was never caught under way";
    }
}

TEST(CliSafety, ANameWorksExactlyWhenItsOutputNameFits) {
  testing::TempDir dir;
  const size_t suffix = std::strlen(messages::kOutputSuffix);
  // For a NAME_MAX of 255, the lengths 200 to 235 cross the boundary 255 minus the suffix length
  // whenever the suffix is 20 to 55 bytes long.
  for (size_t length = 200; length <= 235; ++length) {
    SCOPED_TRACE(std::to_string(length) + " bytes");
    // Exactly `length` bytes: length − 4 letters followed by ".txt".
    const std::string name = std::string(length - 4, 'n') + ".txt";
    testing::WriteFile(dir.Path(name), kInput);
    const auto ended = testing::RunToEnd({kCli, "-q", dir.Path(name)});
    // The input name always fits; only the output name, the input name plus the suffix, can pass
    // NAME_MAX.
    if (length + suffix <= NAME_MAX) {
      EXPECT_EQ(ended.exitCode, 0) << ended.err;
      EXPECT_EQ(testing::ReadFile(dir.Path(Out(name))), kOutput);
    } else {
      EXPECT_EQ(ended.exitCode, 1);
      EXPECT_NE(ended.err.find(std::strerror(ENAMETOOLONG)), std::string::npos) << ended.err;
    }
    ::unlink(dir.Path(name).c_str());
    ::unlink(dir.Path(Out(name)).c_str());
    // Both names are removed after each length, so the folder is empty again, which also shows
    // that a failed run left nothing behind.
    ExpectOnly(dir, {});
  }
}

TEST(CliSafety, InputsThatLieAboutTheirSize) {
  // The kernel reports size 0 for /proc/version, yet reading it gives text, so a run that trusted
  // the size would read nothing.
  SCOPED_TRACE("a /proc file: size 0, content all the same");
  testing::TempDir dir;
  const std::string version = testing::ReadFile("/proc/version");
  ASSERT_FALSE(version.empty());
  auto ended = testing::RunToEnd({kCli, "-q", "-o", dir.Path("out.txt"), "/proc/version"});
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  // Only the first line is compared, and only as far as its length, at the start of the output.
  const std::string firstLine = version.substr(0, version.find('\n'));
  EXPECT_EQ(testing::ReadFile(dir.Path("out.txt")).substr(0, firstLine.size()), firstLine);

  SCOPED_TRACE("a file appended to while it is read");
  // Three million lines make the read take long enough for the appends to land while it is under
  // way.
  const auto lines = testing::DistinctHexLines(3'000'000);
  // On a loaded machine the writer may not get in before the run has read
  // everything, and then the run rightly succeeds: a few tries, one must catch it.
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    // Each attempt starts from the same file and with no output from an earlier attempt.
    testing::WriteFile(dir.Path("growing.txt"), lines.input);
    std::remove(dir.Path(Out("growing.txt")).c_str());
    std::atomic<bool> stop{false};
    std::atomic<int> appended{0};
    // Appends one 18-byte line every 50 µs, flushing each so the file grows on disk while the run
    // reads.
    std::thread writer([&] {
      std::ofstream out(dir.Path("growing.txt"), std::ios::binary | std::ios::app);
      while (!stop) {
        out << "0123456789abcdef\r\n" << std::flush;
        ++appended;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
    while (appended == 0) std::this_thread::yield();
    ended = testing::RunToEnd({kCli, "-q", dir.Path("growing.txt")});
    stop = true;
    writer.join();
    // A run that succeeded read before the growth; the attempt proves nothing and the loop tries
    // again.
    if (ended.exitCode == 0) continue;
    caught = true;
    EXPECT_EQ(ended.exitCode, 1);
    EXPECT_NE(ended.err.find("changed while it was read"), std::string::npos) << ended.err;
    // A refused read must also create no output at all.
    EXPECT_FALSE(testing::Exists(dir.Path(Out("growing.txt"))))
        << "nothing written from a torn read";
  }
  EXPECT_TRUE(caught) << "a file that grew while it was read was never refused";
}

// The program with standard output and error on a pseudo-terminal: all that
// arrived there.
std::string OnTerminal(const std::vector<std::string>& argv, const char* locale = "C.UTF-8") {
  // openpty gives a connected pair: the child writes into the slave and the parent reads what
  // arrives at the master.
  int master = -1, slave = -1;
  // The returned text holds none of the messages the callers look for, so their checks fail.
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "no pseudo-terminal";
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  // Pointers into argv's strings, which outlive the exec, with the NULL execve needs at the end.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The terminal's locale decides what is valid text there: given, not inherited.
  const std::string lcAll = std::string("LC_ALL=") + locale;
  // Every inherited variable except LC_ALL is kept, and the given locale is added last.
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("LC_ALL=")) env.push_back(*e);
  }
  env.push_back(const_cast<char*>(lcAll.c_str()));
  env.push_back(nullptr);
  // The child points both output streams at the slave and runs args[0] by path with execve, which
  // does not search PATH; 127 if the exec fails.
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    ::execve(args[0], args.data(), env.data());
    ::_exit(127);
  }
  ::close(slave);
  std::string got;
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // Ten seconds with no output ends the read.
    if (::poll(&p, 1, 10000) <= 0) break;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    // The parent closed its copy of the slave before reading, so the read fails once the child's
    // copies close too.
    if (n <= 0) break;  // EIO once the child and its copies are gone
    got.append(buffer, static_cast<size_t>(n));
  }
  ::close(master);
  ::waitpid(child, nullptr, 0);
  return got;
}

TEST(CliSafety, ControlBytesOfANameAreEscapedOnATerminalAndKeptElsewhere) {
  testing::TempDir dir;
  const std::string name =
      "a\x1b[2J\x1b]0;owned\x07"
      "b\nc\x7f.txt";
  // Each control byte becomes \x and two uppercase hex digits: ESC is \x1B, BEL \x07, the newline
  // \x0A, DEL \x7F; printable bytes stay as they are.
  const std::string shown = "a\\x1B[2J\\x1B]0;owned\\x07b\\x0Ac\\x7F.txt";
  testing::WriteFile(dir.Path(name), kInput);
  // A folder as -o target makes the run fail, so its error message also has to show an escaped
  // name.
  testing::MakeDirectory(dir.Path("f\x1b[2Jf"));

  const std::string terminal = OnTerminal({kCli, dir.Path(name)});
  // The progress lines carry the full path, with the name in its escaped form.
  EXPECT_NE(terminal.find(messages::kDirectory + dir.Path(shown)), std::string::npos) << terminal;
  EXPECT_NE(terminal.find(messages::kFilePath + dir.Path(shown)), std::string::npos) << terminal;
  EXPECT_EQ(terminal.find(name), std::string::npos) << "no raw control byte of the name";
  // The output's name on disk is made from the raw bytes, not the escaped ones.
  EXPECT_EQ(testing::ReadFile(dir.Path(Out(name))), kOutput) << "the file itself has its own name";

  // Only the error is tested here: standard error goes to the terminal too, so it must escape.
  const std::string failed = OnTerminal({kCli, "-q", "-o", dir.Path("f\x1b[2Jf"), dir.Path(name)});
  EXPECT_NE(failed.find("cannot write " + dir.Path("f\\x1B[2Jf")), std::string::npos)
      << "the error escaped too: " << failed;
  EXPECT_EQ(failed.find('\x1b'), std::string::npos) << failed;

  // With output to a pipe rather than a terminal, nothing is escaped.
  const auto redirected = testing::RunToEnd({kCli, dir.Path(name)});
  EXPECT_EQ(redirected.exitCode, 0) << redirected.err;
  EXPECT_NE(redirected.out.find(messages::kDirectory + dir.Path(name)), std::string::npos)
      << "a file gets the bytes as they are";
}

// Bytes beyond ASCII that a terminal reading UTF-8 would act on, or that
// would make a name read other than it is.
TEST(CliSafety, C1ControlsBidiControlsAndInvalidUtf8AreEscapedOnAUtf8Terminal) {
  // Each case puts its bytes into two names, the input file and a folder that does not exist, both
  // checked on a terminal with the case's locale.
  struct Case {
    const char* name;
    std::string bytes;  // in the middle of the file's name
    const char* locale;
    // The same name as the terminal should show it.
    std::string shown;
  } cases[] = {
      {"CSI in its C1 form",
       "\xC2\x9B"
       "2J",
       "C.UTF-8", "\\xC2\\x9B2J"},
      {"OSC in its C1 form",
       "\xC2\x9D"
       "0;owned\xC2\x9C",
       "C.UTF-8", "\\xC2\\x9D0;owned\\xC2\\x9C"},
      {"right-to-left override",
       "\xE2\x80\xAE"
       "txt.exe",
       "C.UTF-8", "\\xE2\\x80\\xAEtxt.exe"},
      {"left-to-right isolate and its end",
       "\xE2\x81\xA6"
       "a\xE2\x81\xA9",
       "C.UTF-8", "\\xE2\\x81\\xA6a\\xE2\\x81\\xA9"},
      {"invalid UTF-8: a stray byte, a cut sequence, an overlong slash",
       "\xFF"
       "a\xE4\xB8"
       "b\xC0\xAF",
       "C.UTF-8", "\\xFFa\\xE4\\xB8b\\xC0\\xAF"},
      {"text is kept: Chinese, an accent, a no-break space", "\xE4\xB8\xAD\xC3\xA9\xC2\xA0",
       "C.UTF-8", "\xE4\xB8\xAD\xC3\xA9\xC2\xA0"},
      {"a GBK terminal: GBK bytes are its text, ESC is still escaped", "\xC7\xE5\x1B[2J",
       "zh_CN.GBK", "\xC7\xE5\\x1B[2J"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    // The bytes sit between "n" and ".txt", so each case checks them inside a name rather than at
    // its ends.
    const std::string name = "n" + c.bytes + ".txt";
    testing::WriteFile(dir.Path(name), kInput);
    // The reason of a refusal holds the name too: an output in a folder that is not there.
    const std::string missing = dir.Path("d" + c.bytes) + "/out.txt";
    // The error must name this escaped path.
    const std::string missingShown = dir.Path("d" + c.shown) + "/out.txt";

    // The locale is set for the child, since it decides which bytes count as text.
    const std::string terminal = OnTerminal({kCli, dir.Path(name)}, c.locale);
    EXPECT_NE(terminal.find(messages::kDirectory + dir.Path("n" + c.shown + ".txt")),
              std::string::npos)
        << terminal;
    const std::string failed = OnTerminal({kCli, "-q", "-o", missing, dir.Path(name)}, c.locale);
    EXPECT_NE(failed.find("cannot write " + missingShown), std::string::npos) << failed;
    // In the Chinese case nothing is escaped, and looking for the raw bytes' absence would fail on
    // correct output.
    if (c.shown != c.bytes) {
      EXPECT_EQ(terminal.find(c.bytes), std::string::npos) << "never the raw bytes";
      EXPECT_EQ(failed.find(c.bytes), std::string::npos) << "never the raw bytes";
    }

    // Standard error to a pipe: the error gives the path's raw bytes.
    const auto redirected = testing::RunToEnd({kCli, "-q", "-o", missing, dir.Path(name)});
    EXPECT_NE(redirected.err.find("cannot write " + missing), std::string::npos)
        << "a file gets the bytes as they are";
  }
}

}  // namespace
}  // namespace chenglan
