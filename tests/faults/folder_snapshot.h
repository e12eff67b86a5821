// What a folder holds, name by name, with every file's bytes: taken before and
// after a fault, so that a test sees every change, including files it did not
// expect (a partial output, a leftover temporary).
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

#include "temp_dir.h"

namespace chenglan::testing {

struct Entry {
  enum class Kind { File, Directory, Link };
  Kind kind = Kind::File;
  std::string bytes;  // what a file or a link leads to; empty for a directory
  bool operator==(const Entry&) const = default;
  friend void PrintTo(const Entry& e, std::ostream* os) {
    if (e.kind == Kind::Directory) {
      *os << "<directory>";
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

// The folder's own entries (not those of its subfolders).
inline Snapshot TakeSnapshot(const std::string& folder) {
  Snapshot snapshot;
#ifdef _WIN32
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return snapshot;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const bool isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    snapshot[name] = isDirectory ? DirectoryEntry() : FileEntry(ReadFile(folder + "\\" + name));
  } while (FindNextFileA(h, &found));
  FindClose(h);
#else
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return snapshot;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st {};
    ::lstat(path.c_str(), &st);
    if (S_ISDIR(st.st_mode)) {
      snapshot[name] = DirectoryEntry();
    } else {
      snapshot[name] = {S_ISLNK(st.st_mode) ? Entry::Kind::Link : Entry::Kind::File, ReadFile(path)};
    }
  }
  ::closedir(d);
#endif
  return snapshot;
}

}  // namespace chenglan::testing
