// LogProgress on a real terminal (a pseudo-terminal) and on redirected output.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "progress_log.h"

namespace chenglan {
namespace {

// Runs LogProgress in a child whose standard output is fd; returns what arrived at readFd.
std::string LogThrough(int stdoutFd, int readFd, int colour,
                       const std::string& message = "排序完毕 100%") {
  pid_t child = fork();
  if (child == 0) {
    dup2(stdoutFd, STDOUT_FILENO);
    auto console = OpenStdoutConsole();
    LogProgress(message, colour, *console, [] { return Stamp{9, 14, 5, 9}; });
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string got;
  char buf[512];
  fcntl(readFd, F_SETFL, O_NONBLOCK);
  for (ssize_t n; (n = read(readFd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  return got;
}

TEST(TerminalLog, TerminalGetsColourThenReset) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);  // no CR LF translation: the bytes arrive as written
  tcsetattr(slave, TCSANOW, &raw);
  EXPECT_EQ(LogThrough(slave, master, 11), "\x1b[92m9日14时5分9秒|排序完毕 100%\n\x1b[0m");
  EXPECT_EQ(LogThrough(slave, master, 10), "\x1b[91m9日14时5分9秒|排序完毕 100%\n\x1b[0m");
  EXPECT_EQ(LogThrough(slave, master, 17), "\x1b[37m9日14时5分9秒|排序完毕 100%\n\x1b[0m");
  close(slave);
  close(master);
}

// A name may hold ESC (a terminal command), line breaks and DEL: shown, not obeyed.
TEST(TerminalLog, ControlBytesOfAPathAreShownEscaped) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  EXPECT_EQ(LogThrough(slave, master, 11,
                       "目录/tmp/\x1b]0;x\x07"
                       "a\x1b[2J\r\nb\t\x7f.txt"),
            "\x1b[92m9日14时5分9秒|目录/tmp/"
            "\\x1B]0;x\\x07a\\x1B[2J\\x0D\\x0Ab\\x09\\x7F.txt\n\x1b[0m");
  close(slave);
  close(master);
}

TEST(TerminalLog, RedirectedOutputGetsNothing) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  EXPECT_EQ(LogThrough(pipeFds[1], pipeFds[0], 11), "");
  close(pipeFds[0]);
  close(pipeFds[1]);
}

}  // namespace
}  // namespace chenglan
