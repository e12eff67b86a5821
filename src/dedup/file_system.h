// The file-system adapter: whole-file read and atomic whole-file replace.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace chenglan {

// A file being written under a temporary name beside its target. Commit moves it
// over the target in one step; destroying it uncommitted removes the temporary,
// so the target never holds a partial file and an earlier target survives.
class ReplacementFile {
 public:
  virtual ~ReplacementFile() = default;
  virtual bool Write(std::string_view bytes) = 0;
  // Flushes to disk, closes and renames over the target.
  virtual bool Commit() = 0;
  // Why the last Write or Commit failed, for people.
  virtual std::string Error() const = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Reads the file whole into memory obtained from allocate(size). False when the
  // file cannot be opened or fewer bytes than its size could be read; allocate
  // may throw std::bad_alloc, which passes through.
  virtual bool ReadWhole(const std::string& path, const std::function<char*(uint64_t)>& allocate,
                         std::string& error) = 0;
  // Opens a temporary file beside path; null with error set when it cannot.
  virtual std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path,
                                                        std::string& error) = 0;
};

// The machine's own file system (POSIX or Win32 ANSI calls).
FileSystem& SystemFileSystem();

// The temporary name used beside a target. One fixed name per target, so that a
// run that was killed leaves at most one leftover, which the next run reuses.
std::string TemporaryPathFor(const std::string& target);

}  // namespace chenglan
