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

// A file read once from its start to its end, in pieces of the reader's choosing.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // The size the file had when it was opened (0 for one that does not know it).
  virtual uint64_t Size() const = 0;
  // Up to n bytes into `into`: how many were read, 0 at the end, -1 on a failure.
  virtual int64_t Read(char* into, size_t n) = 0;
  // Why the last Read failed, for people.
  virtual std::string Error() const = 0;
};

// Scratch space of a run (the sorted pieces of a file larger than memory): a
// file created new and exclusively in a folder, readable only by the user,
// whose name is gone at once or never made, so that it disappears with its
// handle whatever way the process ends, and nothing planted in the folder can
// be opened in its place.
class ScratchFile {
 public:
  virtual ~ScratchFile() = default;
  // Appends the bytes at the end.
  virtual bool Append(std::string_view bytes) = 0;
  // Up to n bytes from offset: how many were read, 0 past the end, -1 on a failure.
  virtual int64_t ReadAt(uint64_t offset, char* into, size_t n) = 0;
  // Why the last Append or ReadAt failed, for people.
  virtual std::string Error() const = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a regular file for reading; null with error set when it cannot (a
  // folder, a named pipe or a device is refused rather than waited on).
  virtual std::unique_ptr<InputFile> OpenInput(const std::string& path, std::string& error) = 0;
  // Reads the file whole into memory obtained from allocate(size). False when the
  // file cannot be opened or fewer bytes than its size could be read; allocate
  // may throw std::bad_alloc, which passes through.
  virtual bool ReadWhole(const std::string& path, const std::function<char*(uint64_t)>& allocate,
                         std::string& error) = 0;
  // Opens a temporary file beside path; null with error set when it cannot.
  virtual std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path,
                                                        std::string& error) = 0;
  // A new scratch file in folder ("" for the working folder); null with error
  // set when it cannot be made.
  virtual std::unique_ptr<ScratchFile> CreateScratch(const std::string& folder,
                                                     std::string& error) = 0;
};

// Passes every call on to another file system (the machine's by default):
// the base of test doubles that change one call and keep the rest real.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem* inner = nullptr);
  std::unique_ptr<InputFile> OpenInput(const std::string& path, std::string& error) override;
  bool ReadWhole(const std::string& path, const std::function<char*(uint64_t)>& allocate,
                 std::string& error) override;
  std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path,
                                                std::string& error) override;
  std::unique_ptr<ScratchFile> CreateScratch(const std::string& folder,
                                             std::string& error) override;

 protected:
  FileSystem& inner_;
};

// The machine's own file system (POSIX or Win32 ANSI calls).
FileSystem& SystemFileSystem();

// The temporary name used beside a target. One fixed name per target, so that a
// run that was killed leaves at most one leftover, which the next run reuses.
std::string TemporaryPathFor(const std::string& target);

// A name no other file of the folder is likely to have: prefix, 16 random hex
// digits, suffix. Creation must still be exclusive; this only makes clashes rare.
std::string UniqueName(std::string_view prefix, std::string_view suffix);

}  // namespace chenglan
