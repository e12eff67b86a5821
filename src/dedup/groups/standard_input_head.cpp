/*
 * Reads the first bytes of standard input and named streams ahead, up to one limit shared by all
 * of them, and keeps each opened stream with its head. A later open of the same stream through
 * this file system returns a BegunInput, which gives the head back and then reads on from the
 * stream. Each stream is handed out this way only once.
 */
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
    // A read never spans both the head and the stream: the call that drains the head can return
    // fewer than n bytes, and the next call goes to the stream.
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

StreamsBegun::StreamsBegun(FileSystem& inner, std::vector<Named> streams, uint64_t limit)
    : ForwardingFileSystem(&inner) {
  uint64_t taken = 0;
  for (Named& name : streams) {
    std::string error;
    Begun begun{std::move(name), nullptr, {}};
    begun.stream = begun.name.standard ? inner.OpenStandardInput(error)
                                       : inner.OpenStream(begun.name.path, error);
    if (!begun.stream) {
      ended_ = false;
      return;
    }
    // Read in blocks that grow with what came, so that a short input costs little.
    size_t block = size_t{64} << 10;
    std::string& head = begun.head;
    bool ended = false;
    for (;;) {
      // In all, one byte past the limit may be read, so a stream longer than the limit can be told
      // from one that ends exactly at it. With limit 100 and nothing taken yet, the first read
      // asks for 101 bytes.
      const uint64_t room = limit + 1 - taken - head.size();
      const size_t n = static_cast<size_t>(std::min<uint64_t>(block, room));
      const size_t before = head.size();
      head.resize(before + n);
      const int64_t r = begun.stream->Read(head.data() + before, n);
      head.resize(before + static_cast<size_t>(std::max<int64_t>(r, 0)));
      // Only a read of zero is an end. A failed (negative) read leaves ended false, so Ended()
      // gives false.
      ended = r == 0;
      // A failure is the stream's to tell when the run reads on.
      if (r <= 0 || taken + head.size() > limit) break;
      block = std::min<size_t>(block * 2, size_t{16} << 20);
    }
    taken += head.size();
    // Kept even when the stream did not end, so the run still reads it from its first byte.
    begun_.push_back(std::move(begun));
    if (!ended) {
      ended_ = false;
      return;
    }
  }
}

std::string_view StreamsBegun::Head(const std::string& path) const {
  for (const Begun& begun : begun_) {
    // A stream already handed out has no stream left here, so its head is no longer given.
    if (begun.stream && begun.name.path == path) return begun.head;
  }
  return {};
}

std::unique_ptr<InputFile> StreamsBegun::HandOut(bool standard, const std::string& path) {
  for (Begun& begun : begun_) {
    if (!begun.stream || begun.name.standard != standard || (!standard && begun.name.path != path))
      continue;
    // Both are moved out, so a second open of this stream finds nothing here and goes to inner.
    return std::make_unique<BegunInput>(std::move(begun.head), std::move(begun.stream));
  }
  return nullptr;
}

std::unique_ptr<InputFile> StreamsBegun::OpenStandardInput(std::string& error) {
  if (auto begun = HandOut(true, {})) return begun;
  return inner_.OpenStandardInput(error);
}

std::unique_ptr<InputFile> StreamsBegun::OpenStream(const std::string& path, std::string& error) {
  if (auto begun = HandOut(false, path)) return begun;
  return inner_.OpenStream(path, error);
}

}  // namespace chenglan
