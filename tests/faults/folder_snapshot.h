// What a folder holds, name by name, with every file's bytes: taken before and
// after a fault, so that a test sees every change, including files it did not
// expect (a partial output, a leftover temporary).
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <ostream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

#include "temp_dir.h"

namespace chenglan::testing {

struct Entry {
  enum class Kind { File, Directory, Link, Special };  // Special: a pipe, a device...
  Kind kind = Kind::File;
  std::string bytes;  // what a file or a link leads to; empty otherwise
  bool operator==(const Entry&) const = default;
  friend void PrintTo(const Entry& e, std::ostream* os) {
    if (e.kind == Kind::Directory || e.kind == Kind::Special) {
      *os << (e.kind == Kind::Directory ? "<directory>" : "<special file>");
      return;
    }
    if (e.kind == Kind::Link) *os << "<link> ";
    if (e.bytes.size() <= 64) {
      *os << ::testing::PrintToString(e.bytes);
    } else {
      *os << e.bytes.size() << " bytes beginning "
          << ::testing::PrintToString(e.bytes.substr(0, 32));
    }
  }
};

// Names are the narrow bytes the program uses (ANSI on Windows), not converted.
using Snapshot = std::map<std::string, Entry>;

inline Entry FileEntry(std::string bytes) { return {Entry::Kind::File, std::move(bytes)}; }
inline Entry DirectoryEntry() { return {Entry::Kind::Directory, {}}; }

// A file's bytes in one read: snapshots hold files of many megabytes.
inline std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Everything under the folder; names inside subfolders are joined with "/".
inline void AddToSnapshot(const std::string& folder, const std::string& prefix,
                          Snapshot& snapshot) {
#ifdef _WIN32
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      snapshot[prefix + name] = DirectoryEntry();
      AddToSnapshot(path, prefix + name + "/", snapshot);
    } else {
      snapshot[prefix + name] = FileEntry(Bytes(path));
    }
  } while (FindNextFileA(h, &found));
  FindClose(h);
#else
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st {};
    ::lstat(path.c_str(), &st);
    if (S_ISDIR(st.st_mode)) {
      snapshot[prefix + name] = DirectoryEntry();
      AddToSnapshot(path, prefix + name + "/", snapshot);
    } else if (S_ISLNK(st.st_mode) || S_ISREG(st.st_mode)) {
      snapshot[prefix + name] = {S_ISLNK(st.st_mode) ? Entry::Kind::Link : Entry::Kind::File,
                                 Bytes(path)};
    } else {
      snapshot[prefix + name] = {Entry::Kind::Special, {}};  // reading it might block
    }
  }
  ::closedir(d);
#endif
}

inline Snapshot TakeSnapshot(const std::string& folder) {
  Snapshot snapshot;
  AddToSnapshot(folder, "", snapshot);
  return snapshot;
}

// Lays the entries out under folder (no links); false when a folder cannot be made.
inline bool MakeEntries(const std::string& folder, const Snapshot& entries) {
  for (const auto& [name, entry] : entries) {  // a folder sorts before what it holds
    const std::string path = folder + "/" + name;
    if (entry.kind == Entry::Kind::Directory) {
      if (!MakeDirectory(path)) return false;
    } else {
      WriteFile(path, entry.bytes);
    }
  }
  return true;
}

}  // namespace chenglan::testing
