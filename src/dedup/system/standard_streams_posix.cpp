// Standard input and output as the file-system adapter's files. The streams
// belong to the process: they are never closed here.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "system/file_system.h"
#include "system/system_error.h"

namespace chenglan {
namespace {

// The regular file a stream was redirected from or to; unknown otherwise.
FileIdentity IdentityOfStream(int fd) {
  struct stat st {};
  // A pipe, a terminal or a failed fstat gives the default, unknown identity; only a regular file
  // is known.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  // Device and inode identify the file, and only the rwx permission bits (mode & 0777) are kept.
  return {.known = true,
          .volume = static_cast<uint64_t>(st.st_dev),
          .index = static_cast<uint64_t>(st.st_ino),
          .permissions = static_cast<uint32_t>(st.st_mode & 0777)};
}

class StandardInput final : public InputFile {
 public:
  // Zero means the size is unknown, so ReadToEnd doubles its block from its first guess, reads
  // until a read returns 0, and skips its probe for growth.
  uint64_t Size() const override { return 0; }
  FileIdentity Identity() const override { return IdentityOfStream(STDIN_FILENO); }
  int64_t Read(char* into, size_t n) override {
    for (;;) {
      // Each call asks for at most 1 GiB (1 << 30 bytes), and a read cut short by a signal (EINTR)
      // is tried again.
      const ssize_t r = ::read(STDIN_FILENO, into, std::min<size_t>(n, size_t{1} << 30));
      if (r >= 0) return r;
      if (errno == EINTR) continue;
      error_ = SystemFailure("cannot read standard input", "", errno);
      return -1;
    }
  }
  std::string Error() const override { return error_; }

 private:
  std::string error_;
};

class StandardOutput final : public ReplacementFile {
 public:
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t w =
          ::write(STDOUT_FILENO, bytes.data(), std::min<size_t>(bytes.size(), size_t{1} << 30));
      if (w < 0 && errno == EINTR) continue;
      // A write that returns 0 sets no errno, so it is reported with EIO.
      if (w <= 0) {
        error_ = SystemFailure("cannot write standard output", "", w < 0 ? errno : EIO);
        return false;
      }
      // After a partial write only the bytes not yet taken remain, and the loop sends them.
      bytes.remove_prefix(static_cast<size_t>(w));
    }
    return true;
  }
  bool Commit() override { return true; }  // write(2) keeps nothing back
  std::string Error() const override { return error_; }

 private:
  std::string error_;
};

}  // namespace

// The error text is never set, because these streams are not opened here and always exist as
// descriptors.
std::unique_ptr<InputFile> FileSystem::OpenStandardInput(std::string&) {
  return std::make_unique<StandardInput>();
}

std::unique_ptr<ReplacementFile> FileSystem::OpenStandardOutput(std::string&) {
  return std::make_unique<StandardOutput>();
}

// fstat runs afresh on each call rather than being kept.
FileIdentity FileSystem::StandardOutputIdentity() { return IdentityOfStream(STDOUT_FILENO); }

FileIdentity FileSystem::StandardInputIdentity() { return IdentityOfStream(STDIN_FILENO); }

}  // namespace chenglan
