// A fresh directory per test, removed afterwards, and whole-file helpers.
#pragma once
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace chenglan::testing {

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    static const unsigned stamp = std::random_device{}();
    dir_ = std::filesystem::temp_directory_path() /
           ("chenglan-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // A path inside the directory, as the narrow text the program works with.
  std::string Path(std::string_view name) const {
    return dir_.string() + Separator() + std::string(name);
  }
  const std::filesystem::path& Dir() const { return dir_; }

 private:
  static const char* Separator() {
#ifdef _WIN32
    return "\\";
#else
    return "/";
#endif
  }
  std::filesystem::path dir_;
};

// A second name for a file; false where the system makes none.
inline bool HardLink(const std::string& existing, const std::string& link) {
#ifdef _WIN32
  return CreateHardLinkA(link.c_str(), existing.c_str(), nullptr) != 0;
#else
  return ::link(existing.c_str(), link.c_str()) == 0;
#endif
}

// A symbolic link to target; false where the system makes none (Windows
// gives the right to make them to few users).
inline bool SymbolicLink(const std::string& target, const std::string& link) {
#ifdef _WIN32
  return CreateSymbolicLinkA(link.c_str(), target.c_str(), 0) != 0;
#else
  return ::symlink(target.c_str(), link.c_str()) == 0;
#endif
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names in a folder, sorted: what a run left beside its input and output.
// Narrow (ANSI) names, as the program makes them.
inline std::vector<std::string> NamesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
#ifdef _WIN32
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((dir.string() + "\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
#else
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
#endif
  std::sort(names.begin(), names.end());
  return names;
}

inline void AppendFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Through the same narrow (ANSI) calls as the program, so GBK names mean the same file.
inline bool MakeDirectory(const std::string& path) {
#ifdef _WIN32
  return CreateDirectoryA(path.c_str(), nullptr) != 0;
#else
  return ::mkdir(path.c_str(), 0777) == 0;
#endif
}

inline bool IsDirectory(const std::string& path) {
#ifdef _WIN32
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
#else
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

inline bool Exists(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in.good();
}

}  // namespace chenglan::testing
