// A file system held in memory: files are strings, replacements land whole.
#pragma once
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "file_system.h"

namespace chenglan::testing {

class MemoryFileSystem final : public FileSystem {
 public:
  std::map<std::string, std::string> files;

  bool ReadWhole(const std::string& path, const std::function<char*(uint64_t)>& allocate,
                 std::string& error) override {
    auto it = files.find(path);
    if (it == files.end()) {
      error = "cannot open " + path;
      return false;
    }
    char* out = allocate(it->second.size());
    if (!it->second.empty()) std::memcpy(out, it->second.data(), it->second.size());
    return true;
  }

  std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path, std::string&) override {
    class Pending final : public ReplacementFile {
     public:
      Pending(MemoryFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
      bool Write(std::string_view bytes) override {
        bytes_ += bytes;
        return true;
      }
      bool Commit() override {
        fs_.files[path_] = std::move(bytes_);
        return true;
      }
      std::string Error() const override { return {}; }

     private:
      MemoryFileSystem& fs_;
      std::string path_, bytes_;
    };
    return std::make_unique<Pending>(*this, path);
  }
};

}  // namespace chenglan::testing
