#include <windows.h>

#include <algorithm>
#include <vector>

#include "system/file_system.h"
#include "system/new_name.h"
#include "system/path_parts.h"
#include "system/system_error.h"
#include "system/wide_name_win32.h"

namespace chenglan {
namespace {

std::string Reason(const char* what, const std::string& path, DWORD err) {
  return SystemFailure(what, path, err);
}

// What a try to create a file gave, GetLastError() kept in err for the message.
Creation Tried(bool made, DWORD& err) {
  if (made) return Creation::Made;
  err = GetLastError();
  return err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS ? Creation::NameTaken
                                                                 : Creation::Failed;
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {.known = true,
          .volume = info.dwVolumeSerialNumber,
          .index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// A symbolic link itself, not what it leads to; other reparse points (cloud
// placeholders, deduplicated files) are files like any other.
bool IsSymbolicLink(const std::string& path) {
  WIN32_FIND_DATAW found{};
  const HANDLE h = FindFirstFileW(WideName(path).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         found.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
}

// Marks the file open at h to be deleted by the system when its last handle
// closes (on), or keeps it (off); the handle needs DELETE access.
bool DeletePending(HANDLE h, bool on) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = on ? TRUE : FALSE;
  return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// What ReplaceFile would carry over from an earlier output (its ACL, its
// hidden, system and archive attributes, its creation time), given to the new
// file through its handle; ReplaceFile itself can leave backup files behind
// when it fails. Best effort: a file system without ACLs has none to give.
void TakeIdentityOf(const std::string& earlier, HANDLE h) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(WideName(earlier).c_str(), GetFileExInfoStandard, &data)) return;
  constexpr DWORD kCarried = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  FILE_BASIC_INFO basic{};  // times left 0 stay as they are
  basic.CreationTime.LowPart = data.ftCreationTime.dwLowDateTime;
  basic.CreationTime.HighPart = static_cast<LONG>(data.ftCreationTime.dwHighDateTime);
  basic.FileAttributes = (data.dwFileAttributes & kCarried) ? (data.dwFileAttributes & kCarried)
                                                            : FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
  const std::wstring wide = WideName(earlier);
  DWORD size = 0;
  GetFileSecurityW(wide.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  if (size == 0) return;
  std::vector<char> descriptor(size);
  if (GetFileSecurityW(wide.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size)) {
    SetKernelObjectSecurity(h, DACL_SECURITY_INFORMATION, descriptor.data());
  }
}

// Created new (CREATE_NEW never opens what stands under the name, a link
// included), shared with nobody for reading or writing while written, and
// delete-pending until the move: however the process ends (TerminateProcess,
// Task Manager), the system removes the file with its last handle. The watch
// knows its name until it is moved or removed.
class Win32Replacement final : public ReplacementFile {
 public:
  Win32Replacement(HANDLE h, std::string temp, std::string target, TemporaryWatch* watch, int token)
      : h_(h), temp_(std::move(temp)), target_(std::move(target)), watch_(watch), token_(token) {}
  ~Win32Replacement() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    if (!committed_) DeleteFileW(WideName(temp_).c_str());
    Forget();
  }
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 26));
      DWORD written = 0;
      if (!WriteFile(h_, bytes.data(), chunk, &written, nullptr) || written == 0) {
        error_ = Reason("cannot write", target_, GetLastError());
        return false;
      }
      bytes.remove_prefix(written);
    }
    return true;
  }
  bool Ready() override {
    if (ready_) return true;
    const DWORD attributes = GetFileAttributesW(WideName(target_).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      error_ = "cannot write " + target_ + ": it is a directory";
      return false;
    }
    if (!FlushFileBuffers(h_)) {
      error_ = Reason("cannot flush", target_, GetLastError());
      return false;
    }
    TakeIdentityOf(target_, h_);
    // Kept from here on: only the instant until the move can leave it.
    if (!DeletePending(h_, false)) {
      error_ = Reason("cannot keep", target_, GetLastError());
      return false;
    }
    CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    ready_ = true;
    return true;
  }
  bool Commit() override {
    if (!Ready()) return false;
    if (!MoveFileExW(WideName(temp_).c_str(), WideName(target_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error_ = Reason("cannot replace", target_, GetLastError());
      return false;
    }
    committed_ = true;
    Forget();
    return true;
  }
  std::string Error() const override { return error_; }

 private:
  void Forget() {
    if (watch_ && token_ >= 0) watch_->Gone(token_);
    token_ = -1;
  }
  HANDLE h_;
  std::string temp_, target_, error_;
  TemporaryWatch* watch_;
  int token_;
  bool committed_ = false;
  bool ready_ = false;
};

class Win32Input final : public InputFile {
 public:
  Win32Input(HANDLE h, const BY_HANDLE_FILE_INFORMATION& opened, std::string path)
      : h_(h), opened_(opened), path_(std::move(path)) {}
  ~Win32Input() override { CloseHandle(h_); }
  uint64_t Size() const override {
    return (uint64_t{opened_.nFileSizeHigh} << 32) | opened_.nFileSizeLow;
  }
  FileIdentity Identity() const override { return IdentityOf(opened_); }
  bool Unchanged() override {
    BY_HANDLE_FILE_INFORMATION now{};
    if (!GetFileInformationByHandle(h_, &now)) {
      error_ = Reason("cannot read", path_, GetLastError());
      return false;
    }
    if (now.nFileSizeHigh != opened_.nFileSizeHigh || now.nFileSizeLow != opened_.nFileSizeLow ||
        CompareFileTime(&now.ftLastWriteTime, &opened_.ftLastWriteTime) != 0) {
      error_ = ChangedWhileRead(path_);
      return false;
    }
    return true;
  }
  int64_t Read(char* into, size_t n) override {
    DWORD read = 0;
    if (!ReadFile(h_, into, static_cast<DWORD>(std::min<size_t>(n, 1u << 26)), &read, nullptr)) {
      error_ = Reason("cannot read", path_, GetLastError());
      return -1;
    }
    return read;
  }
  std::string Error() const override { return error_; }

 private:
  HANDLE h_;
  BY_HANDLE_FILE_INFORMATION opened_;
  std::string path_, error_;
};

// A named pipe or a character device, read once: its writer's end is its end.
class Win32Stream final : public InputFile {
 public:
  Win32Stream(HANDLE h, std::string path) : h_(h), path_(std::move(path)) {}
  ~Win32Stream() override { CloseHandle(h_); }
  uint64_t Size() const override { return 0; }
  int64_t Read(char* into, size_t n) override {
    DWORD read = 0;
    if (!ReadFile(h_, into, static_cast<DWORD>(std::min<size_t>(n, 1u << 26)), &read, nullptr)) {
      const DWORD err = GetLastError();
      if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;
      error_ = Reason("cannot read", path_, err);
      return -1;
    }
    return read;
  }
  std::string Error() const override { return error_; }

 private:
  HANDLE h_;
  std::string path_, error_;
};

// Deleted by the system when its handle closes, however the process ends; no
// sharing, so nobody else opens it meanwhile.
class Win32Scratch final : public ScratchFile {
 public:
  Win32Scratch(HANDLE h, std::string folder) : h_(h), folder_(std::move(folder)) {}
  ~Win32Scratch() override { CloseHandle(h_); }
  bool Append(std::string_view bytes) override {
    while (!bytes.empty()) {
      OVERLAPPED at = Offset(end_);
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 26));
      if (!WriteFile(h_, bytes.data(), chunk, &written, &at) || written == 0) {
        error_ = Reason("cannot write a scratch file in", folder_, GetLastError());
        return false;
      }
      bytes.remove_prefix(written);
      end_ += written;
    }
    return true;
  }
  int64_t ReadAt(uint64_t offset, char* into, size_t n) override {
    OVERLAPPED at = Offset(offset);
    DWORD read = 0;
    if (!ReadFile(h_, into, static_cast<DWORD>(std::min<size_t>(n, 1u << 26)), &read, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) return 0;
      error_ = Reason("cannot read a scratch file in", folder_, GetLastError());
      return -1;
    }
    return read;
  }
  std::string Error() const override { return error_; }

 private:
  static OVERLAPPED Offset(uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
  }
  HANDLE h_;
  std::string folder_, error_;
  uint64_t end_ = 0;
};

// Opened for no access at all: only to learn what it is, without waiting on a device.
HANDLE OpenToLook(const std::string& path) {
  return CreateFileW(WideName(path).c_str(), 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

class Win32FileSystem final : public FileSystem {
 public:
  // A regular file; with streams, a named pipe or a character device too.
  static std::unique_ptr<InputFile> Open(const std::string& path, bool streams,
                                         std::string& error) {
    HANDLE h = CreateFileW(WideName(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      error = Reason("cannot open", path, GetLastError());
      return nullptr;
    }
    const DWORD type = GetFileType(h);
    if (streams && (type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR)) {
      return std::make_unique<Win32Stream>(h, path);
    }
    BY_HANDLE_FILE_INFORMATION opened{};
    if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &opened) ||
        (opened.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      error = "cannot read " + path + ": not a regular file";
      CloseHandle(h);
      return nullptr;
    }
    return std::make_unique<Win32Input>(h, opened, path);
  }

  std::unique_ptr<InputFile> OpenInput(const std::string& path, std::string& error) override {
    return Open(path, false, error);
  }

  // A pipe cannot be looked at without taking one of its instances: it is
  // known by its name.
  bool IsStream(const std::string& path) override {
    std::string prefix = path.substr(0, 9);
    for (char& c : prefix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return prefix == "\\\\.\\pipe\\" || prefix == "\\\\?\\pipe\\";
  }

  std::unique_ptr<InputFile> OpenStream(const std::string& path, std::string& error) override {
    return Open(path, true, error);
  }

  std::unique_ptr<ScratchFile> CreateScratch(const std::string& folder,
                                             std::string& error) override {
    const std::string dir = folder.empty() ? "." : folder;
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD err = 0;
    const NewName made = CreateUnderNewName(
        [&dir] { return InFolder(dir, ScratchName()); },
        [&](const std::string& path) {
          h = CreateFileW(
              WideName(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
              nullptr);
          return Tried(h != INVALID_HANDLE_VALUE, err);
        });
    if (made.result == Creation::Made) return std::make_unique<Win32Scratch>(h, dir);
    error = made.result == Creation::NameTaken
                ? ScratchNamesTaken(dir)
                : Reason("cannot create a scratch file in", dir, err);
    return nullptr;
  }

  FileIdentity IdentityAt(const std::string& path) override {
    HANDLE h = OpenToLook(path);
    if (h == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return known ? IdentityOf(info) : FileIdentity{};
  }

  bool CheckOutput(const std::string& path, const FileIdentity& input,
                   std::string& error) override {
    HANDLE h = OpenToLook(path);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD err = GetLastError();
      if (err != ERROR_FILE_NOT_FOUND) {
        error = Reason("cannot write", path, err);
        return false;
      }
      return true;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = GetFileType(h) == FILE_TYPE_DISK;
    const bool known = disk && GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!known) return Refuse(error, path, "not a regular file");
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      return Refuse(error, path, "it is a directory");
    if (IdentityOf(info).SameFile(input)) return Refuse(error, path, "it is the input itself");
    if (IsSymbolicLink(path)) {
      return Refuse(error, path,
                    "it is a symbolic link; name the file it leads to, or write to standard "
                    "output with -o -");
    }
    // The move onto it would fail only after the whole sort.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
      return Refuse(error, path, "it is read-only");
    return true;
  }

  std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path, const FileIdentity&,
                                                std::string& error) override {
    DWORD attributes = GetFileAttributesW(WideName(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      Refuse(error, path, "it is a directory");
      return nullptr;
    }
    const std::string folder = SplitPath(path).folder;
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD err = ERROR_FILE_EXISTS;
    const NewName made = CreateUnderNewName(
        ReplacementName,
        [&](const std::string& name) {
          // Nobody else reads or writes it; deleting is shared, so that an ending
          // (a closed window, a console event) can remove it while it is open.
          h = CreateFileW(WideName(InFolder(folder, name)).c_str(),
                          GENERIC_WRITE | DELETE | WRITE_DAC, FILE_SHARE_DELETE, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
          const Creation tried = Tried(h != INVALID_HANDLE_VALUE, err);
          if (tried == Creation::Made && !DeletePending(h, true)) {
            err = GetLastError();
            CloseHandle(h);
            DeleteFileW(WideName(InFolder(folder, name)).c_str());
            return Creation::Failed;
          }
          return tried;
        },
        watch_, folder);
    if (made.result == Creation::Made) {
      return std::make_unique<Win32Replacement>(h, InFolder(folder, made.name), path, watch_,
                                                made.token);
    }
    error = Reason("cannot write", path, err);
    return nullptr;
  }

  explicit Win32FileSystem(TemporaryWatch* watch = nullptr) : watch_(watch) {}

 private:
  static bool Refuse(std::string& error, const std::string& path, const char* why) {
    error = "cannot write " + path + ": " + why;
    return false;
  }
  TemporaryWatch* watch_;
};

}  // namespace

FileSystem& SystemFileSystem() {
  static Win32FileSystem fs;  // stateless
  return fs;
}

// Windows has no nameless files: its files go with the process by other means.
std::unique_ptr<FileSystem> NewSystemFileSystem(TemporaryWatch* watch, SystemFileOptions) {
  return std::make_unique<Win32FileSystem>(watch);
}

}  // namespace chenglan
