// A file system held in memory: files are strings, replacements land whole.
#pragma once
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "system/file_system.h"

namespace chenglan::testing {

// In-memory file system: files maps paths to contents, replacements land in files only at Commit,
// and standard input and named pipes are each read once across all openings.
class MemoryFileSystem final : public FileSystem {
 public:
  // Paths to contents; outputs committed through BeginReplace land here too.
  std::map<std::string, std::string> files;
  std::string standardInput;     // what standard input holds
  size_t standardInputRead = 0;  // how much of it has been read
  std::string standardOutput;    // what was written to standard output

  class Reader final : public InputFile {
   public:
    // Each Reader holds its own copy made at opening, so later changes to files do not reach it.
    explicit Reader(std::string bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size(); }
    int64_t Read(char* into, size_t n) override {
      // k stops at the end, so at_ never passes the size and a read at the end returns 0.
      const size_t k = std::min(n, bytes_.size() - at_);
      if (k > 0) std::memcpy(into, bytes_.data() + at_, k);
      at_ += k;
      return static_cast<int64_t>(k);
    }
    std::string Error() const override { return {}; }

   private:
    std::string bytes_;
    size_t at_ = 0;
  };

  std::unique_ptr<InputFile> OpenInput(const std::string& path, std::string& error) override {
    auto it = files.find(path);
    // A missing path gives nullptr with the error set.
    if (it == files.end()) {
      error = "cannot open " + path;
      return nullptr;
    }
    return std::make_unique<Reader>(it->second);
  }

  // The folder is ignored; each scratch file is a fresh string of its own.
  std::unique_ptr<ScratchFile> CreateScratch(const std::string&, std::string&) override {
    class Scratch final : public ScratchFile {
     public:
      bool Append(std::string_view bytes) override {
        bytes_ += bytes;
        return true;
      }
      int64_t ReadAt(uint64_t offset, char* into, size_t n) override {
        // Offsets at or past the end read 0 bytes; near the end, a read comes back short.
        if (offset >= bytes_.size()) return 0;
        const size_t k = std::min<size_t>(n, bytes_.size() - static_cast<size_t>(offset));
        std::memcpy(into, bytes_.data() + offset, k);
        return static_cast<int64_t>(k);
      }
      std::string Error() const override { return {}; }
      // A hole reads as zeros, as on a disk: a run read after it was given
      // back is then no run.
      void Release(uint64_t offset, uint64_t size) override {
        if (offset >= bytes_.size()) return;
        const size_t k = std::min<size_t>(size, bytes_.size() - static_cast<size_t>(offset));
        // Zero-fills the range, clipped to the end, in place; the size stays the same, so later
        // offsets still hold.
        bytes_.replace(static_cast<size_t>(offset), k, k, '\0');
      }

     private:
      std::string bytes_;
    };
    return std::make_unique<Scratch>();
  }

  // Every output check passes.
  bool CheckOutput(const std::string&, const FileIdentity&, std::string&) override { return true; }

  std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path, const FileIdentity&,
                                                std::string&) override {
    class Pending final : public ReplacementFile {
     public:
      Pending(MemoryFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
      // Writes gather in bytes_; files is untouched until Commit, and a Pending that is never
      // committed changes nothing.
      bool Write(std::string_view bytes) override {
        bytes_ += bytes;
        return true;
      }
      bool Commit() override {
        // Creates or replaces the whole entry at once.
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

  // As a pipe: what one opening has read, no later one reads again.
  class Stream final : public InputFile {
   public:
    // Holds references to the shared text and counter, so a second opening starts where the first
    // one stopped.
    Stream(const std::string& bytes, size_t& read) : bytes_(bytes), read_(read) {}
    uint64_t Size() const override { return 0; }  // a pipe does not know
    int64_t Read(char* into, size_t n) override {
      // The inner min keeps the remainder from going below zero if read_ is already past the size.
      const size_t k = std::min(n, bytes_.size() - std::min(read_, bytes_.size()));
      if (k > 0) std::memcpy(into, bytes_.data() + read_, k);
      read_ += k;
      return static_cast<int64_t>(k);
    }
    std::string Error() const override { return {}; }

   private:
    const std::string& bytes_;
    size_t& read_;
  };

  std::unique_ptr<InputFile> OpenStandardInput(std::string&) override {
    return std::make_unique<Stream>(standardInput, standardInputRead);
  }

  // Named pipes, by path: read once each, as standard input is.
  std::map<std::string, std::string> pipes;
  // OpenStream's pipesRead[path] inserts a 0 entry on a pipe's first opening.
  std::map<std::string, size_t> pipesRead;

  // Only paths in pipes count as streams.
  bool IsStream(const std::string& path) override { return pipes.contains(path); }

  std::unique_ptr<InputFile> OpenStream(const std::string& path, std::string& error) override {
    const auto it = pipes.find(path);
    // Other paths open as ordinary files, with the same error on a miss.
    if (it == pipes.end()) return OpenInput(path, error);
    return std::make_unique<Stream>(it->second, pipesRead[path]);
  }

  std::unique_ptr<ReplacementFile> OpenStandardOutput(std::string&) override {
    class Out final : public ReplacementFile {
     public:
      // Out appends straight to standardOutput, so writes show before Commit, which does nothing.
      explicit Out(std::string& to) : to_(to) {}
      bool Write(std::string_view bytes) override {
        to_ += bytes;
        return true;
      }
      bool Commit() override { return true; }
      std::string Error() const override { return {}; }

     private:
      std::string& to_;
    };
    return std::make_unique<Out>(standardOutput);
  }
};

}  // namespace chenglan::testing
