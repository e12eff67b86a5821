/*
 * Backs the file system interface with POSIX calls: regular files opened to read, scratch files
 * that have no name and vanish with their descriptor, and replacements written beside the target
 * and then renamed over it. Each object owns its descriptor and closes it when destroyed. A
 * replacement that was not committed also unlinks its side file. Failures return false, -1 or null
 * and leave a Reason message for Error. Reads and writes retry on EINTR.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file_system.h"

namespace chenglan {
namespace {

// Builds messages such as "cannot open a.txt: No such file or directory".
std::string Reason(const char* what, const std::string& path, int err) {
  return std::string(what) + " " + path + ": " + std::strerror(err);
}

class PosixReplacement final : public ReplacementFile {
 public:
  PosixReplacement(int fd, std::string temp, std::string target)
      : fd_(fd), temp_(std::move(temp)), target_(std::move(target)) {}
  // Commit sets fd_ to -1 before it closes, so the descriptor is closed only once; the side file
  // survives only after a successful rename.
  ~PosixReplacement() override {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
  }
  // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t w = ::write(fd_, bytes.data(), bytes.size());
      if (w < 0) {
        if (errno == EINTR) continue;
        error_ = Reason("cannot write", temp_, errno);
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(w));
    }
    return true;
  }
  bool Commit() override {
    // The side file's bytes reach the disk before the rename makes them the target's. EINVAL, from
    // files that cannot be synced, is let pass.
    if (::fsync(fd_) != 0 && errno != EINVAL) {
      error_ = Reason("cannot flush", temp_, errno);
      return false;
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      error_ = Reason("cannot close", temp_, errno);
      return false;
    }
    // rename replaces the target in one step, so readers see either the old contents or the new.
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
      error_ = Reason("cannot replace", target_, errno);
      return false;
    }
    committed_ = true;
    return true;
  }
  std::string Error() const override { return error_; }

 private:
  int fd_;
  std::string temp_, target_, error_;
  bool committed_ = false;
};

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

class PosixInput final : public InputFile {
 public:
  PosixInput(int fd, const struct stat& opened, std::string path)
      : fd_(fd), opened_(opened), path_(std::move(path)) {}
  ~PosixInput() override { ::close(fd_); }
  uint64_t Size() const override { return static_cast<uint64_t>(opened_.st_size); }
  // A fresh fstat on the same descriptor is compared with the one taken at open. A different size
  // or modification time, to the nanosecond, fails.
  bool Unchanged() override {
    struct stat now {};
    if (::fstat(fd_, &now) != 0) {
      error_ = Reason("cannot read", path_, errno);
      return false;
    }
    if (now.st_size != opened_.st_size || !SameTime(now.st_mtim, opened_.st_mtim)) {
      error_ = "cannot read " + path_ + ": the file changed while it was read";
      return false;
    }
    return true;
  }
  int64_t Read(char* into, size_t n) override {
    for (;;) {
      // Each call asks for at most 1 GiB, so a 3 GiB request returns no more than 1 GiB; 0 means
      // the end.
      const ssize_t r = ::read(fd_, into, std::min<size_t>(n, size_t{1} << 30));
      if (r >= 0) return r;
      if (errno == EINTR) continue;
      error_ = Reason("cannot read", path_, errno);
      return -1;
    }
  }
  std::string Error() const override { return error_; }

 private:
  int fd_;
  struct stat opened_;
  std::string path_, error_;
};

class PosixScratch final : public ScratchFile {
 public:
  PosixScratch(int fd, std::string folder) : fd_(fd), folder_(std::move(folder)) {}
  ~PosixScratch() override { ::close(fd_); }
  bool Append(std::string_view bytes) override {
    while (!bytes.empty()) {
      // pwrite always writes at end_, the length written so far. A call that writes nothing is
      // reported as ENOSPC and is not retried.
      const ssize_t w = ::pwrite(fd_, bytes.data(), std::min<size_t>(bytes.size(), size_t{1} << 30),
                                 static_cast<off_t>(end_));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error_ = Reason("cannot write a scratch file in", folder_, w < 0 ? errno : ENOSPC);
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(w));
      end_ += static_cast<uint64_t>(w);
    }
    return true;
  }
  // Reads what Append wrote, at any offset, without moving a file position.
  int64_t ReadAt(uint64_t offset, char* into, size_t n) override {
    for (;;) {
      const ssize_t r = ::pread(fd_, into, std::min<size_t>(n, size_t{1} << 30), static_cast<off_t>(offset));
      if (r >= 0) return r;
      if (errno == EINTR) continue;
      error_ = Reason("cannot read a scratch file in", folder_, errno);
      return -1;
    }
  }
  std::string Error() const override { return error_; }

 private:
  int fd_;
  std::string folder_, error_;
  uint64_t end_ = 0;
};

// A file with no name in folder: O_TMPFILE where the file system has it; else
// a new name of its own, created exclusively without following links and
// removed at once. Either way nothing is left to clean up after a kill.
int OpenNamelessFile(const std::string& folder, std::string& error) {
  const std::string dir = folder.empty() ? "." : folder;
#ifdef O_TMPFILE
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // These errors mean O_TMPFILE is not supported here, so the named fallback is tried; any other
  // error is final.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
    error = Reason("cannot create a scratch file in", dir, errno);
    return -1;
  }
#endif
  // A taken name (EEXIST) leads to another try; after 100 taken names it gives up.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = dir + "/" + UniqueName(".chenglan-scratch-", ".tmp");
    int fd2 = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The name is removed at once; the open descriptor keeps the file alive until it is closed.
    if (fd2 >= 0) {
      ::unlink(path.c_str());
      return fd2;
    }
    if (errno != EEXIST) {
      error = Reason("cannot create a scratch file in", dir, errno);
      return -1;
    }
  }
  error = "cannot create a scratch file in " + dir + ": every name tried was taken";
  return -1;
}

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenInput(const std::string& path, std::string& error) override {
    // Without O_NONBLOCK a named pipe would block here until someone writes to it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      error = Reason("cannot open", path, errno);
      return nullptr;
    }
    // fstat on the open descriptor checks the file that was actually opened, and its result is
    // kept for Size and Unchanged.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      error = Reason("cannot read", path, errno);
      ::close(fd);
      return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
      error = "cannot read " + path + ": not a regular file";
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixInput>(fd, st, path);
  }

  std::unique_ptr<ScratchFile> CreateScratch(const std::string& folder, std::string& error) override {
    const int fd = OpenNamelessFile(folder, error);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixScratch>(fd, folder.empty() ? "." : folder);
  }

  std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path,
                                                std::string& error) override {
    std::string temp = TemporaryPathFor(path);
    // A directory under the target's name fails now, before any work is written.
    struct stat st {};
    // stat follows links, so a link to a directory is refused too; a missing target passes.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      error = "cannot write " + path + ": it is a directory";
      return nullptr;
    }
    // O_TRUNC empties a side file left behind earlier; 0666 is narrowed by the umask.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = Reason("cannot create", temp, errno);
      return nullptr;
    }
    return std::make_unique<PosixReplacement>(fd, std::move(temp), path);
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  // The object is made on first use, and every caller shares it.
  static PosixFileSystem fs;  // stateless
  return fs;
}

}  // namespace chenglan
