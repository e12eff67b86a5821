/*
 * Implements the file system interface on Win32: whole-file reads, and replacements written to a
 * side file and then moved over the target. A replacement owns its handle and deletes its side
 * file unless Commit moved it into place. Failures leave a Reason message, with the system's text
 * for the code, in Error or in the caller's string. Each transfer call is given at most 64 MiB.
 */
#include <windows.h>

#include <algorithm>

#include "file_system.h"

namespace chenglan {
namespace {

// Trailing CR, LF and spaces are cut from the system text; if there is no text, "error" and the
// number are used.
std::string Reason(const char* what, const std::string& path, DWORD err) {
  char buf[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           err, 0, buf, sizeof buf, nullptr);
  while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == ' ')) buf[--n] = 0;
  return std::string(what) + " " + path + ": " + (n ? buf : "error " + std::to_string(err));
}

class Win32Replacement final : public ReplacementFile {
 public:
  Win32Replacement(HANDLE h, std::string temp, std::string target)
      : h_(h), temp_(std::move(temp)), target_(std::move(target)) {}
  ~Win32Replacement() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    if (!committed_) DeleteFileA(temp_.c_str());
  }
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      // The count is a DWORD, so at most 64 MiB goes per call; 100 MiB goes as 64 then 36 MiB.
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 26));
      DWORD written = 0;
      // A call that writes nothing counts as a failure.
      if (!WriteFile(h_, bytes.data(), chunk, &written, nullptr) || written == 0) {
        error_ = Reason("cannot write", temp_, GetLastError());
        return false;
      }
      bytes.remove_prefix(written);
    }
    return true;
  }
  bool Commit() override {
    if (!FlushFileBuffers(h_)) {
      error_ = Reason("cannot flush", temp_, GetLastError());
      return false;
    }
    // The handle is cleared so the destructor does not close it again. If the move fails, the
    // destructor deletes the side file.
    CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    if (!MoveFileExA(temp_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error_ = Reason("cannot replace", target_, GetLastError());
      return false;
    }
    committed_ = true;
    return true;
  }
  std::string Error() const override { return error_; }

 private:
  HANDLE h_;
  std::string temp_, target_, error_;
  bool committed_ = false;
};

class Win32FileSystem final : public FileSystem {
 public:
  bool ReadWhole(const std::string& path, const std::function<char*(uint64_t)>& allocate,
                 std::string& error) override {
    // Others may keep writing; only the size found below is read.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      error = Reason("cannot open", path, GetLastError());
      return false;
    }
    // Closes the handle on every return below.
    struct Closer {
      HANDLE h;
      ~Closer() { CloseHandle(h); }
    } closer{h};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) {
      error = Reason("cannot read", path, GetLastError());
      return false;
    }
    const uint64_t total = static_cast<uint64_t>(size.QuadPart);
    // allocate is called once, with the full size, before any read.
    char* out = allocate(total);
    uint64_t got = 0;
    while (got < total) {
      DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(total - got, 1u << 26));
      DWORD read = 0;
      if (!ReadFile(h, out + got, chunk, &read, nullptr)) {
        error = Reason("cannot read", path, GetLastError());
        return false;
      }
      if (read == 0) break;
      got += read;
    }
    if (got != total) {
      error = "cannot read " + path + ": the file was shorter than its size";
      return false;
    }
    return true;
  }

  std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path,
                                                std::string& error) override {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      error = "cannot write " + path + ": it is a directory";
      return nullptr;
    }
    std::string temp = TemporaryPathFor(path);
    // No sharing, and CREATE_ALWAYS overwrites any leftover side file.
    HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      error = Reason("cannot create", temp, GetLastError());
      return nullptr;
    }
    return std::make_unique<Win32Replacement>(h, std::move(temp), path);
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static Win32FileSystem fs;  // stateless
  return fs;
}

}  // namespace chenglan
