// Another file system with inputs that give at most a few bytes per read, so
// that reads end everywhere (inside a CR LF too), and with a count of the
// scratch files made.
#pragma once
#include <algorithm>
#include <memory>
#include <string>

#include "system/file_system.h"

namespace chenglan::testing {

class ChoppyFileSystem final : public ForwardingFileSystem {
 public:
  // readsOf 0: reads as the inner file system gives them.
  ChoppyFileSystem(FileSystem& inner, size_t readsOf)
      : ForwardingFileSystem(&inner), readsOf_(readsOf) {}
  int scratchFiles = 0;

  std::unique_ptr<InputFile> OpenInput(const std::string& path, std::string& error) override {
    return Chopped(inner_.OpenInput(path, error));
  }
  std::unique_ptr<InputFile> OpenStandardInput(std::string& error) override {
    return Chopped(inner_.OpenStandardInput(error));
  }
  std::unique_ptr<ScratchFile> CreateScratch(const std::string& folder,
                                             std::string& error) override {
    ++scratchFiles;
    return inner_.CreateScratch(folder, error);
  }

 private:
  std::unique_ptr<InputFile> Chopped(std::unique_ptr<InputFile> real) {
    class Choppy final : public InputFile {
     public:
      Choppy(std::unique_ptr<InputFile> real, size_t most) : real_(std::move(real)), most_(most) {}
      uint64_t Size() const override { return real_->Size(); }
      int64_t Read(char* into, size_t n) override { return real_->Read(into, std::min(n, most_)); }
      std::string Error() const override { return real_->Error(); }
      bool Unchanged() override { return real_->Unchanged(); }

     private:
      std::unique_ptr<InputFile> real_;
      size_t most_;
    };
    if (!real || readsOf_ == 0) return real;
    return std::make_unique<Choppy>(std::move(real), readsOf_);
  }

  size_t readsOf_;
};

}  // namespace chenglan::testing
