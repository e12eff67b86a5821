#include "groups/standard_input_head.h"

#include <algorithm>

namespace chenglan {
namespace {

// The bytes read ahead, given back as they are read, then the stream itself:
// its size, identity, failures and changes are the stream's.
class BegunInput final : public InputFile {
 public:
  BegunInput(std::string head, std::unique_ptr<InputFile> rest)
      : head_(std::move(head)), rest_(std::move(rest)) {}
  uint64_t Size() const override { return rest_->Size(); }
  int64_t Read(char* into, size_t n) override {
    if (at_ < head_.size()) {
      const size_t take = std::min(n, head_.size() - at_);
      std::copy_n(head_.data() + at_, take, into);
      at_ += take;
      if (at_ == head_.size()) std::string().swap(head_);  // its memory goes with it
      return static_cast<int64_t>(take);
    }
    return rest_->Read(into, n);
  }
  std::string Error() const override { return rest_->Error(); }
  FileIdentity Identity() const override { return rest_->Identity(); }
  bool Unchanged() override { return rest_->Unchanged(); }

 private:
  std::string head_;
  size_t at_ = 0;
  std::unique_ptr<InputFile> rest_;
};

}  // namespace

StandardInputBegun::StandardInputBegun(FileSystem& inner, uint64_t limit)
    : ForwardingFileSystem(&inner) {
  std::string error;
  stream_ = inner.OpenStandardInput(error);
  if (!stream_) return;
  // Read in blocks that grow with what came, so that a short input costs little.
  size_t block = size_t{64} << 10;
  for (;;) {
    const uint64_t room = limit + 1 - head_.size();
    const size_t n = static_cast<size_t>(std::min<uint64_t>(block, room));
    const size_t before = head_.size();
    head_.resize(before + n);
    const int64_t r = stream_->Read(head_.data() + before, n);
    head_.resize(before + static_cast<size_t>(std::max<int64_t>(r, 0)));
    if (r == 0) ended_ = true;
    // A failure is the stream's to tell when the run reads on.
    if (r <= 0 || head_.size() > limit) return;
    block = std::min<size_t>(block * 2, size_t{16} << 20);
  }
}

std::unique_ptr<InputFile> StandardInputBegun::OpenStandardInput(std::string& error) {
  if (!stream_) return inner_.OpenStandardInput(error);
  return std::make_unique<BegunInput>(std::move(head_), std::move(stream_));
}

}  // namespace chenglan
