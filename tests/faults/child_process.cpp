/*
 * Starts a program in a forked child whose standard output and error go to files in a temporary
 * folder, then lets a test watch it through /proc and reap it. The constructor builds the argument
 * and environment arrays before fork, so between fork and execve or _exit(127) the child makes
 * only system calls. HasEnded, WaitStopped and Wait share status_ and ended_: whichever reaps the
 * child first records its status, and the others then return it without waiting again. Wait also
 * reads back the two caught streams, and the destructor kills and reaps a child still running, so
 * a failed test leaves no process behind.
 */
#include "child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

namespace chenglan::testing {

Child::Child(const std::vector<std::string>& argv, const ChildOptions& options) {
  const std::string out = streams_.Path("stdout"), err = streams_.Path("stderr");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const passwd* nobody = options.asNobody ? ::getpwnam("nobody") : nullptr;
  // The ids stay 0 when not running as nobody; they are only used under asNobody.
  const uid_t uid = nobody ? nobody->pw_uid : 0;
  const gid_t gid = nobody ? nobody->pw_gid : 0;
  // Made before the fork: the child may not allocate.
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  // The options' entries come after the inherited ones, so a repeated name appears twice in the
  // child's environment.
  for (const auto& e : options.environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  pid_ = ::fork();
  // The parent returns here, and so does a failed fork, which leaves pid_ at -1 so every other
  // method treats the child as absent.
  if (pid_ != 0) return;
  // The child: only calls that are safe after fork.
  const int o =
      options.standardOutputAppendedTo.empty()
          ? ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666)
          : ::open(options.standardOutputAppendedTo.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
  const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  // A failed redirection exits with 127, the same code as a failed execve, so a test sees any
  // failed start the same way.
  if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(127);
  if (!options.standardInput.empty()) {
    const int i = ::open(options.standardInput.c_str(), O_RDONLY);
    if (i < 0 || ::dup2(i, 0) < 0) ::_exit(127);
  }
  // Nothing else of the test's is passed on: 0, 1 and 2 only.
  ::close_range(3, ~0u, 0);
  if (options.addressSpace != 0) {
    // Soft and hard limits are both set, so the program cannot raise its own limit.
    const rlimit limit{options.addressSpace, options.addressSpace};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
  }
  if (options.asNobody) {
    // Groups and gid are dropped before setuid, because once the uid is no longer root they can no
    // longer be changed.
    if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 ||
        ::setuid(uid) != 0) {
      ::_exit(127);
    }
  }
  ::execve(args[0], args.data(), env.data());
  ::_exit(127);
}

Child::~Child() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
}

bool Child::HasEnded() {
  if (!ended_ && pid_ > 0) {
    pid_t r;
    do {
      r = ::waitpid(pid_, &status_, WNOHANG);
    } while (r < 0 && errno == EINTR);
    // A result of 0 means still running; only a reap of this pid marks it ended, and the status it
    // got is kept in status_ for Wait.
    ended_ = r == pid_;
  }
  return ended_ || pid_ <= 0;
}

bool Child::HasOpen(const std::string& path) const {
  const std::string fds = "/proc/" + std::to_string(pid_) + "/fd";
  DIR* d = ::opendir(fds.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (const dirent* e = ::readdir(d)) {
    char target[4096];
    const ssize_t n = ::readlink((fds + "/" + e->d_name).c_str(), target, sizeof target);
    // readlink does not end the target with NUL, so only n bytes are compared, and the path must
    // match the link text exactly.
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) found = true;
  }
  ::closedir(d);
  return found;
}

int64_t Child::WritingIn(const std::string& folder) const {
  const std::string proc = "/proc/" + std::to_string(pid_);
  DIR* d = ::opendir((proc + "/fd").c_str());
  if (d == nullptr) return -1;
  int64_t largest = -1;
  while (const dirent* e = ::readdir(d)) {
    const std::string fd = proc + "/fd/" + e->d_name;
    char target[4096];
    const ssize_t n = ::readlink(fd.c_str(), target, sizeof target);
    // Only descriptors whose target starts with folder plus a slash count, which also covers
    // unnamed files shown as folder/... (deleted).
    if (n <= 0 || std::string(target, static_cast<size_t>(n)).rfind(folder + "/", 0) != 0) continue;
    // Open for writing: the access mode in the low bits of "flags:", in octal.
    std::ifstream info(proc + "/fdinfo/" + e->d_name);
    std::string key, flags;
    while (info >> key >> flags && key != "flags:") {
    }
    // The access mode sits in the low bits, so flags 0100002 gives O_RDWR and counts, while plain
    // O_RDONLY is skipped.
    if (key != "flags:" || (std::stoul(flags, nullptr, 8) & O_ACCMODE) == O_RDONLY) continue;
    struct stat st {};
    // stat through the /proc link reaches the open file itself, so a file with no name left still
    // has its size read.
    if (::stat(fd.c_str(), &st) == 0) largest = std::max<int64_t>(largest, st.st_size);
  }
  ::closedir(d);
  return largest;
}

int Child::NamelessOpenIn(const std::string& folder, int* withBytes) const {
  const std::string fds = "/proc/" + std::to_string(pid_) + "/fd";
  DIR* d = ::opendir(fds.c_str());
  if (d == nullptr) return 0;
  int count = 0, full = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string fd = fds + "/" + e->d_name;
    char target[4096];
    const ssize_t n = ::readlink(fd.c_str(), target, sizeof target);
    if (n <= 0) continue;
    const std::string link(target, static_cast<size_t>(n));
    // The kernel shows a file without a name as its former path followed by " (deleted)".
    if (!link.starts_with(folder + "/") || !link.ends_with(" (deleted)")) continue;
    ++count;
    struct stat st {};
    if (::stat(fd.c_str(), &st) == 0 && st.st_size > 0) ++full;
  }
  ::closedir(d);
  if (withBytes) *withBytes = full;
  return count;
}

void Child::Signal(int signal) {
  // Nothing is sent once the child is reaped, since its pid may by then belong to another process.
  if (pid_ > 0 && !ended_) ::kill(pid_, signal);
}

void Child::WaitStopped() {
  if (pid_ <= 0 || ended_) return;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, WUNTRACED);
  } while (r < 0 && errno == EINTR);
  // If waitpid reports an end rather than a stop, the status is kept as HasEnded would keep it.
  if (r == pid_ && !WIFSTOPPED(status)) {
    status_ = status;
    ended_ = true;
  }
}

Ended Child::Wait() {
  Ended ended;
  if (pid_ <= 0) return ended;
  while (!ended_) {
    const pid_t r = ::waitpid(pid_, &status_, 0);
    if (r == pid_) ended_ = true;
    // Interrupted waits are retried; any other error leaves the loop and reports whatever status_
    // holds.
    if (r < 0 && errno != EINTR) break;
  }
  if (WIFEXITED(status_)) ended.exitCode = WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) ended.signal = WTERMSIG(status_);
  ended.out = ReadFile(streams_.Path("stdout"));
  ended.err = ReadFile(streams_.Path("stderr"));
  return ended;
}

Ended Child::WaitOrKill() {
  bool hung = true;
  // 6000 checks 10 ms apart give the child about a minute.
  for (int tick = 0; tick < 60 * 100; ++tick) {
    if (HasEnded()) {
      hung = false;
      break;
    }
    ::usleep(10000);
  }
  // The killed child is still reaped by Wait, so hung is reported alongside its signal.
  if (hung) Signal(SIGKILL);
  Ended ended = Wait();
  ended.hung = hung;
  return ended;
}

bool CanRunAsNobody() { return ::geteuid() == 0 && ::getpwnam("nobody") != nullptr; }

}  // namespace chenglan::testing
