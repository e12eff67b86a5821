// Standard input and output as the file-system adapter's files, through their
// handles: bytes pass unchanged, with no text-mode translation. The handles
// belong to the process: they are never closed here.
#include <windows.h>

#include <algorithm>

#include "system/file_system.h"
#include "system/system_error.h"

namespace chenglan {
namespace {

// The disk file a stream was redirected from or to; unknown otherwise.
FileIdentity IdentityOfStream(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return {};
  return {.known = true,
          .volume = info.dwVolumeSerialNumber,
          .index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

class StandardInput final : public InputFile {
 public:
  explicit StandardInput(HANDLE h) : h_(h) {}
  uint64_t Size() const override { return 0; }
  FileIdentity Identity() const override { return IdentityOfStream(h_); }
  int64_t Read(char* into, size_t n) override {
    DWORD read = 0;
    if (!ReadFile(h_, into, static_cast<DWORD>(std::min<size_t>(n, 1u << 26)), &read, nullptr)) {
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
  std::string error_;
};

class StandardOutput final : public ReplacementFile {
 public:
  explicit StandardOutput(HANDLE h) : h_(h) {}
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 26));
      if (!WriteFile(h_, bytes.data(), chunk, &written, nullptr) || written == 0) {
        error_ = SystemFailure("cannot write standard output", "", GetLastError());
        return false;
      }
      bytes.remove_prefix(written);
    }
    return true;
  }
  bool Commit() override { return true; }  // WriteFile keeps nothing back
  std::string Error() const override { return error_; }

 private:
  HANDLE h_;
  std::string error_;
};

HANDLE Standard(DWORD which, const char* name, std::string& error) {
  const HANDLE h = GetStdHandle(which);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) error = std::string("there is no ") + name;
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

}  // namespace

std::unique_ptr<InputFile> FileSystem::OpenStandardInput(std::string& error) {
  const HANDLE h = Standard(STD_INPUT_HANDLE, "standard input", error);
  return h ? std::make_unique<StandardInput>(h) : nullptr;
}

std::unique_ptr<ReplacementFile> FileSystem::OpenStandardOutput(std::string& error) {
  const HANDLE h = Standard(STD_OUTPUT_HANDLE, "standard output", error);
  return h ? std::make_unique<StandardOutput>(h) : nullptr;
}

FileIdentity FileSystem::StandardOutputIdentity() {
  return IdentityOfStream(GetStdHandle(STD_OUTPUT_HANDLE));
}

}  // namespace chenglan
