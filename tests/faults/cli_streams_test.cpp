// The companion where the output is not a plain name: a symbolic link at the
// output's name, standard input or output that is the very file at the other
// end, and the names of the process's own standard output; inputs and lists
// that are named pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "cli_under_test.h"
#include "folder_snapshot.h"
#include "messages.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

using testing::kCli;
using testing::Out;
using testing::TakeSnapshot;

constexpr char kInput[] = "b\r\na\r\nb\r\nc\r\n";
constexpr char kOutput[] = "c\r\nb\r\na\r\n";
constexpr char kTarget[] = "the file the link leads to\r\n";

std::string LinkTarget(const std::string& path) {
  char target[4096];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

TEST(CliStreams, AnOutputNameThatIsASymbolicLinkIsRefusedBeforeAnyWork) {
  struct Case {
    const char* name;
    // Makes the link in the folder; returns the arguments after the program.
    std::function<std::vector<std::string>(const testing::TempDir&)> make;
    const char* link;  // the link's name in the folder
  } cases[] = {
      {"-o a link to a file elsewhere",
       [](const testing::TempDir& d) {
         ::symlink(d.Path("elsewhere/target.txt").c_str(), d.Path("out.txt").c_str());
         return std::vector<std::string>{"-o", d.Path("out.txt"), d.Path("list.txt")};
       },
       "out.txt"},
      {"-o a link to nowhere",
       [](const testing::TempDir& d) {
         ::symlink(d.Path("elsewhere/made.txt").c_str(), d.Path("out.txt").c_str());
         return std::vector<std::string>{"-o", d.Path("out.txt"), d.Path("list.txt")};
       },
       "out.txt"},
      {"-o a relative link to a file elsewhere",
       [](const testing::TempDir& d) {
         ::symlink("elsewhere/target.txt", d.Path("out.txt").c_str());
         return std::vector<std::string>{"-o", d.Path("out.txt"), d.Path("list.txt")};
       },
       "out.txt"},
      {"the output beside the input is a link",
       [](const testing::TempDir& d) {
         ::symlink(d.Path("elsewhere/target.txt").c_str(), d.Path(Out("list.txt")).c_str());
         return std::vector<std::string>{d.Path("list.txt")};
       },
       nullptr},
      {"the output of a union is a link",
       [](const testing::TempDir& d) {
         ::symlink(d.Path("elsewhere/target.txt").c_str(), d.Path("all.txt").c_str());
         return std::vector<std::string>{"--union", "-o", d.Path("all.txt"), d.Path("list.txt"),
                                         d.Path("list.txt")};
       },
       "all.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    ASSERT_TRUE(testing::MakeDirectory(dir.Path("elsewhere")));
    testing::WriteFile(dir.Path("elsewhere/target.txt"), kTarget);
    testing::WriteFile(dir.Path("list.txt"), kInput);
    std::vector<std::string> argv = {kCli};
    for (auto& a : c.make(dir)) argv.push_back(a);
    const std::string link = c.link ? dir.Path(c.link) : dir.Path(Out("list.txt"));
    const std::string target = LinkTarget(link);
    ASSERT_FALSE(target.empty());
    const auto before = TakeSnapshot(dir.Dir().string());

    const auto ended = testing::RunToEnd(argv);
    EXPECT_EQ(ended.exitCode, 1);
    EXPECT_NE(ended.err.find(link + ": it is a symbolic link"), std::string::npos) << ended.err;
    EXPECT_NE(ended.err.find("-o -"), std::string::npos) << "how to write there: " << ended.err;
    EXPECT_EQ(ended.out.find(messages::kSorted), std::string::npos) << "before any work";
    EXPECT_NE(ended.out.find(messages::kWriteFailed + link), std::string::npos) << ended.out;
    EXPECT_EQ(LinkTarget(link), target) << "the link is still the link";
    EXPECT_EQ(TakeSnapshot(dir.Dir().string()), before) << "the target and the folder unchanged";
  }
}

TEST(CliStreams, StandardStreamsThatAreTheOtherEndAreRefusedBeforeAnyWork) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@x" stands for the folder's file x
    const char* standardInput;      // the folder's file read as standard input, or null
    const char* standardOutput;     // the folder's file standard output is appended to, or null
    int exitCode;
    const char* reason;  // in standard error when refused
  } cases[] = {
      {"-o list.txt - < list.txt",
       {"-q", "-o", "@list.txt", "-"},
       "list.txt",
       nullptr,
       2,
       "is the input -, which is only read"},
      {"-o a hard link to list.txt - < list.txt",
       {"-q", "-o", "@hard.txt", "-"},
       "list.txt",
       nullptr,
       2,
       "is the input -, which is only read"},
      {"-o - list.txt >> list.txt",
       {"-q", "-o", "-", "@list.txt"},
       nullptr,
       "list.txt",
       2,
       "standard output is the input "},
      {"-o - list.txt >> a hard link to it",
       {"-q", "-o", "-", "@list.txt"},
       nullptr,
       "hard.txt",
       2,
       "standard output is the input "},
      {"--union -o - other.txt list.txt >> list.txt",
       {"-q", "--union", "-o", "-", "@other.txt", "@list.txt"},
       nullptr,
       "list.txt",
       2,
       "standard output is the input "},
      {"- < list.txt >> list.txt",
       {"-q", "-"},
       "list.txt",
       "list.txt",
       2,
       "standard output is the input "},
      // The same streams on other files are fine.
      {"-o out.txt - < list.txt", {"-q", "-o", "@out.txt", "-"}, "list.txt", nullptr, 0, nullptr},
      {"-o - list.txt >> out.txt", {"-q", "-o", "-", "@list.txt"}, nullptr, "out.txt", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::WriteFile(dir.Path("list.txt"), kInput);
    testing::WriteFile(dir.Path("other.txt"), "z\r\n");
    ASSERT_EQ(::link(dir.Path("list.txt").c_str(), dir.Path("hard.txt").c_str()), 0);
    std::vector<std::string> argv = {kCli};
    for (const auto& a : c.args) argv.push_back(a.starts_with("@") ? dir.Path(a.substr(1)) : a);
    testing::ChildOptions options;
    if (c.standardInput) options.standardInput = dir.Path(c.standardInput);
    if (c.standardOutput) options.standardOutputAppendedTo = dir.Path(c.standardOutput);
    const auto before = TakeSnapshot(dir.Dir().string());

    const auto ended = testing::RunToEnd(argv, options);
    EXPECT_FALSE(ended.hung);
    EXPECT_EQ(ended.exitCode, c.exitCode) << ended.err;
    if (c.exitCode != 0) {
      EXPECT_NE(ended.err.find(c.reason), std::string::npos) << ended.err;
      EXPECT_EQ(TakeSnapshot(dir.Dir().string()), before) << "the input's bytes as they were";
    } else {
      EXPECT_EQ(testing::ReadFile(dir.Path("out.txt")), kOutput);
      EXPECT_EQ(testing::ReadFile(dir.Path("list.txt")), kInput);
    }
  }
}

TEST(CliStreams, TheNamesOfStandardOutputWriteToWhereItLeads) {
  // Never as root on the machine itself: a fault would replace its /dev/stdout
  // (the private namespace below is the root case).
  if (::geteuid() == 0 && !testing::CanRunAsNobody()) GTEST_SKIP() << "root without nobody";
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    testing::TempDir dir;
    ASSERT_EQ(::chmod(dir.Dir().c_str(), 0777), 0);
    testing::WriteFile(dir.Path("list.txt"), kInput);
    testing::WriteFile(dir.Path("res.txt"), "");
    ASSERT_EQ(::chmod(dir.Path("res.txt").c_str(), 0666), 0);
    testing::ChildOptions options;
    options.asNobody = ::geteuid() == 0;
    options.standardOutputAppendedTo = dir.Path("res.txt");
    const auto ended = testing::RunToEnd({kCli, "-q", "-o", name, dir.Path("list.txt")}, options);
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
    EXPECT_EQ(testing::ReadFile(dir.Path("res.txt")), kOutput);
    struct stat st {};
    EXPECT_EQ(::lstat("/dev/stdout", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "/dev/stdout is still a link";
  }
}

// As root, /dev is writable, and a replace of /dev/stdout would put a file in
// place of the link. Run where that does no harm: a mount namespace of its
// own, with a /dev of its own.
TEST(CliStreams, AsRootDevStdoutStaysTheLinkInAPrivateMountNamespace) {
  if (::geteuid() != 0) GTEST_SKIP() << "a mount namespace needs root";
  if (::access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "no unshare(1) here";
  testing::TempDir dir;
  testing::WriteFile(dir.Path("list.txt"), kInput);
  const std::string script =
      "set -e; mount --make-rprivate /; mount -t tmpfs none /dev; "
      "ln -s /proc/self/fd/1 /dev/stdout; "
      "'" +
      std::string(kCli) + "' -q -o /dev/stdout '" + dir.Path("list.txt") + "' > '" +
      dir.Path("res.txt") + "'; status=$?; readlink /dev/stdout > '" + dir.Path("link.txt") +
      "'; ls -A /dev > '" + dir.Path("dev.txt") + "'; exit $status";
  const auto probe = testing::RunToEnd({"/usr/bin/unshare", "-m", "/bin/true"});
  if (probe.exitCode != 0) GTEST_SKIP() << "cannot make a mount namespace here: " << probe.err;
  const auto ended = testing::RunToEnd({"/usr/bin/unshare", "-m", "/bin/sh", "-c", script});
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  EXPECT_EQ(testing::ReadFile(dir.Path("res.txt")), kOutput) << "written where stdout leads";
  EXPECT_EQ(testing::ReadFile(dir.Path("link.txt")), "/proc/self/fd/1\n") << "still the link";
  EXPECT_EQ(testing::ReadFile(dir.Path("dev.txt")), "stdout\n") << "nothing else made in /dev";
}

// Writes bytes into a named pipe from a thread of its own, as a program
// writing into a pipe would: its open waits for a reader. A pipe the run
// never opened is opened here at the end, so that the thread ends.
class PipeWriter {
 public:
  PipeWriter(std::string path, std::string bytes)
      : path_(std::move(path)), thread_([this, bytes = std::move(bytes)] {
          const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
          for (size_t at = 0; fd >= 0 && at < bytes.size();) {
            const ssize_t w = ::write(fd, bytes.data() + at, bytes.size() - at);
            if (w <= 0) break;
            at += static_cast<size_t>(w);
          }
          if (fd >= 0) ::close(fd);
          done_ = true;
        }) {}
  ~PipeWriter() {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    char sink[4096];
    while (!done_) static_cast<void>(::read(fd, sink, sizeof sink));
    thread_.join();
    if (fd >= 0) ::close(fd);
  }

 private:
  std::string path_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Lines "k0000000" on, each of the first `repeated` twice, CR LF: more than a
// budget of 1M holds.
std::string ManyLines(int count, int repeated) {
  std::string s;
  auto line = [&](int i) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "k%07d\r\n", i);
    s += buffer;
  };
  for (int i = 0; i < count; ++i) {
    line(i);
    if (i < repeated) line(i);
  }
  return s;
}

// The distinct lines of a list of CR LF lines, largest first.
std::string DistinctDescending(const std::string& list, const std::set<std::string>& dropped = {}) {
  std::set<std::string, std::greater<>> lines;
  for (size_t at = 0; at < list.size();) {
    const size_t end = list.find("\r\n", at);
    const std::string line = list.substr(at, end - at);
    if (!dropped.contains(line)) lines.insert(line);
    at = end + 2;
  }
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// A named pipe as FILE and as LIST, in memory and past a budget of 1M, in the
// plain run and with choices: read once, as standard input is, to the same
// output a file gives. The writer's bytes go to the run, not elsewhere.
TEST(CliStreams, NamedPipesAreReadOnceAsFilesAndLists) {
  std::signal(SIGPIPE, SIG_IGN);  // a writer whose reader went fails, and says so
  const std::string many = ManyLines(150000, 1000);  // 1.5 MB
  const std::string manyList = ManyLines(120000, 0);
  std::set<std::string> listed;
  for (int i = 0; i < 120000; ++i) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "k%07d", i);
    listed.insert(buffer);
  }
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@x" stands for the folder's file x
    std::string pipe;               // what the writer writes into the pipe "pipe"
    std::string list;               // list.txt
    std::string output;             // out.txt
  } cases[] = {
      {"FILE, in memory", {"-o", "@out.txt", "@pipe"}, kInput, "", kOutput},
      {"FILE, with choices, in memory",
       {"--order", "first", "-o", "@out.txt", "@pipe"},
       kInput,
       "",
       "b\r\na\r\nc\r\n"},
      {"FILE, past memory",
       {"--memory", "1M", "-o", "@out.txt", "@pipe"},
       many,
       "",
       DistinctDescending(many)},
      {"FILE, with choices, past memory",
       {"-i", "--memory", "1M", "-o", "@out.txt", "@pipe"},
       many,
       "",
       DistinctDescending(many)},
      {"FILE in a union, past memory",
       {"--union", "--memory", "1M", "-o", "@out.txt", "@list.txt", "@pipe"},
       many,
       "z\r\n",
       "z\r\n" + DistinctDescending(many)},
      {"LIST, in memory",
       {"--except", "@pipe", "-o", "@out.txt", "@list.txt"},
       "b\r\n",
       kInput,
       "c\r\na\r\n"},
      {"LIST, past memory",
       {"--memory", "1M", "--except", "@pipe", "-o", "@out.txt", "@list.txt"},
       manyList,
       many,
       DistinctDescending(many, listed)},
      {"LIST intersected, past memory",
       {"--memory", "1M", "--intersect", "@pipe", "-o", "@out.txt", "@list.txt"},
       manyList,
       "k0000001\r\nk9999999\r\nk0000002\r\n",
       "k0000002\r\nk0000001\r\n"},
  };
  for (const auto& c : cases) {
    // The writer in place before the run opens the pipe, or coming only once
    // it has: a pipe without a writer yet is waited on, not taken as empty.
    for (const bool writerFirst : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (writerFirst ? ", the writer first" : ", the run first"));
      testing::TempDir dir;
      const std::string pipe = dir.Path("pipe");
      ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
      if (!c.list.empty()) testing::WriteFile(dir.Path("list.txt"), c.list);
      std::vector<std::string> argv = {kCli, "-q"};
      for (const auto& a : c.args) argv.push_back(a.starts_with("@") ? dir.Path(a.substr(1)) : a);
      testing::Ended ended;
      {
        std::optional<PipeWriter> writer;
        if (writerFirst) writer.emplace(pipe, c.pipe);
        testing::Child child(argv);
        while (!writerFirst && !child.HasOpen(pipe) && !child.HasEnded()) ::usleep(1000);
        if (!writer) writer.emplace(pipe, c.pipe);
        ended = child.WaitOrKill();
      }
      EXPECT_FALSE(ended.hung);
      EXPECT_EQ(ended.exitCode, 0) << ended.err;
      EXPECT_TRUE(testing::ReadFile(dir.Path("out.txt")) == c.output) << "the output differs";
      struct stat st {};
      EXPECT_TRUE(::stat(pipe.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
      EXPECT_EQ(TakeSnapshot(dir.Dir().string()).size(), c.list.empty() ? 2u : 3u)
          << "nothing left beside the pipe, the list and the output";
    }
  }
}

// A pipe given as <(command), and a pipe or standard input named as a FILE
// and a LIST or as two LISTs: without -o its output has no folder to go to,
// and the second reading would wait for a writer that is gone; both refused
// before anything is read. (A FILE named twice is read once.)
TEST(CliStreams, APipeWithoutAnOutputOrNamedTwiceIsRefused) {
  // The shell's <(command) names a pipe the program holds open; the child
  // holds none of the test's, and reaches this one through the test's own.
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const std::string substituted =
      "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(ends[0]);
  testing::TempDir dir;
  ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* said;
  } cases[] = {
      {{substituted}, 2, "is a pipe: name its output with -o"},
      {{dir.Path("pipe")}, 2, "is a pipe: name its output with -o"},
      {{"-i", dir.Path("pipe")}, 2, "is a pipe: name its output with -o"},
      {{"--except", dir.Path("pipe"), "--intersect", dir.Path("pipe"), "-o", dir.Path("out.txt"),
        "-"},
       2,
       "can be read only once: name it once"},
      {{"--except", dir.Path("pipe"), "-o", dir.Path("out.txt"), dir.Path("pipe")},
       2,
       "can be read only once: name it once"},
      {{"--except", "-", "-o", dir.Path("out.txt"), "-"},
       2,
       "standard input (-) can be named once"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> argv = {kCli, "-q"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto ended = testing::RunToEnd(argv);
    EXPECT_FALSE(ended.hung);
    EXPECT_EQ(ended.exitCode, c.exitCode) << ended.err;
    EXPECT_NE(ended.err.find(c.said), std::string::npos) << ended.err;
  }
  EXPECT_EQ(TakeSnapshot(dir.Dir().string()).size(), 1u) << "the pipe alone";
  // A pipe from <(command) that the run reads, to -o.
  std::thread writer([&] {
    static_cast<void>(::write(ends[1], kInput, sizeof kInput - 1));
    ::close(ends[1]);
  });
  const auto ended = testing::RunToEnd({kCli, "-q", "-o", dir.Path("out.txt"), substituted});
  writer.join();
  ::close(ends[0]);
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  EXPECT_EQ(testing::ReadFile(dir.Path("out.txt")), kOutput);
}

}  // namespace
}  // namespace chenglan
