#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "system/file_system.h"
#include "system/leftovers_posix.h"
#include "system/new_name.h"
#include "system/path_parts.h"
#include "system/system_error.h"

namespace chenglan {
namespace {

std::string Reason(const char* what, const std::string& path, int err) {
  return SystemFailure(what, path, static_cast<unsigned long>(err));
}

// The folder and the last name of a path, the way the system resolves them.
using Place = PathParts;

Place Split(const std::string& path) {
  Place place = SplitPath(path);
  if (place.folder.empty()) place.folder.push_back('.');  // the working folder
  return place;
}

// What a try to create a file gave, errno kept in err for the message.
Creation Tried(bool made, int& err) {
  if (made) return Creation::Made;
  err = errno;
  return err == EEXIST ? Creation::NameTaken : Creation::Failed;
}

FileIdentity IdentityOf(const struct stat& st) {
  return {.known = true,
          .volume = static_cast<uint64_t>(st.st_dev),
          .index = static_cast<uint64_t>(st.st_ino),
          .permissions = static_cast<uint32_t>(st.st_mode & 0777)};
}

// O_TMPFILE files are named at the end through /proc; without /proc they
// could never be named, so a named file is used from the start instead.
bool CanNameNamelessFiles(const SystemFileOptions& options) {
#ifdef O_TMPFILE
  return options.namelessFiles && ::access("/proc/self/fd", X_OK) == 0;
#else
  return false;
#endif
}

// Flushes a file to the disk on a thread of its own, each time `stretch` more
// bytes of it are written, while the writes go on: the flush before the move
// then waits for the last stretch only. A flush tells a failure once, so the
// first is kept for the one before the move.
class FlushBehind {
 public:
  FlushBehind(int fd, uint64_t stretch) : fd_(fd), stretch_(stretch) {}
  FlushBehind(const FlushBehind&) = delete;
  FlushBehind& operator=(const FlushBehind&) = delete;
  ~FlushBehind() { Stop(); }
  // After each write: `written` bytes in all.
  void Written(uint64_t written) {
    if (written - asked_ < stretch_) return;
    asked_ = written;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (stopped_) return;
      pending_ = true;
    }
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Loop(); });
      } catch (const std::system_error&) {
        stretch_ = UINT64_MAX;  // no thread to be had: the last flush does it all
      }
    }
    changed_.notify_one();
  }
  // Once no flush runs any more: the errno of a failed one, or 0.
  int Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_one();
    if (thread_.joinable()) thread_.join();
    return error_;
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return pending_ || stopped_; });
      if (stopped_) return;
      pending_ = false;
      lock.unlock();
      const int err = ::fdatasync(fd_) == 0 ? 0 : errno;
      lock.lock();
      if (err != 0 && err != EINVAL && error_ == 0) error_ = err;
    }
  }

  const int fd_;
  uint64_t stretch_;
  uint64_t asked_ = 0;  // the bytes written at the last asking
  std::mutex mutex_;
  std::condition_variable changed_;
  bool pending_ = false, stopped_ = false;
  int error_ = 0;
  std::thread thread_;
};

// Written without a name where the system allows it (O_TMPFILE): a process
// killed meanwhile leaves nothing. Otherwise, and for the moment between the
// link and the move, under a new name of its own that the watch knows. Every
// call after the folder is opened goes through the folder's descriptor, so the
// temporary name is as short as its own 20 bytes, whatever the path's length.
class PosixReplacement final : public ReplacementFile {
 public:
  PosixReplacement(int folder, int fd, std::string temp, Place place, std::string path,
                   FileIdentity like, TemporaryWatch* watch, int token, uint64_t flushStretch)
      : folder_(folder),
        fd_(fd),
        flush_(fd, flushStretch),
        temp_(std::move(temp)),
        place_(std::move(place)),
        path_(std::move(path)),
        like_(like),
        watch_(watch),
        token_(token) {}
  ~PosixReplacement() override {
    flush_.Stop();
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_.empty()) ::unlinkat(folder_, temp_.c_str(), 0);
    Forget();
    ::close(folder_);
  }
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t w = ::write(fd_, bytes.data(), std::min<size_t>(bytes.size(), size_t{1} << 30));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return Fail("cannot write", w < 0 ? errno : ENOSPC);
      bytes.remove_prefix(static_cast<size_t>(w));
      written_ += static_cast<uint64_t>(w);
    }
    flush_.Written(written_);
    return true;
  }
  bool Ready() override {
    if (ready_) return true;
    if (const int err = flush_.Stop(); err != 0) return Fail("cannot flush", err);
    if (::fsync(fd_) != 0 && errno != EINVAL) return Fail("cannot flush", errno);
    // The mode of the file it replaces, else the input's; private when neither is known.
    uint32_t permissions = like_.known ? like_.permissions : 0600;
    struct stat st {};
    if (::fstatat(folder_, place_.name.c_str(), &st, 0) == 0) {
      if (!S_ISREG(st.st_mode))
        return Refuse(S_ISDIR(st.st_mode) ? "it is a directory" : "not a regular file");
      permissions = static_cast<uint32_t>(st.st_mode & 0777);
    }
    if (::fchmod(fd_, static_cast<mode_t>(permissions)) != 0)
      return Fail("cannot set the mode of", errno);
    if (temp_.empty() && !LinkIntoFolder()) return false;
    ready_ = true;
    return true;
  }
  bool Commit() override {
    if (!Ready()) return false;
    if (::renameat(folder_, temp_.c_str(), folder_, place_.name.c_str()) != 0)
      return Fail("cannot replace", errno);
    committed_ = true;
    Forget();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Fail("cannot close", errno);
    // The new name itself must survive a power cut.
    if (::fsync(folder_) != 0 && errno != EINVAL) return Fail("cannot flush the folder of", errno);
    return true;
  }
  std::string Error() const override { return error_; }

 private:
  bool LinkIntoFolder() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    int err = EEXIST;
    const NewName made = CreateUnderNewName(
        ReplacementName,
        [&](const std::string& temp) {
          return Tried(
              ::linkat(AT_FDCWD, self.c_str(), folder_, temp.c_str(), AT_SYMLINK_FOLLOW) == 0, err);
        },
        watch_, place_.folder);
    if (made.result != Creation::Made) return Fail("cannot name the new", err);
    temp_ = made.name;
    token_ = made.token;
    return true;
  }
  void Forget() {
    if (watch_ && token_ >= 0) watch_->Gone(token_);
    token_ = -1;
  }
  bool Fail(const char* what, int err) {
    error_ = Reason(what, path_, err);
    return false;
  }
  bool Refuse(const char* why) {
    error_ = "cannot write " + path_ + ": " + why;
    return false;
  }

  int folder_, fd_;
  FlushBehind flush_;
  std::string temp_;
  Place place_;
  std::string path_, error_;
  FileIdentity like_;
  TemporaryWatch* watch_;
  int token_;
  bool committed_ = false;
  bool ready_ = false;
  uint64_t written_ = 0;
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
  FileIdentity Identity() const override { return IdentityOf(opened_); }
  bool Unchanged() override {
    struct stat now {};
    if (::fstat(fd_, &now) != 0) {
      error_ = Reason("cannot read", path_, errno);
      return false;
    }
    if (now.st_size != opened_.st_size || !SameTime(now.st_mtim, opened_.st_mtim)) {
      error_ = ChangedWhileRead(path_);
      return false;
    }
    return true;
  }
  int64_t Read(char* into, size_t n) override {
    for (;;) {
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

// A named pipe or a character device, read once. A pipe is opened without
// waiting for a writer; its first read waits for one to write or to go (a
// read with no writer would end at once).
class PosixStream final : public InputFile {
 public:
  PosixStream(int fd, const struct stat& opened, std::string path)
      : fd_(fd), opened_(opened), path_(std::move(path)), waiting_(S_ISFIFO(opened.st_mode)) {}
  ~PosixStream() override { ::close(fd_); }
  uint64_t Size() const override { return 0; }
  FileIdentity Identity() const override { return IdentityOf(opened_); }
  int64_t Read(char* into, size_t n) override {
    while (waiting_) {
      struct pollfd ready = {.fd = fd_, .events = POLLIN, .revents = 0};
      if (::poll(&ready, 1, -1) >= 0) {
        waiting_ = false;
      } else if (errno != EINTR) {
        return Fail(errno);
      }
    }
    for (;;) {
      const ssize_t r = ::read(fd_, into, std::min<size_t>(n, size_t{1} << 30));
      if (r >= 0) return r;
      if (errno != EINTR) return Fail(errno);
    }
  }
  std::string Error() const override { return error_; }

 private:
  int64_t Fail(int err) {
    error_ = Reason("cannot read", path_, err);
    return -1;
  }
  int fd_;
  struct stat opened_;
  std::string path_, error_;
  bool waiting_;
};

class PosixScratch final : public ScratchFile {
 public:
  PosixScratch(int fd, std::string folder) : fd_(fd), folder_(std::move(folder)) {}
  ~PosixScratch() override { ::close(fd_); }
  bool Append(std::string_view bytes) override {
    while (!bytes.empty()) {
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
  int64_t ReadAt(uint64_t offset, char* into, size_t n) override {
    for (;;) {
      const ssize_t r =
          ::pread(fd_, into, std::min<size_t>(n, size_t{1} << 30), static_cast<off_t>(offset));
      if (r >= 0) return r;
      if (errno == EINTR) continue;
      error_ = Reason("cannot read a scratch file in", folder_, errno);
      return -1;
    }
  }
  std::string Error() const override { return error_; }
  void Release(uint64_t offset, uint64_t size) override {
#ifdef FALLOC_FL_PUNCH_HOLE
    // A hole where the bytes were; a file system without holes keeps them.
    ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                static_cast<off_t>(size));
#else
    static_cast<void>(offset);
    static_cast<void>(size);
#endif
  }

 private:
  int fd_;
  std::string folder_, error_;
  uint64_t end_ = 0;
};

// A file with no name in folder: O_TMPFILE where the file system has it; else
// a new name of its own, created exclusively without following links and
// removed at once. Either way nothing is left to clean up after a kill.
int OpenNamelessFile(const std::string& folder, const SystemFileOptions& options,
                     std::string& error) {
  const std::string dir = folder.empty() ? "." : folder;
#ifdef O_TMPFILE
  if (options.namelessFiles) {
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
      error = Reason("cannot create a scratch file in", dir, errno);
      return -1;
    }
  }
#else
  (void)options;
#endif
  const int listing = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing >= 0) {
    RemoveLeftovers(listing);
    ::close(listing);
  }
  int named = -1, err = 0;
  const NewName made = CreateUnderNewName(
      [&dir] { return InFolder(dir, ScratchName()); },
      [&](const std::string& path) {
        named = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (named < 0) return Tried(false, err);
        // Locked until the name is gone, so that no other run's sweep takes it.
        if (HoldAsLive(AT_FDCWD, path, named)) return Creation::Made;
        ::close(named);
        return Creation::NameTaken;
      });
  if (made.result == Creation::Made) {
    ::unlink(made.name.c_str());
    return named;
  }
  error = made.result == Creation::NameTaken ? ScratchNamesTaken(dir)
                                             : Reason("cannot create a scratch file in", dir, err);
  return -1;
}

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenInput(const std::string& path, std::string& error) override {
    return Open(path, false, error);
  }

  bool IsStream(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && IsReadOnce(st);
  }

  std::unique_ptr<InputFile> OpenStream(const std::string& path, std::string& error) override {
    return Open(path, true, error);
  }

  std::unique_ptr<ScratchFile> CreateScratch(const std::string& folder,
                                             std::string& error) override {
    const int fd = OpenNamelessFile(folder, options_, error);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixScratch>(fd, folder.empty() ? "." : folder);
  }

  FileIdentity IdentityAt(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? IdentityOf(st) : FileIdentity{};
  }

  bool CheckOutput(const std::string& path, const FileIdentity& input,
                   std::string& error) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return Refuse(error, path, "it is a directory");
      if (!S_ISREG(st.st_mode)) return Refuse(error, path, "not a regular file");
      if (IdentityOf(st).SameFile(input)) return Refuse(error, path, "it is the input itself");
      return RefuseALink(path, error);
    }
    if (errno != ENOENT) {
      error = Reason("cannot write", path, errno);
      return false;
    }
    if (!RefuseALink(path, error)) return false;
    // Not there yet: its folder must be.
    const Place place = Split(path);
    if (place.name.empty()) return Refuse(error, path, "it is a directory");
    if (::stat(place.folder.c_str(), &st) != 0) {
      error = Reason("cannot write", path, errno);
      return false;
    }
    if (!S_ISDIR(st.st_mode)) {
      error = Reason("cannot write", path, ENOTDIR);
      return false;
    }
    return true;
  }

  std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path, const FileIdentity& like,
                                                std::string& error) override {
    const Place place = Split(path);
    if (place.name.empty()) {
      Refuse(error, path, "it is a directory");
      return nullptr;
    }
    const int folder = ::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
      error = Reason("cannot write", path, errno);
      return nullptr;
    }
    // A directory or a device under the target's name fails now, before any work is written.
    struct stat st {};
    if (::fstatat(folder, place.name.c_str(), &st, 0) == 0 && !S_ISREG(st.st_mode)) {
      Refuse(error, path, S_ISDIR(st.st_mode) ? "it is a directory" : "not a regular file");
      ::close(folder);
      return nullptr;
    }
    // What runs killed without warning left here goes first.
    RemoveLeftovers(folder);
#ifdef O_TMPFILE
    if (CanNameNamelessFiles(options_)) {
      const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
      if (fd >= 0) {
        HoldAsLive(fd);
        return std::make_unique<PosixReplacement>(folder, fd, "", place, path, like, watch_, -1,
                                                  options_.flushStretch);
      }
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        error = Reason("cannot write", path, errno);
        ::close(folder);
        return nullptr;
      }
    }
#endif
    int fd = -1, err = EEXIST;
    const NewName made = CreateUnderNewName(
        ReplacementName,
        [&](const std::string& temp) {
          fd = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
          if (fd < 0) return Tried(false, err);
          // Locked for its whole life: a sweep of another run leaves it alone.
          if (HoldAsLive(folder, temp, fd)) return Creation::Made;
          ::close(fd);
          return Creation::NameTaken;
        },
        watch_, place.folder);
    if (made.result == Creation::Made) {
      return std::make_unique<PosixReplacement>(folder, fd, made.name, place, path, like, watch_,
                                                made.token, options_.flushStretch);
    }
    error = Reason("cannot write", path, err);
    ::close(folder);
    return nullptr;
  }

  PosixFileSystem(TemporaryWatch* watch, SystemFileOptions options)
      : watch_(watch), options_(options) {}

 private:
  static bool Refuse(std::string& error, const std::string& path, const char* why) {
    error = "cannot write " + path + ": " + why;
    return false;
  }
  // The move would put the output in place of the link itself, and the file it
  // leads to would keep its old bytes: the user names that file instead.
  static bool RefuseALink(const std::string& path, std::string& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    return Refuse(error, path,
                  "it is a symbolic link; name the file it leads to, or write to standard "
                  "output with -o -");
  }
  static bool IsReadOnce(const struct stat& st) {
    return S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode);
  }

  // A regular file; with streams, a named pipe or a character device too.
  static std::unique_ptr<InputFile> Open(const std::string& path, bool streams,
                                         std::string& error) {
    // Without O_NONBLOCK a named pipe would block here until someone opens it
    // for writing; the stream waits for its writer when it is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      error = Reason("cannot open", path, errno);
      return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      error = Reason("cannot read", path, errno);
      ::close(fd);
      return nullptr;
    }
    if (S_ISREG(st.st_mode)) return std::make_unique<PosixInput>(fd, st, path);
    if (streams && IsReadOnce(st)) {
      // Its reads wait for bytes, as a reader of a pipe does.
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        return std::make_unique<PosixStream>(fd, st, path);
      }
      error = Reason("cannot read", path, errno);
      ::close(fd);
      return nullptr;
    }
    error = "cannot read " + path + ": not a regular file";
    ::close(fd);
    return nullptr;
  }
  TemporaryWatch* watch_;
  SystemFileOptions options_;
};

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystem fs(nullptr, SystemFileOptionsOfProcess());  // read once
  return fs;
}

std::unique_ptr<FileSystem> NewSystemFileSystem(TemporaryWatch* watch, SystemFileOptions options) {
  return std::make_unique<PosixFileSystem>(watch, options);
}

}  // namespace chenglan
