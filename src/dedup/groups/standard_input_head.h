// Standard input and pipes cannot be read twice, nor asked their size: to
// tell whether a run with choices fits in memory, their first bytes are read
// ahead, up to a limit. The run then reads each from its start through a file
// system that hands those bytes out first and the rest of the stream after
// them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "system/file_system.h"

namespace chenglan {

class StreamsBegun final : public ForwardingFileSystem {
 public:
  // A stream of the run: its path, and whether it is standard input.
  struct Named {
    std::string path;
    bool standard = false;
  };
  // Reads the streams one after another, up to limit bytes in all and one
  // more: Ended() tells whether every one ended within the limit. Nothing is
  // read of one that cannot be opened; the run then opens it and says why.
  StreamsBegun(FileSystem& inner, std::vector<Named> streams, uint64_t limit);
  bool Ended() const { return ended_; }
  // The bytes read ahead of the stream at path, until it is opened through this.
  std::string_view Head(const std::string& path) const;
  // The bytes read ahead, then the rest, once; later calls open inner's.
  std::unique_ptr<InputFile> OpenStandardInput(std::string& error) override;
  std::unique_ptr<InputFile> OpenStream(const std::string& path, std::string& error) override;

 private:
  struct Begun {
    Named name;
    std::unique_ptr<InputFile> stream;
    std::string head;
  };
  std::unique_ptr<InputFile> HandOut(bool standard, const std::string& path);
  std::vector<Begun> begun_;
  bool ended_ = true;
};

}  // namespace chenglan
