// The real program as a process, its standard output redirected to a file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <regex>
#include <string>
#include <vector>

#include "messages.h"
#include "temp_dir.h"

namespace chenglan {
namespace {

namespace msg = messages;

struct Ended {
  int status = -1;
  std::string out, err;
};

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

Ended RunCli(const testing::TempDir& dir, const std::vector<std::string>& args) {
  std::string command = Quoted(CHENGLAN_CLI_PATH);
  for (const auto& a : args) command += " " + Quoted(a);
  command += " >" + Quoted(dir.Path("stdout")) + " 2>" + Quoted(dir.Path("stderr")) + " </dev/null";
  const int raw = std::system(command.c_str());
  Ended e;
  e.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  e.out = testing::ReadFile(dir.Path("stdout"));
  e.err = testing::ReadFile(dir.Path("stderr"));
  return e;
}

TEST(CliProcess, RedirectedProgressLinesArePlainAndStamped) {
  testing::TempDir dir;
  const std::string in = dir.Path("list 100%.txt");
  testing::WriteFile(in, "b\r\na\r\nb");
  const Ended e = RunCli(dir, {in});
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(e.err, "");
  EXPECT_EQ(testing::ReadFile(in + msg::kOutputSuffix), "b\r\na\r\n");
  EXPECT_EQ(e.out.find('\x1b'), std::string::npos) << "no colour codes in a file";
  const std::vector<std::string> messages = {
      msg::kDirectory + in, msg::kSorted, msg::kToDeletePrefix + std::string("1") + msg::kToDeleteSuffix,
      msg::kDeleted, msg::kFilePath + in, msg::kFinished};
  const std::regex stamp(std::string("[0-9]{1,2}") + msg::kDay + "[0-9]{1,2}" + msg::kHour + "[0-9]{1,2}" +
                         msg::kMinute + "[0-9]{1,2}" + msg::kSecond + "\\|");
  size_t at = 0;
  for (const auto& m : messages) {
    const size_t bar = e.out.find('|', at);
    ASSERT_NE(bar, std::string::npos) << e.out;
    EXPECT_TRUE(std::regex_match(e.out.substr(at, bar + 1 - at), stamp)) << e.out.substr(at, bar + 1 - at);
    EXPECT_EQ(e.out.substr(bar + 1, m.size() + 2), m + "\r\n");
    at = bar + 1 + m.size() + 2;
  }
  EXPECT_EQ(at, e.out.size()) << "six lines and nothing else";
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ::unlink((dir.Path("a.txt") + msg::kOutputSuffix).c_str());
    const Ended e = RunCli(dir, c.args);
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

}  // namespace
}  // namespace chenglan
