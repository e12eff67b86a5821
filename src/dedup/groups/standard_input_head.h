// Standard input cannot be read twice, nor asked its size: to tell whether a
// run with choices fits in memory, its first bytes are read ahead, up to a
// limit. The run then reads it from its start through a file system that
// hands those bytes out first and the rest of the stream after them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "system/file_system.h"

namespace chenglan {

class StandardInputBegun final : public ForwardingFileSystem {
 public:
  // Reads up to limit bytes of inner's standard input and one more: Ended()
  // tells whether it ended within the limit. Nothing is read when it cannot
  // be opened; the run then opens it and says why.
  StandardInputBegun(FileSystem& inner, uint64_t limit);
  bool Ended() const { return ended_; }
  // The bytes read ahead, until standard input is opened through this.
  const std::string& Head() const { return head_; }
  // The bytes read ahead, then the rest, once; later calls open inner's.
  std::unique_ptr<InputFile> OpenStandardInput(std::string& error) override;

 private:
  std::unique_ptr<InputFile> stream_;
  std::string head_;
  bool ended_ = false;
};

}  // namespace chenglan
