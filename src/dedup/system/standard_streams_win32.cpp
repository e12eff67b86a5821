// Standard input and output as the file-system adapter's files, through their
// handles: bytes pass unchanged, with no text-mode translation. The handles
// belong to the process: they are never closed here.
#include <windows.h>

#include <algorithm>

#include "system/file_system.h"
#include "system/stream_pieces.h"
#include "system/system_error.h"

namespace chenglan {
namespace {

// The disk file a stream was redirected from or to; unknown otherwise.
FileIdentity IdentityOfStream(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  // Null or invalid handles, consoles, pipes and directories all give an unknown identity; only a
  // disk file that is not a directory is known.
  if (h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return {};
  // The volume serial and the 64-bit index, joined from its high and low halves, identify the
  // file; permissions keep their default.
  return {.known = true,
          .volume = info.dwVolumeSerialNumber,
          .index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// GetConsoleMode succeeds only on a console handle, so this tells a console from a file or a pipe.
bool IsConsole(HANDLE h) {
  DWORD mode = 0;
  return GetConsoleMode(h, &mode) != 0;
}

class StandardInput final : public InputFile {
 public:
  // The piece is fixed when the stream is made: 32 KiB for a console, 64 MiB otherwise, which also
  // fits a DWORD.
  explicit StandardInput(HANDLE h) : h_(h), piece_(PieceFor(IsConsole(h))) {}
  uint64_t Size() const override { return 0; }
  FileIdentity Identity() const override { return IdentityOfStream(h_); }
  int64_t Read(char* into, size_t n) override {
    DWORD read = 0;
    // A request larger than the piece is cut to it, so the caller may get fewer bytes than it
    // asked for.
    if (!ReadFile(h_, into, static_cast<DWORD>(std::min(n, piece_)), &read, nullptr)) {
      const DWORD err = GetLastError();
      if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;  // the writer is done
      error_ = SystemFailure("cannot read standard input", "", err);
      return -1;
    }
    return read;
  }
  std::string Error() const override { return error_; }

 private:
  HANDLE h_;
  size_t piece_;
  std::string error_;
};

class StandardOutput final : public ReplacementFile {
 public:
  explicit StandardOutput(HANDLE h) : h_(h), piece_(PieceFor(IsConsole(h))) {}
  bool Write(std::string_view bytes) override {
    // WriteInPieces counts a write of zero bytes as failing, so a WriteFile that takes nothing
    // ends the loop.
    const bool written = WriteInPieces(bytes, piece_, [this](const char* data, size_t n) {
      DWORD took = 0;
      return WriteFile(h_, data, static_cast<DWORD>(n), &took, nullptr) ? int64_t{took} : -1;
    });
    // The error text is made from the last system error after the write that failed.
    if (!written) error_ = SystemFailure("cannot write standard output", "", GetLastError());
    return written;
  }
  bool Commit() override { return true; }  // WriteFile keeps nothing back
  std::string Error() const override { return error_; }

 private:
  HANDLE h_;
  size_t piece_;
  std::string error_;
};

// GetStdHandle gives null when the process has no such handle and INVALID_HANDLE_VALUE when the
// lookup fails; both set the error text and are returned as null.
HANDLE Standard(DWORD which, const char* name, std::string& error) {
  const HANDLE h = GetStdHandle(which);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) error = std::string("there is no ") + name;
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

}  // namespace

std::unique_ptr<InputFile> FileSystem::OpenStandardInput(std::string& error) {
  const HANDLE h = Standard(STD_INPUT_HANDLE, "standard input", error);
  // A null handle yields no file, with the error text already set by Standard.
  return h ? std::make_unique<StandardInput>(h) : nullptr;
}

std::unique_ptr<ReplacementFile> FileSystem::OpenStandardOutput(std::string& error) {
  const HANDLE h = Standard(STD_OUTPUT_HANDLE, "standard output", error);
  return h ? std::make_unique<StandardOutput>(h) : nullptr;
}

// The handle is looked up afresh on each call, while the stream objects keep the handle they were
// made with.
FileIdentity FileSystem::StandardOutputIdentity() {
  return IdentityOfStream(GetStdHandle(STD_OUTPUT_HANDLE));
}

FileIdentity FileSystem::StandardInputIdentity() {
  return IdentityOfStream(GetStdHandle(STD_INPUT_HANDLE));
}

}  // namespace chenglan
