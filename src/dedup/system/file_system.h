// The file-system adapter: whole-file read and atomic whole-file replace.
//
// How the library reports failures, here and in every room: a call that can
// fail returns false, null or -1, and says why in a text for people, through
// an `error` parameter or the object's Error(). Two failures are thrown
// instead, because they arise deep in loops that cannot stop to return: running
// out of memory (std::bad_alloc) and a scratch file that cannot be read back
// during a merge (ScratchFailure); the dedup catches both and reports them in
// its DedupOutcome like the rest.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace chenglan {

// What names a file on its volume (device and inode; volume serial and file
// index), and its permission bits where the system has them.
struct FileIdentity {
  bool known = false;
  uint64_t volume = 0;
  uint64_t index = 0;
  uint32_t permissions = 0;  // rwx bits for user, group, others (POSIX)
  bool SameFile(const FileIdentity& other) const {
    return known && other.known && volume == other.volume && index == other.index;
  }
};

// A file being written beside its target, created new and exclusively under a
// name of its own, readable only by its owner while written. Commit gives it
// the target's mode and moves it over the target in one step; destroying it
// uncommitted removes it, so the target never holds a partial file and an
// earlier target survives.
class ReplacementFile {
 public:
  virtual ~ReplacementFile() = default;
  virtual bool Write(std::string_view bytes) = 0;
  // What Commit does before the move, all that may fail but the move itself:
  // flushed to disk, the target checked. Files that land together are each
  // made ready before any moves, so that a failure leaves every target as it
  // was. Commit makes it ready itself when it is not.
  virtual bool Ready() { return true; }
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
  // Why the last Read or Unchanged failed, for people.
  virtual std::string Error() const = 0;
  // The file that was opened; unknown where the file system cannot tell.
  virtual FileIdentity Identity() const { return {}; }
  // Called after the last Read: whether the file still has the size and the
  // modification time it had when it was opened. A file written to while it
  // was read gives a torn last line, so the reader must not use its bytes.
  virtual bool Unchanged() { return true; }
};

// Memory for a file's bytes that may have to grow: a block of at least
// `capacity` bytes whose first `keep` bytes are those of the block handed out
// before. May throw std::bad_alloc, which passes through the read.
using GrowingMemory = std::function<char*(uint64_t capacity, uint64_t keep)>;

// Reads the file from where it stands to its end into memory, which is asked
// for the file's size once; a file that says its size is 0 (those of /proc, a
// pipe) is read to its end all the same, the memory growing. False with error
// set (naming the file by name) when a read fails, the file is shorter or
// longer than its size said, or it changed while it was read.
bool ReadToEnd(InputFile& file, const std::string& name, const GrowingMemory& memory,
               uint64_t& size, std::string& error);

// "cannot read PATH: the file changed while it was read": why a file whose
// size or time moved during the read is not used.
std::string ChangedWhileRead(const std::string& path);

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
  // The bytes [offset, offset + size) are never read again: their disk space
  // may go back to the system now (the file keeps its length). A file system
  // that cannot free part of a file keeps it until the file is closed.
  virtual void Release(uint64_t offset, uint64_t size) {
    static_cast<void>(offset);
    static_cast<void>(size);
  }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a regular file for reading; null with error set when it cannot (a
  // folder, a named pipe or a device is refused rather than waited on: only
  // OpenStream opens those, so that no look at a file's size or first bytes
  // takes a pipe's bytes from the run).
  virtual std::unique_ptr<InputFile> OpenInput(const std::string& path, std::string& error) = 0;
  // Whether path names a file that can be read only once, a named pipe or a
  // character device (a terminal, /dev/stdin on one), looked at without
  // opening it.
  virtual bool IsStream(const std::string& path);
  // Opens such a file to be read once from its start to its end, as standard
  // input is: it tells no size (0), and a pipe without a writer yet is waited
  // on. A regular file opens as OpenInput opens it; folders, sockets and block
  // devices are refused. Never opened for writing.
  virtual std::unique_ptr<InputFile> OpenStream(const std::string& path, std::string& error);
  // Before any work: refuses an output that cannot be replaced safely, with
  // error set. That is one that is the input itself (the same file, through a
  // link or not), one that exists and is not a regular file (a folder, a
  // device, a pipe, a socket), a symbolic link (the move would replace the
  // link, not write where it leads), one the system marks read-only
  // (Windows), or one whose folder cannot be reached. Nothing is opened for
  // writing.
  virtual bool CheckOutput(const std::string& path, const FileIdentity& input,
                           std::string& error) = 0;
  // Creates the file that will replace path, in path's folder; null with error
  // set when it cannot. The replacement takes the permission bits of the file
  // it replaces, or else those of `like` (the input).
  virtual std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path,
                                                        const FileIdentity& like,
                                                        std::string& error) = 0;
  // A new scratch file in folder ("" for the working folder); null with error
  // set when it cannot be made.
  virtual std::unique_ptr<ScratchFile> CreateScratch(const std::string& folder,
                                                     std::string& error) = 0;
  // The process's standard input, read to its end (a pipe, a terminal, a file);
  // its size is not known beforehand.
  virtual std::unique_ptr<InputFile> OpenStandardInput(std::string& error);
  // The process's standard output, written in binary: no temporary file, and
  // Commit only flushes, since what was written cannot be taken back.
  virtual std::unique_ptr<ReplacementFile> OpenStandardOutput(std::string& error);
  // The file behind standard output when it is a regular file (a redirect to
  // a file), so that an input that is that file can be refused; else unknown.
  virtual FileIdentity StandardOutputIdentity();
  // The same for standard input: the regular file it was redirected from.
  virtual FileIdentity StandardInputIdentity();
  // The file a name leads to, through symbolic links, without opening it for
  // reading or writing (a named pipe is not waited on); unknown when there is
  // none or the file system cannot tell.
  virtual FileIdentity IdentityAt(const std::string& path);
};

// Passes every call on to another file system (the machine's by default):
// the base of test doubles that change one call and keep the rest real.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem* inner = nullptr);
  std::unique_ptr<InputFile> OpenInput(const std::string& path, std::string& error) override;
  bool IsStream(const std::string& path) override;
  std::unique_ptr<InputFile> OpenStream(const std::string& path, std::string& error) override;
  bool CheckOutput(const std::string& path, const FileIdentity& input, std::string& error) override;
  std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path, const FileIdentity& like,
                                                std::string& error) override;
  std::unique_ptr<ScratchFile> CreateScratch(const std::string& folder,
                                             std::string& error) override;
  std::unique_ptr<InputFile> OpenStandardInput(std::string& error) override;
  std::unique_ptr<ReplacementFile> OpenStandardOutput(std::string& error) override;
  FileIdentity StandardOutputIdentity() override;
  FileIdentity StandardInputIdentity() override;
  FileIdentity IdentityAt(const std::string& path) override;

 protected:
  FileSystem& inner_;
};

// Told of each name a replacement file has while it stands in a folder, so that
// a front end can remove it when a signal, a console event or a closed window
// ends the process before the run could. Called from the run's threads.
class TemporaryWatch {
 public:
  virtual ~TemporaryWatch() = default;
  // Returns a token for Gone; negative when the name is not watched.
  virtual int Named(const std::string& path) = 0;
  virtual void Gone(int token) = 0;
};

// How the machine's file system makes the files it writes.
struct SystemFileOptions {
  // Files without a name while written (Linux O_TMPFILE) where the file system
  // has them; false takes the named path that other file systems take.
  bool namelessFiles = true;
  // An output is flushed to the disk on a thread of its own each time this
  // many more bytes of it are written, while the writes go on (POSIX).
  uint64_t flushStretch = uint64_t{64} << 20;
};
// The options of this process: CHENGLAN_NO_TMPFILE=1 in the environment turns
// nameless files off, so that tests can run the named path on any file system.
SystemFileOptions SystemFileOptionsOfProcess();

// The machine's own file system (POSIX or Win32 ANSI calls).
FileSystem& SystemFileSystem();
// The same, telling watch of the names of its replacement files.
std::unique_ptr<FileSystem> NewSystemFileSystem(
    TemporaryWatch* watch, SystemFileOptions options = SystemFileOptionsOfProcess());

// The pattern of a replacement file's name: this prefix and 10 random hex
// digits, 20 bytes in all, no longer than any output name the windows make, so
// that the name fits wherever the output's fits.
inline constexpr char kReplacementPrefix[] = ".chenglan-";
std::string ReplacementName();

// A name no other file of the folder is likely to have: prefix, 16 random hex
// digits, suffix. Creation must still be exclusive; this only makes clashes rare.
std::string UniqueName(std::string_view prefix, std::string_view suffix);

}  // namespace chenglan
