// The real program as a process, its standard output redirected to a file.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "job_endings.h"
#include "messages.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

namespace msg = messages;
using namespace std::string_literals;

struct Ended {
  int status = -1;
  std::string out, err;
};

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The program with args in a shell, after `before |` when given (a pipeline);
// environment, when given, goes before the program (as `env ...`).
Ended CliMain(const testing::TempDir& dir, const std::vector<std::string>& args,
              const std::string& before = "", const std::string& environment = "") {
  std::string command = environment + Quoted(CHENGLAN_CLI_PATH);
  for (const auto& a : args) command += " " + Quoted(a);
  command += " >" + Quoted(dir.Path("stdout")) + " 2>" + Quoted(dir.Path("stderr"));
  command = before.empty() ? command + " </dev/null" : before + " | " + command;
  const int raw = std::system(command.c_str());
  Ended e;
  e.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  e.out = testing::ReadFile(dir.Path("stdout"));
  e.err = testing::ReadFile(dir.Path("stderr"));
  return e;
}

// The messages of stamped progress lines, in order, each ended by LF as lines
// on Linux are; fails on anything else.
std::vector<std::string> Messages(const std::string& lines) {
  const std::regex line(std::string("[0-9]{1,2}") + msg::kDay + "[0-9]{1,2}" + msg::kHour +
                        "[0-9]{1,2}" + msg::kMinute + "[0-9]{1,2}" + msg::kSecond +
                        "\\|([^\r\n]*)\n");
  std::vector<std::string> messages;
  auto it = lines.cbegin();
  std::smatch m;
  while (it != lines.cend()) {
    if (!std::regex_search(it, lines.cend(), m, line, std::regex_constants::match_continuous)) {
      ADD_FAILURE() << "not a progress line: " << std::string(it, lines.cend());
      break;
    }
    messages.push_back(m[1]);
    it = m[0].second;
  }
  return messages;
}

TEST(CliProcess, PipelinesGiveTheBytesOnStandardOutputAndTheProgressOnStandardError) {
  testing::TempDir dir;
  testing::WriteFile(dir.Path("f.txt"), "p\r\nq\r\np");
  struct Case {
    std::string name, before;
    std::vector<std::string> args;
    std::string out;
    int status;
    std::vector<std::string> progress;  // on standard error, or a fragment of the reason
  } cases[] = {
      {"- alone",
       "printf 'b\\na\\nb\\n'",
       {"-"},
       "b\na\n",
       0,
       {msg::kDirectory + std::string("-"), msg::kSorted,
        msg::kToDeletePrefix + std::string("1") + msg::kToDeleteSuffix, msg::kDeleted,
        msg::kFilePath + std::string("-"), msg::kFinished}},
      {"-o - -", "printf 'b\\r\\na\\r\\nb'", {"-o", "-", "-"}, "b\r\na\r\n", 0, {}},
      {"a file onto standard output", "true", {"-o", "-", dir.Path("f.txt")}, "q\r\np\r\n", 0, {}},
      {"UTF-16 through a pipe",
       "printf '\\377\\376b\\0\\n\\0a\\0\\n\\0b\\0\\n\\0'",
       {"-q", "-"},
       "\xFF\xFE"
       "b\0\n\0a\0\n\0"s,
       0,
       {}},
      {"empty standard input: one empty line", "true", {"-q", "-"}, "\n", 0, {}},
      {"union of a pipe and a file",
       "printf 'x\\r\\np'",
       {"-q", "--union", "-o", "-", "-", dir.Path("f.txt")},
       "x\r\nq\r\np\r\n",
       0,
       {}},
      {"an unreadable union input: exit 1, nothing written",
       "printf 'x'",
       {"-q", "--union", "-o", "-", "-", dir.Path("gone.txt")},
       "",
       1,
       {"gone.txt"}},
      {"-o - with two inputs",
       "true",
       {"-o", "-", "-", dir.Path("f.txt")},
       "",
       2,
       {"single input"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ended e = CliMain(dir, c.args, c.before);
    EXPECT_EQ(e.status, c.status) << e.err;
    EXPECT_EQ(e.out, c.out);
    if (c.status != 0) {
      for (const auto& fragment : c.progress)
        EXPECT_NE(e.err.find(fragment), std::string::npos) << e.err;
    } else if (c.args.front() == "-q") {
      EXPECT_EQ(e.err, "");
    } else {
      const std::vector<std::string> logged = Messages(e.err);
      if (!c.progress.empty()) {
        EXPECT_EQ(logged, c.progress);
      }
      EXPECT_EQ(logged.size(), 6u);
    }
  }
  EXPECT_FALSE(testing::Exists(dir.Path("-") + msg::kOutputSuffix));
  EXPECT_FALSE(testing::Exists(dir.Path("f.txt") + msg::kOutputSuffix));
}

TEST(CliProcess, LfFilesGiveTheBytesOfSortReverseUnique) {
  testing::TempDir dir;
  std::mt19937 rng(12);
  for (int round = 0; round < 20; ++round) {
    // With CRs the rule must be asked for: auto takes a CR before an LF with it.
    const bool withCr = round % 4 >= 2;
    const std::string alphabet = withCr ? "abz \r\x80\xff\t" : "abz \x80\xff\t";
    std::string input;
    for (int k = 1 + rng() % 3000; k > 0; --k) {
      for (int n = rng() % 4; n > 0; --n) input += alphabet[rng() % alphabet.size()];
      input += '\n';
    }
    if (round % 2 == 1) input += "ab";  // no final line end
    testing::WriteFile(dir.Path("in.txt"), input);
    const std::string sorted = dir.Path("sorted.txt");
    ASSERT_EQ(
        std::system(
            ("LC_ALL=C sort -r -u " + Quoted(dir.Path("in.txt")) + " >" + Quoted(sorted)).c_str()),
        0);
    const Ended e = withCr ? CliMain(dir, {"-q", "--line-ends", "lf", dir.Path("in.txt")})
                           : CliMain(dir, {"-q", dir.Path("in.txt")});
    ASSERT_EQ(e.status, 0) << e.err;
    ASSERT_EQ(testing::ReadFile(dir.Path("in.txt") + msg::kOutputSuffix), testing::ReadFile(sorted))
        << "round " << round;
  }
}

TEST(CliProcess, RedirectedProgressLinesArePlainAndStamped) {
  testing::TempDir dir;
  const std::string in = dir.Path("list 100%.txt");
  testing::WriteFile(in, "b\r\na\r\nb");
  const Ended e = CliMain(dir, {in});
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(e.err, "");
  EXPECT_EQ(testing::ReadFile(in + msg::kOutputSuffix), "b\r\na\r\n");
  EXPECT_EQ(e.out.find('\x1b'), std::string::npos) << "no colour codes in a file";
  const std::vector<std::string> messages = {
      msg::kDirectory + in,
      msg::kSorted,
      msg::kToDeletePrefix + std::string("1") + msg::kToDeleteSuffix,
      msg::kDeleted,
      msg::kFilePath + in,
      msg::kFinished};
  const std::regex stamp(std::string("[0-9]{1,2}") + msg::kDay + "[0-9]{1,2}" + msg::kHour +
                         "[0-9]{1,2}" + msg::kMinute + "[0-9]{1,2}" + msg::kSecond + "\\|");
  size_t at = 0;
  for (const auto& m : messages) {
    const size_t bar = e.out.find('|', at);
    ASSERT_NE(bar, std::string::npos) << e.out;
    EXPECT_TRUE(std::regex_match(e.out.substr(at, bar + 1 - at), stamp))
        << e.out.substr(at, bar + 1 - at);
    EXPECT_EQ(e.out.substr(bar + 1, m.size() + 1), m + "\n") << "ended by LF alone";
    at = bar + 1 + m.size() + 1;
  }
  EXPECT_EQ(at, e.out.size()) << "six lines and nothing else";
}

// The program with args on a terminal (a pseudo-terminal, raw: the bytes arrive
// as written), with the environment variables given set (an empty value unsets
// one); what it wrote there, standard output and error together.
Ended OnTerminal(const std::vector<std::string>& args,
                 const std::vector<std::pair<std::string, std::string>>& vars) {
  termios raw{};
  cfmakeraw(&raw);
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, &raw, nullptr);
  if (child == 0) {
    for (const auto& [name, value] : vars) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value == "''" ? "" : value.c_str(), 1);
      }
    }
    std::vector<char*> argv{const_cast<char*>(CHENGLAN_CLI_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(CHENGLAN_CLI_PATH, argv.data());
    _exit(127);
  }
  Ended e;
  char buf[4096];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;  // EIO: the terminal's last user has gone
    e.out.append(buf, static_cast<size_t>(n));
  }
  close(master);
  int rawStatus = 0;
  waitpid(child, &rawStatus, 0);
  e.status = WIFEXITED(rawStatus) ? WEXITSTATUS(rawStatus) : -1;
  return e;
}

TEST(CliProcess, ColoursOnATerminalUnlessNoColorOrADumbTerminal) {
  testing::TempDir dir;
  const std::string in = dir.Path("list.txt");
  testing::WriteFile(in, "b\r\na\r\nb");
  struct Case {
    std::vector<std::pair<std::string, std::string>> vars;  // "''": set and empty
    bool colours;
  } cases[] = {
      {{{"TERM", "xterm"}, {"NO_COLOR", ""}}, true},
      {{{"TERM", ""}, {"NO_COLOR", ""}}, true},
      {{{"TERM", "xterm"}, {"NO_COLOR", "1"}}, false},
      {{{"TERM", "xterm"}, {"NO_COLOR", "''"}}, true},
      {{{"TERM", "dumb"}, {"NO_COLOR", ""}}, false},
  };
  const std::regex sgr("\x1b\\[[0-9;]*m");
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.vars));
    const Ended e = OnTerminal({in}, c.vars);
    EXPECT_EQ(e.status, 0) << e.out;
    EXPECT_EQ(e.out.find('\r'), std::string::npos) << "lines end with LF alone: " << e.out;
    if (c.colours) {
      EXPECT_NE(e.out.find("\x1b[92m"), std::string::npos) << "bright green: " << e.out;
      EXPECT_EQ(e.out.find(";40m"), std::string::npos) << "the background is the terminal's";
    } else {
      EXPECT_EQ(e.out.find('\x1b'), std::string::npos) << "no escape at all: " << e.out;
    }
    EXPECT_EQ(Messages(std::regex_replace(e.out, sgr, "")).size(), 6u) << e.out;
  }
}

// The program in a locale: LANG alone decides, as the other variables are unset.
Ended InLocale(const testing::TempDir& dir, const std::string& lang,
               const std::vector<std::string>& args) {
  return CliMain(dir, args, "",
                 "env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=" + Quoted(lang) + " ");
}

TEST(CliProcess, HelpAndErrorsInTheLocalesLanguageAndProgressLinesAsEver) {
  testing::TempDir dir;
  const std::string missing = dir.Path("missing.txt");
  struct Case {
    std::string lang;
    std::string helpStart, helpOption;
    std::string error;
  } cases[] = {
      {"zh_CN.UTF-8", "用法：chenglan-dedup-cli [选项] 文件...\n",
       "  -q, --quiet      不输出进度行\n",
       "chenglan-dedup-cli: 未知选项 -x\n请运行“chenglan-dedup-cli --help”查看帮助。\n"},
      {"C", "Usage: chenglan-dedup-cli [options] FILE...\n",
       "  -q, --quiet      print no progress lines\n",
       "chenglan-dedup-cli: unknown option -x\nTry 'chenglan-dedup-cli --help'.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    const Ended help = InLocale(dir, c.lang, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(c.helpStart, 0), 0u) << help.out;
    EXPECT_NE(help.out.find(c.helpOption), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const Ended wrong = InLocale(dir, c.lang, {"-x", "a.txt"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, c.error);

    const Ended failed = InLocale(dir, c.lang, {missing});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(Messages(failed.out),
              (std::vector<std::string>{msg::kDirectory + missing, msg::kReadFailed + missing}))
        << failed.out;
  }
}

// The library's reasons for a failure in the locale's language: the form of
// each in Chinese or English, the names as they are. Where the system gives
// words of its own (strerror, in the locale's language too) only that they
// follow the form is checked.
TEST(CliProcess, ReasonsOfFailuresInTheLocalesLanguage) {
  testing::TempDir dir;
  const std::string missing = dir.Path("a: b.txt"), folder = dir.Path("folder");
  const std::string odd = dir.Path("odd.txt"), wide = dir.Path("wide.txt"), in = dir.Path("in.txt");
  const std::string aFile = dir.Path("file");
  std::filesystem::create_directory(folder);
  testing::WriteFile(odd,
                     "\xFF\xFE"
                     "a");
  testing::WriteFile(wide,
                     "\xFF\xFE"
                     "a\0\n\0"s);
  testing::WriteFile(in, "x\ny\n");
  testing::WriteFile(aFile, "");
  const std::string stdoutFile = dir.Path("stdout");
  struct Case {
    std::vector<std::string> args;
    std::string chinese, english;  // the whole line, or its start when systemWords
    bool systemWords;
    int status = 1;
  } cases[] = {
      {{missing}, "无法打开 " + missing + "：", "cannot open " + missing + ": ", true},
      {{folder},
       "无法读取 " + folder + "：不是普通文件\n",
       "cannot read " + folder + ": not a regular file\n",
       false},
      {{"-o", folder, in},
       "无法写入 " + folder + "：它是一个文件夹\n",
       "cannot write " + folder + ": it is a directory\n",
       false},
      // Refused with the command line, before the library's own check.
      {{"-q", "-o", "-", stdoutFile},
       "标准输出就是输入 " + stdoutFile +
           "，输入只读不写\n请运行“chenglan-dedup-cli --help”查看帮助。\n",
       "standard output is the input " + stdoutFile +
           ", which is only read\nTry 'chenglan-dedup-cli --help'.\n",
       false,
       2},
      {{odd},
       "无法读取 " + odd + "：字节数为奇数（3）的 UTF-16 列表\n",
       "cannot read " + odd + ": a UTF-16 list of an odd number of bytes (3)\n",
       false},
      {{"--union", "-o", dir.Path("u.txt"), wide, in},
       in + "：UTF-16 列表不能与字节列表合并\n",
       in + ": a UTF-16 list and a list of bytes cannot be joined\n",
       false},
      {{"--temp-dir", aFile, in},
       "--temp-dir: 无法在 " + aFile + " 中创建临时文件：",
       "--temp-dir: cannot create a scratch file in " + aFile + ": ",
       true},
  };
  for (const auto& c : cases) {
    for (const bool chinese : {true, false}) {
      SCOPED_TRACE(::testing::PrintToString(c.args) + (chinese ? " zh_CN" : " C"));
      const Ended e = InLocale(dir, chinese ? "zh_CN.UTF-8" : "C", c.args);
      EXPECT_EQ(e.status, c.status);
      const std::string expected = "chenglan-dedup-cli: " + (chinese ? c.chinese : c.english);
      if (!c.systemWords) {
        EXPECT_EQ(e.err, expected);
        continue;
      }
      EXPECT_EQ(e.err.rfind(expected, 0), 0u) << e.err;
      EXPECT_GT(e.err.size(), expected.size() + 1) << "the system's words: " << e.err;
      EXPECT_TRUE(e.err.ends_with("\n")) << e.err;
      EXPECT_EQ(e.err.find("\n"), e.err.size() - 1) << "one line: " << e.err;
    }
  }
}

// A run in memory of a few hundred MB shows the meter on a terminal: each
// phase in the locale's words, erased before every progress line, which stay
// whole. CHENGLAN_METER_DELAY=0 takes away the meter's quiet first second, so
// that nothing here depends on how fast the machine is.
TEST(CliProcess, TheMeterShowsEachPhaseOfARunInMemoryOnATerminal) {
  testing::TempDir dir;
  const std::string in = dir.Path("big.txt");
  {
    std::string lines;
    lines.reserve(200u << 20);
    std::minstd_rand random(7);
    char line[32];
    while (lines.size() < (200u << 20)) {
      std::snprintf(line, sizeof line, "%010u line\n", static_cast<unsigned>(random() % 5000000));
      lines += line;
    }
    testing::WriteFile(in, lines);
  }
  struct Case {
    std::string lang;
    std::vector<std::string> phases;  // in the order they come
  } cases[] = {
      {"C", {"reading ", "sorting ", "writing "}},
      {"zh_CN.UTF-8", {"读取 ", "排序 ", "写出 "}},
  };
  const std::regex drawing("\r[^\r\n]*\x1b\\[K");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    const Ended e = OnTerminal({in}, {{"CHENGLAN_METER_DELAY", "0"},
                                      {"TERM", "xterm"},
                                      {"NO_COLOR", "1"},
                                      {"LC_ALL", ""},
                                      {"LC_MESSAGES", ""},
                                      {"LANGUAGE", ""},
                                      {"LANG", c.lang}});
    EXPECT_EQ(e.status, 0);
    size_t at = 0;
    for (const auto& phase : c.phases) {
      at = e.out.find("\r" + phase, at);
      ASSERT_NE(at, std::string::npos)
          << phase << " after the one before: " << e.out.substr(0, 2000);
    }
    EXPECT_NE(e.out.find("\r\x1b[K", at), std::string::npos) << "erased at the end";
    EXPECT_EQ(Messages(std::regex_replace(e.out, drawing, "")).size(), 6u) << e.out.substr(0, 2000);
  }
}

TEST(CliProcess, ExitStatuses) {
  testing::TempDir dir;
  testing::WriteFile(dir.Path("a.txt"), "x\r\ny");
  struct Case {
    std::vector<std::string> args;
    int status;
    bool output;  // whether a.txt's output stands afterwards
  } cases[] = {
      {{"-q", dir.Path("a.txt")}, 0, true},
      {{"-q", dir.Path("missing.txt")}, 1, false},
      {{"--no-such-option", dir.Path("a.txt")}, 2, false},
      {{"-o", dir.Path("o.txt"), dir.Path("a.txt"), dir.Path("a.txt")}, 2, false},
      {{"--version"}, 0, false},
      {{"-V"}, 0, false},
      {{"-qo", dir.Path("o.txt"), dir.Path("missing.txt")}, 1, false},
      {{"-qx", dir.Path("a.txt")}, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ::unlink((dir.Path("a.txt") + msg::kOutputSuffix).c_str());
    const Ended e = CliMain(dir, c.args);
    EXPECT_EQ(e.status, c.status) << e.err;
    EXPECT_EQ(testing::Exists(dir.Path("a.txt") + msg::kOutputSuffix), c.output);
    EXPECT_FALSE(testing::Exists(dir.Path("missing.txt") + msg::kOutputSuffix));
    EXPECT_FALSE(testing::Exists(dir.Path("o.txt")));
    EXPECT_EQ(e.err.empty(), c.status == 0) << e.err;
    if (c.args[0] == "-q") {
      EXPECT_EQ(e.out, "") << "-q prints nothing";
    }
  }
}

// The progress lines of a run that ends, and of each failure, on standard
// output byte for byte; only the digits of the time stamps are masked.
TEST(CliProcess, ProgressLinesOfEachEndingByteForByte) {
  testing::TempDir dir;
  const std::string stamp = "D日H时M分S秒|";
  const std::regex digits("[0-9]{1,2}日[0-9]{1,2}时[0-9]{1,2}分[0-9]{1,2}秒\\|");
  std::vector<testing::JobEnding> endings = testing::MakeJobEndings(dir);
  // The list that ends well, once more in pieces.
  endings.push_back(endings.front());
  endings.back().name = "done in pieces";
  for (size_t i = 0; i < endings.size(); ++i) {
    const testing::JobEnding& ending = endings[i];
    // Memory cannot be made to run out from outside: the budget follows what
    // the process may have. The run's and the windows' tests hold that line.
    if (ending.name == std::string(testing::kOutOfMemoryEnding)) continue;
    SCOPED_TRACE(ending.name);
    std::string expected;
    // On Linux the companion ends its lines with LF, as other tools do.
    for (const std::string& message : ending.messages) expected += stamp + message + "\n";
    const Ended e = CliMain(dir, {"--memory", i + 1 < endings.size() ? "1000" : "40", ending.path});
    EXPECT_EQ(std::regex_replace(e.out, digits, stamp), expected);
  }
}

// A list with repeats in three spellings of one word: b, B and b again.
constexpr char kList[] = "b\na\nB\nb\nc\na\nb\n";

// What each order, count and filter writes for kList, from a file and from
// standard input alike.
TEST(CliProcess, OrdersCountsAndFilters) {
  testing::TempDir dir;
  const std::string in = dir.Path("list.txt");
  testing::WriteFile(in, kList);
  struct Case {
    std::vector<std::string> options;
    std::string output;
  } cases[] = {
      {{}, "c\nb\na\nB\n"},
      {{"--order", "first"}, "b\na\nB\nc\n"},
      {{"--order=last"}, "B\nc\na\nb\n"},
      {{"-c"}, "1\tc\n3\tb\n2\ta\n1\tB\n"},
      {{"--count", "--order", "count"}, "3\tb\n2\ta\n1\tc\n1\tB\n"},
      {{"-d"}, "b\na\n"},
      {{"-u"}, "c\nB\n"},
      {{"-d", "--order", "first"}, "b\na\n"},
      {{"--unique", "--order", "first"}, "B\nc\n"},
      {{"-i", "--order", "first"}, "b\na\nc\n"},
      {{"-ic"}, "1\tc\n4\tb\n2\ta\n"},
      {{"-icu"}, "1\tc\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-q", in});
    ::unlink((in + msg::kOutputSuffix).c_str());
    const Ended file = CliMain(dir, args);
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(testing::ReadFile(in + msg::kOutputSuffix), c.output);
    args.back() = "-";
    const Ended piped =
        CliMain(dir, args, "printf '" + std::regex_replace(kList, std::regex("\n"), "\\n") + "'");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, c.output) << "standard input to standard output";
    EXPECT_EQ(testing::ReadFile(in), kList) << "the input is only read";
  }
}

// --order first gives what awk '!seen[$0]++' gives, on lists of many repeats.
TEST(CliProcess, OrderFirstIsAwksSeenOnce) {
  testing::TempDir dir;
  std::mt19937 rng(19);
  for (int round = 0; round < 7; ++round) {
    std::string input;
    // The last list is larger than the least budget: with --memory 1M it goes past memory.
    for (int k = round == 6 ? 300000 : 1 + rng() % 4000; k > 0; --k) {
      input += "w" + std::to_string(rng() % (round < 3 ? 50 : 3000));
      if (rng() % 5 == 0) input += " \x80\xff";
      input += '\n';
    }
    const std::string in = dir.Path("in.txt"), awk = dir.Path("awk.txt");
    testing::WriteFile(in, input);
    ASSERT_EQ(
        std::system(("LC_ALL=C awk '!seen[$0]++' " + Quoted(in) + " >" + Quoted(awk)).c_str()), 0);
    for (const char* memory : {"", "1M"}) {
      SCOPED_TRACE("round " + std::to_string(round) + " memory " + memory);
      std::vector<std::string> args{"-q", "--order", "first", "-o", dir.Path("out.txt"), in};
      if (*memory != '\0') args.insert(args.begin(), {"--memory", memory});
      const Ended e = CliMain(dir, args);
      ASSERT_EQ(e.status, 0) << e.err;
      EXPECT_TRUE(testing::ReadFile(dir.Path("out.txt")) == testing::ReadFile(awk));
    }
  }
}

// The removed copies go to their file in the input's order; a name that is
// the input, by another spelling, a hard link or a symbolic link, or a link
// planted where the file goes, is refused before any work; an earlier file of
// that name survives every failed run.
TEST(CliProcess, RemovedCopiesAndTheirSafety) {
  testing::TempDir dir;
  const std::string in = dir.Path("list.txt"), removed = dir.Path("removed.txt");
  const std::string out = in + msg::kOutputSuffix;
  testing::WriteFile(in, kList);
  {
    const Ended e = CliMain(dir, {"-q", "--order", "first", "--removed", removed, in});
    ASSERT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(testing::ReadFile(out), "b\na\nB\nc\n");
    EXPECT_EQ(testing::ReadFile(removed), "b\na\nb\n");
  }
  ASSERT_EQ(::link(in.c_str(), dir.Path("hard.txt").c_str()), 0);
  ASSERT_EQ(::symlink(in.c_str(), dir.Path("soft.txt").c_str()), 0);
  testing::WriteFile(dir.Path("victim.txt"), "not yours");
  ASSERT_EQ(::symlink(dir.Path("victim.txt").c_str(), dir.Path("planted.txt").c_str()), 0);
  struct Case {
    const char* name;
    std::string removedPath;
    int status;
  } cases[] = {
      {"the input by its name", in, 2},
      {"the input by another spelling", dir.Path("./list.txt"), 2},
      {"a hard link to the input", dir.Path("hard.txt"), 2},
      {"a symbolic link to the input", dir.Path("soft.txt"), 2},
      {"a link planted to another file", dir.Path("planted.txt"), 1},
      {"the output", out, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(out.c_str());
    const Ended e = CliMain(dir, {"--removed", c.removedPath, in});
    EXPECT_EQ(e.status, c.status) << e.err;
    EXPECT_NE(e.err, "");
    EXPECT_EQ(testing::ReadFile(in), kList) << "the input untouched";
    EXPECT_EQ(testing::ReadFile(dir.Path("victim.txt")), "not yours");
    EXPECT_FALSE(testing::Exists(out)) << "nothing written";
    EXPECT_EQ(e.out.find(msg::kSorted), std::string::npos) << "refused before any work: " << e.out;
  }
  // In a union, a hard link to its second input.
  testing::WriteFile(dir.Path("second.txt"), "z\n");
  ASSERT_EQ(::link(dir.Path("second.txt").c_str(), dir.Path("second-hard.txt").c_str()), 0);
  {
    const Ended e = CliMain(dir, {"--union", "-o", dir.Path("all.txt"), "--removed",
                                  dir.Path("second-hard.txt"), in, dir.Path("second.txt")});
    EXPECT_EQ(e.status, 2) << e.err;
    EXPECT_EQ(testing::ReadFile(dir.Path("second.txt")), "z\n");
    EXPECT_FALSE(testing::Exists(dir.Path("all.txt")));
  }
  // An earlier removed file survives a run that fails, before or after reading.
  testing::WriteFile(removed, "earlier");
  ASSERT_TRUE(testing::MakeDirectory(out));
  for (const std::string& input : {dir.Path("gone.txt"), in}) {
    SCOPED_TRACE(input);
    const Ended e = CliMain(dir, {"-q", "--removed", removed, input});
    EXPECT_EQ(e.status, 1) << e.err;
    EXPECT_EQ(testing::ReadFile(removed), "earlier");
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Dir()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{
                       "hard.txt", "list.txt", "list.txt" + std::string(msg::kOutputSuffix),
                       "planted.txt", "removed.txt", "second-hard.txt", "second.txt", "soft.txt",
                       "stderr", "stdout", "victim.txt"}))
      << "nothing left behind";
}

// The summary after the progress lines, on standard error, in the locale's
// language; its largest line raw in a file, escaped on a terminal.
TEST(CliProcess, TheSummaryInEachLanguage) {
  testing::TempDir dir;
  const std::string in = dir.Path("list.txt");
  testing::WriteFile(in, "x\n\n\x1b[31mred\nx\n\x1b[31mred\n\x1b[31mred\n\n");
  struct Case {
    std::string lang;
    std::string summary;
  } cases[] = {
      {"C", "Summary of " + in +
                ":\n"
                "  lines read           7\n"
                "  distinct lines       2\n"
                "  lines written        2\n"
                "  lines removed        5\n"
                "  empty lines dropped  2\n"
                "  largest group        3 copies of \"\x1b[31mred\"\n"},
      {"zh_CN.UTF-8", in + " 的统计：\n"
                           "  读入的行      7\n"
                           "  不同的行      2\n"
                           "  写出的行      2\n"
                           "  去掉的行      5\n"
                           "  丢弃的空行    2\n"
                           "  最大的一组    3 份：“\x1b[31mred”\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    const Ended e = InLocale(dir, c.lang, {"--stats", "--skip-empty", "-o", "-", in});
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(e.out, "x\n\x1b[31mred\n");
    const size_t summary = e.err.find(c.summary);
    ASSERT_NE(summary, std::string::npos) << e.err;
    EXPECT_EQ(summary + c.summary.size(), e.err.size()) << "the summary comes last";
    EXPECT_EQ(Messages(e.err.substr(0, summary)).size(), 6u) << "after the progress lines";
  }
  const Ended terminal = OnTerminal({"--stats", "-q", "--skip-empty", in}, {{"LC_ALL", "C"}});
  EXPECT_EQ(terminal.status, 0) << terminal.out;
  EXPECT_EQ(terminal.out.find('\x1b'), std::string::npos) << "no escape reaches the terminal";
  EXPECT_NE(terminal.out.find("3 copies of \"\\x1B[31mred\""), std::string::npos) << terminal.out;
}

// Inputs held against other lists: a UTF-16 list from Notepad and a UTF-8 one
// matched by characters under -i, each named as it is read and counted in the
// summary; standard input as a list.
TEST(CliProcess, ExceptAndIntersectLists) {
  testing::TempDir dir;
  const std::string all = dir.Path("all.txt"), used = dir.Path("used.txt");
  const std::string bounced = dir.Path("bounced.txt"), fresh = dir.Path("fresh.txt");
  testing::WriteFile(all, "apple\nBanana\n\xE4\xB8\xAD\ncherry\napple\ndate\nelder\n");
  // "APPLE", "中" in UTF-16 LE behind its mark, CR LF.
  testing::WriteFile(used,
                     "\xFF\xFE"
                     "A\0P\0P\0L\0E\0\r\0\n\0\x2D\x4E\r\0\n\0"s);
  testing::WriteFile(bounced, "DATE\r\nnobody\r\n");
  for (const bool chinese : {false, true}) {
    SCOPED_TRACE(chinese ? "zh_CN" : "C");
    const Ended e = InLocale(dir, chinese ? "zh_CN.UTF-8" : "C",
                             {"-i", "--order", "first", "--stats", "--except", used,
                              "--except=" + bounced, "-o", fresh, all});
    ASSERT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(testing::ReadFile(fresh), "Banana\ncherry\nelder\n");
    const std::vector<std::string> lines = Messages(e.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), msg::kExceptList + used), lines.end()) << e.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), msg::kExceptList + bounced), lines.end())
        << e.out;
    const std::string perList =
        chinese ? "  排除列表 " + used + " 去掉的行  2\n  排除列表 " + bounced + " 去掉的行  1\n"
                : "  removed by except " + used + "  2\n  removed by except " + bounced + "  1\n";
    EXPECT_TRUE(e.err.ends_with(perList)) << e.err;
  }
  {
    const Ended e =
        CliMain(dir, {"--order", "first", "--intersect", "-", "--stats", "-o", fresh, all},
                "printf 'cherry\\r\\nBanana\\r\\nfig\\r\\n'");
    ASSERT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(testing::ReadFile(fresh), "Banana\ncherry\n");
    EXPECT_TRUE(e.err.ends_with("  kept by intersect -  2\n")) << e.err;
  }
  // Past memory: an input and a list of several times the budget, both read
  // as streams into pieces on disk.
  {
    std::string big, even, expected;
    for (int k = 0; k < 150000; ++k) {
      const std::string line = "keyword-" + std::to_string(k * 7919 % 150000) + "\n";
      big += line + (k % 3 == 0 ? line : "");
      if (k % 2 == 0) even += "KEYWORD-" + std::to_string(k * 7919 % 150000) + "\r\n";
      if (k % 2 != 0) expected += line;
    }
    testing::WriteFile(dir.Path("big.txt"), big);
    testing::WriteFile(dir.Path("even.txt"), even);
    const Ended e = CliMain(dir, {"-q", "-i", "--memory", "1M", "--order", "first", "--except",
                                  dir.Path("even.txt"), "-o", fresh, dir.Path("big.txt")});
    ASSERT_EQ(e.status, 0) << e.err;
    EXPECT_TRUE(testing::ReadFile(fresh) == expected) << "not the odd keywords in their order";
    // The same list from standard input, once as it is and once in UTF-16
    // behind its mark: its first bytes tell its form, and it is read once.
    for (const char* form : {"cat", "iconv -f UTF-8 -t UTF-16"}) {
      SCOPED_TRACE(form);
      std::filesystem::remove(fresh);
      const Ended piped = CliMain(dir,
                                  {"-q", "-i", "--memory", "1M", "--order", "first", "--except",
                                   "-", "-o", fresh, dir.Path("big.txt")},
                                  std::string(form) + " " + Quoted(dir.Path("even.txt")));
      ASSERT_EQ(piped.status, 0) << piped.err;
      EXPECT_TRUE(testing::ReadFile(fresh) == expected) << "not the odd keywords in their order";
    }
  }
  // Standard input is read once in all.
  EXPECT_EQ(CliMain(dir, {"--except", "-", "-o", fresh, "-"}).status, 2);
  EXPECT_EQ(CliMain(dir, {"--except", "-", all, used}).status, 2);
}

// A list from a Chinese Windows beside a UTF-8 one: a GBK list with CR LF
// removes an input's Chinese lines in UTF-8 with LF, and a UTF-8 list a GBK
// input's, by their characters (in a GBK locale, whose code page reads lists
// of bytes as GBK; one is built for the test where the system has none).
TEST(CliProcess, AGbkListAndAUtf8ListMeetByTheirCharacters) {
  testing::TempDir dir;
  const std::string built =
      "localedef -f GBK -i zh_CN " + Quoted(dir.Path("zh_CN.GBK")) + " >/dev/null 2>&1";
  if (std::system(built.c_str()) != 0) GTEST_SKIP() << "localedef cannot build a GBK locale";
  // glibc keeps a locale loaded from LOCPATH to the end (__argz_add_sep): the
  // leak checker of a sanitizer build is told so, as nothing of ours.
  const std::string suppressions = dir.Path("leaks.supp");
  testing::WriteFile(suppressions, "leak:__argz_add_sep\n");
  const std::string gbkLocale = "LOCPATH=" + Quoted(dir.Dir().string()) +
                                " LSAN_OPTIONS=suppressions=" + Quoted(suppressions) +
                                " LANG=zh_CN.GBK LC_ALL= ";
  // 中文, 澄岚, ＡＰＰＬＥ, 去重, apple in GBK with CR LF; the same words but
  // 去重 in UTF-8 with LF, and a line the list does not have.
  const std::string gbk = dir.Path("gbk.txt"), utf8 = dir.Path("utf8.txt");
  testing::WriteFile(gbk,
                     "\xD6\xD0\xCE\xC4\r\n\xB3\xCE\xE1\xB0\r\n"
                     "\xA3\xC1\xA3\xD0\xA3\xD0\xA3\xCC\xA3\xC5\r\n\xC8\xA5\xD6\xD8\r\napple\r\n");
  testing::WriteFile(utf8,
                     "\xE4\xB8\xAD\xE6\x96\x87\nkiwi\n\xE6\xBE\x84\xE5\xB2\x9A\nApple\n"
                     "\xE5\x8E\xBB\xE9\x87\x8D\xE5\x90\x8E\n");
  const std::string out = dir.Path("out.txt");
  Ended e =
      CliMain(dir, {"-q", "--order", "first", "--except", gbk, "-o", out, utf8}, "", gbkLocale);
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(testing::ReadFile(out), "kiwi\nApple\n\xE5\x8E\xBB\xE9\x87\x8D\xE5\x90\x8E\n");
  e = CliMain(dir,
              {"-q", "-i", "--fold-width", "--order", "first", "--except", gbk, "-o", out, utf8},
              "", gbkLocale);
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(testing::ReadFile(out), "kiwi\n\xE5\x8E\xBB\xE9\x87\x8D\xE5\x90\x8E\n");
  // The other way: the UTF-8 list keeps the GBK input's lines it holds.
  e = CliMain(dir, {"-q", "--order", "first", "--intersect", utf8, "-o", out, gbk}, "", gbkLocale);
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(testing::ReadFile(out), "\xD6\xD0\xCE\xC4\r\n\xB3\xCE\xE1\xB0\r\n");
  // In a UTF-8 locale a list that is not UTF-8 is bytes: only ASCII lines meet.
  e = CliMain(dir, {"-q", "-i", "--order", "first", "--intersect", utf8, "-o", out, gbk}, "",
              "LC_ALL=C.UTF-8 ");
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(testing::ReadFile(out), "apple\r\n");
}

// In a UTF-8 locale, a GBK list made on Windows: with --encoding gbk it meets
// a UTF-16 list from Notepad and a UTF-8 list line for line (中文 is D6 D0 CE
// C4 in GBK), each list read by its own mark or bytes; guessed, it is bytes,
// whose 丄 (81 41) and 乤 (81 61) -i leaves apart, and named bytes it is
// bytes whose every letter folds.
TEST(CliProcess, ListsMeetANamedEncodingAndCaseSparesGbkCharacters) {
  testing::TempDir dir;
  const std::string gbk = dir.Path("gbk.txt"), utf16 = dir.Path("utf16.txt"),
                    utf8 = dir.Path("utf8.txt"), out = dir.Path("out.txt");
  testing::WriteFile(gbk, "\xD6\xD0\xCE\xC4\r\nkeep\r\n\x81\x41\r\n\x81\x61\r\nAB\r\nab\r\n");
  testing::WriteFile(utf16, std::string("\xFF\xFE\x2D\x4E\x87\x65\r\0\n\0", 10));
  testing::WriteFile(utf8, "\xE4\xB8\xAD\xE6\x96\x87\nAb\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {"except a UTF-16 list, GBK named",
       {"--encoding", "gbk", "--except", utf16},
       "keep\r\n\x81\x41\r\n\x81\x61\r\nAB\r\nab\r\n"},
      {"intersect a UTF-16 list, GBK named",
       {"--encoding", "gbk", "--intersect", utf16},
       "\xD6\xD0\xCE\xC4\r\n"},
      {"intersect a UTF-8 list, GBK named, -i",
       {"--encoding", "gbk", "-i", "--intersect", utf8},
       "\xD6\xD0\xCE\xC4\r\nAB\r\n"},
      {"guessed, -i", {"-i"}, "\xD6\xD0\xCE\xC4\r\nkeep\r\n\x81\x41\r\n\x81\x61\r\nAB\r\n"},
      {"guessed, -i, except a UTF-16 list: bytes meet no character",
       {"-i", "--except", utf16},
       "\xD6\xD0\xCE\xC4\r\nkeep\r\n\x81\x41\r\n\x81\x61\r\nAB\r\n"},
      {"bytes named, -i",
       {"--encoding", "bytes", "-i"},
       "\xD6\xD0\xCE\xC4\r\nkeep\r\n\x81\x41\r\nAB\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"-q", "--order", "first", "-o", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(gbk);
    const Ended e = CliMain(dir, args, "", "LC_ALL=C.UTF-8 ");
    ASSERT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(testing::ReadFile(out), c.output);
  }
}

// An output or removed file that is one of the other lists, by name, hard link
// or symbolic link, and a list that is missing: refused before any work, with
// the reason; the lists untouched and nothing written.
TEST(CliProcess, OtherListsAreOnlyReadAndCheckedBeforeAnyWork) {
  testing::TempDir dir;
  const std::string in = dir.Path("in.txt"), list = dir.Path("list.txt");
  const std::string out = dir.Path("out.txt"), removed = dir.Path("removed.txt");
  testing::WriteFile(in, "a\nb\nc\n");
  testing::WriteFile(list, "b\n");
  ASSERT_EQ(::link(list.c_str(), dir.Path("hard.txt").c_str()), 0);
  ASSERT_EQ(::symlink(list.c_str(), dir.Path("soft.txt").c_str()), 0);
  const std::string hard = dir.Path("hard.txt"), soft = dir.Path("soft.txt");
  auto refused = [](const std::string& what) {
    return "chenglan-dedup-cli: " + what +
           ", which is only read\nTry 'chenglan-dedup-cli --help'.\n";
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string reason;  // the start of standard error
  } cases[] = {
      {"the output by name",
       {"--except", list, "-o", list, in},
       2,
       refused("the output " + list + " is the list " + list)},
      {"the output as a hard link",
       {"--intersect", list, "-o", hard, in},
       2,
       refused("the output " + hard + " is the list " + list)},
      {"the output as a symbolic link",
       {"--except", list, "-o", soft, in},
       2,
       refused("the output " + soft + " is the list " + list)},
      {"the removed file by name",
       {"--except", list, "--removed", list, "-o", out, in},
       2,
       refused("--removed " + list + " is the list " + list)},
      {"the removed file as a hard link",
       {"--except", list, "--removed", hard, "-o", out, in},
       2,
       refused("--removed " + hard + " is the list " + list)},
      {"the removed file as a symbolic link",
       {"--intersect", list, "--removed", soft, "-o", out, in},
       2,
       refused("--removed " + soft + " is the list " + list)},
      {"a missing list",
       {"--except", dir.Path("gone.txt"), "-o", out, in},
       1,
       "chenglan-dedup-cli: cannot open " + dir.Path("gone.txt") + ": "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ended e = InLocale(dir, "C", c.args);
    EXPECT_EQ(e.status, c.status) << e.err;
    EXPECT_EQ(e.err.rfind(c.reason, 0), 0u) << e.err;
    EXPECT_EQ(testing::ReadFile(list), "b\n") << "the list untouched";
    EXPECT_EQ(testing::ReadFile(in), "a\nb\nc\n");
    EXPECT_FALSE(testing::Exists(out));
    EXPECT_FALSE(testing::Exists(removed));
    EXPECT_EQ(e.out.find(msg::kDirectory), std::string::npos) << "before any work: " << e.out;
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Dir()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"hard.txt", "in.txt", "list.txt", "soft.txt", "stderr",
                                             "stdout"}))
      << "nothing left behind";
}

// Each name in the folder with the bytes it leads to, but the command's own streams.
std::map<std::string, std::string> Contents(const testing::TempDir& dir) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Dir())) {
    const std::string name = entry.path().filename().string();
    if (name != "stdout" && name != "stderr") contents[name] = testing::ReadFile(entry.path());
  }
  return contents;
}

// A FILE that another FILE's run would replace (its output, as "*.txt" names
// it beside an earlier run's) is left out and said, in either order, and is
// not read; so is a FILE named again. The others run as usual.
TEST(CliProcess, FilesAnotherRunWouldReplaceAreLeftOutAndSaid) {
  constexpr char kB[] = "y\nx\ny\n", kEarlier[] = "the user's\nown lines\n";
  struct Case {
    const char* name;
    const char* lang;
    std::vector<std::string> files;  // in the folder
    int status;
    std::string err;                             // {name}: a name in the folder
    std::map<std::string, std::string> written;  // what changed in the folder
  } cases[] = {
      {"a FILE, then its output",
       "C",
       {"b.txt", "b.txt_已去除重复完毕.txt"},
       0,
       "chenglan-dedup-cli: {b.txt_已去除重复完毕.txt}: left out, it is the output of {b.txt}\n",
       {{"b.txt_已去除重复完毕.txt", "y\nx\n"}}},
      {"an output, then its FILE and another",
       "C",
       {"b.txt_已去除重复完毕.txt", "b.txt", "c.txt"},
       0,
       "chenglan-dedup-cli: {b.txt_已去除重复完毕.txt}: left out, it is the output of {b.txt}\n",
       {{"b.txt_已去除重复完毕.txt", "y\nx\n"}, {"c.txt_已去除重复完毕.txt", "q\n"}}},
      {"in Chinese",
       "zh_CN.UTF-8",
       {"b.txt_已去除重复完毕.txt", "b.txt"},
       0,
       "chenglan-dedup-cli: {b.txt_已去除重复完毕.txt}：已略过，它是 {b.txt} 的输出\n",
       {{"b.txt_已去除重复完毕.txt", "y\nx\n"}}},
      {"the output through a hard link",
       "C",
       {"b.txt", "earlier-link.txt"},
       0,
       "chenglan-dedup-cli: {earlier-link.txt}: left out, it is the output of {b.txt}\n",
       {{"b.txt_已去除重复完毕.txt", "y\nx\n"}}},
      {"a FILE named again through a hard link",
       "C",
       {"b.txt", "c.txt", "again.txt"},
       0,
       "chenglan-dedup-cli: {again.txt}: left out, it is the same file as {b.txt}\n",
       {{"b.txt_已去除重复完毕.txt", "y\nx\n"}, {"c.txt_已去除重复完毕.txt", "q\n"}}},
      {"the status of the others",
       "C",
       {"b.txt", "missing.txt", "b.txt_已去除重复完毕.txt"},
       1,
       "chenglan-dedup-cli: {b.txt_已去除重复完毕.txt}: left out, it is the output of {b.txt}\n"
       "chenglan-dedup-cli: cannot open {missing.txt}: No such file or directory\n",
       {{"b.txt_已去除重复完毕.txt", "y\nx\n"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::WriteFile(dir.Path("b.txt"), kB);
    testing::WriteFile(dir.Path("b.txt_已去除重复完毕.txt"), kEarlier);
    testing::WriteFile(dir.Path("c.txt"), "q\nq\n");
    ASSERT_EQ(::link(dir.Path("b.txt").c_str(), dir.Path("again.txt").c_str()), 0);
    ASSERT_EQ(
        ::link(dir.Path("b.txt_已去除重复完毕.txt").c_str(), dir.Path("earlier-link.txt").c_str()),
        0);
    std::map<std::string, std::string> expected = Contents(dir);
    for (const auto& [name, bytes] : c.written) expected[name] = bytes;
    std::vector<std::string> args{"-q"};
    for (const std::string& f : c.files) args.push_back(dir.Path(f));
    const Ended e = InLocale(dir, c.lang, args);
    EXPECT_EQ(e.status, c.status) << e.err;
    const std::string err =
        std::regex_replace(c.err, std::regex("\\{([^}]*)\\}"), dir.Dir().string() + "/$1");
    EXPECT_EQ(e.err, err);
    // A hard link to the earlier output keeps its bytes: the run replaced the
    // output's name only.
    EXPECT_EQ(Contents(dir), expected) << "a file left out is neither read nor run";
  }
  // Only the FILE that runs says its progress lines.
  testing::TempDir dir;
  testing::WriteFile(dir.Path("b.txt"), kB);
  testing::WriteFile(dir.Path("b.txt_已去除重复完毕.txt"), kEarlier);
  const Ended e = CliMain(dir, {dir.Path("b.txt_已去除重复完毕.txt"), dir.Path("b.txt")});
  EXPECT_EQ(e.status, 0) << e.err;
  const std::vector<std::string> lines = Messages(e.out);
  ASSERT_EQ(lines.size(), 6u) << e.out;
  EXPECT_EQ(lines.front(), msg::kDirectory + dir.Path("b.txt"));
}

// An output, a --removed file or a list that would be, or land on, a FILE, a
// list or the output is refused before any file is read, with status 2 and
// what it is; every file stays as it was, an earlier output too.
TEST(CliProcess, CommandsThatWouldReplaceWhatIsOnlyReadAreRefused) {
  testing::TempDir dir;
  const std::string b = dir.Path("b.txt"), bOut = dir.Path("b.txt_已去除重复完毕.txt");
  const std::string c = dir.Path("c.txt"), list = dir.Path("list.txt");
  const std::string hardB = dir.Path("hard-b"), softC = dir.Path("soft-c");
  const std::string hardOut = dir.Path("hard-out"), stdoutFile = dir.Path("stdout");
  testing::WriteFile(b, "y\nx\ny\n");
  testing::WriteFile(bOut, "an earlier output\n");
  testing::WriteFile(c, "q\nq\n");
  testing::WriteFile(list, "x\n");
  ASSERT_EQ(::link(b.c_str(), hardB.c_str()), 0);
  ASSERT_EQ(::symlink(c.c_str(), softC.c_str()), 0);
  ASSERT_EQ(::link(bOut.c_str(), hardOut.c_str()), 0);
  struct Case {
    const char* name;
    const char* lang;
    std::vector<std::string> args;
    std::string why;  // the line of standard error before the pointer to --help
  } cases[] = {
      {"-o the input",
       "C",
       {"-o", b, b},
       "the output " + b + " is the input " + b + ", which is only read"},
      {"--union -o a FILE through a hard link",
       "C",
       {"--union", "-o", hardB, c, b},
       "the output " + hardB + " is the input " + b + ", which is only read"},
      {"-o a list",
       "C",
       {"--except", list, "-o", list, b},
       "the output " + list + " is the list " + list + ", which is only read"},
      {"a list that another FILE's run would replace",
       "C",
       {"--intersect", bOut, c, b},
       "the output " + bOut + " is the list " + bOut + ", which is only read"},
      {"--removed the input",
       "C",
       {"--removed", b, b},
       "--removed " + b + " is the input " + b + ", which is only read"},
      {"--removed the input through a symbolic link",
       "C",
       {"--removed", softC, c},
       "--removed " + softC + " is the input " + c + ", which is only read"},
      {"--removed a list",
       "C",
       {"--except", list, "--removed", list, "-o", dir.Path("new"), b},
       "--removed " + list + " is the list " + list + ", which is only read"},
      {"--removed the earlier output through a hard link",
       "C",
       {"--removed", hardOut, b},
       "--removed " + hardOut + " is the output " + bOut},
      {"standard output redirected to the input",
       "C",
       {"-o", "-", stdoutFile},
       "standard output is the input " + stdoutFile + ", which is only read"},
      {"in Chinese",
       "zh_CN.UTF-8",
       {"--except", list, "-o", list, b},
       "输出 " + list + " 就是列表 " + list + "，列表只读不写"},
  };
  const std::map<std::string, std::string> before = Contents(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ended e = InLocale(dir, c.lang, c.args);
    EXPECT_EQ(e.status, 2);
    const std::string help = c.lang == std::string("C")
                                 ? "Try 'chenglan-dedup-cli --help'.\n"
                                 : "请运行“chenglan-dedup-cli --help”查看帮助。\n";
    EXPECT_EQ(e.err, "chenglan-dedup-cli: " + c.why + "\n" + help);
    EXPECT_EQ(e.out, "") << "not a line of progress";
    EXPECT_EQ(Contents(dir), before);
  }
}

}  // namespace
}  // namespace chenglan
