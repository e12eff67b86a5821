/*
 * Keeps streams of records on one scratch file whose calls all hold the mutex shared by the run.
 * RecordWriter gathers bytes into a block and appends each full block through
 * ScratchSpace::Append, keeping the extents that come back. RecordReader reads those extents back
 * in order through a buffer of at least 64 bytes and, with giveBack, releases each extent once it
 * has been read to its end. Any failing read or write, and any record cut short, throws
 * ScratchFailure. Flush must run before the writer's extents go to a reader, or the last partial
 * block is left out.
 */
#include "groups/group_scratch.h"

#include <algorithm>
#include <cstring>

namespace chenglan {

Extent ScratchSpace::Append(std::string_view bytes) {
  const std::lock_guard<std::mutex> held(*lock_);
  if (!file_->Append(bytes)) throw ScratchFailure(file_->Error());
  // The extent starts at end_, the end before this append; end_ counts only appends made through
  // here.
  const Extent placed{end_, bytes.size()};
  end_ += bytes.size();
  return placed;
}

size_t ScratchSpace::ReadAt(uint64_t offset, char* into, size_t n) {
  const std::lock_guard<std::mutex> held(*lock_);
  const int64_t r = file_->ReadAt(offset, into, n);
  // A zero return means the end came before offset; readers ask only within their own extents, so
  // it throws too.
  if (r <= 0) throw ScratchFailure(r < 0 ? file_->Error() : "scratch space read short");
  return static_cast<size_t>(r);
}

void ScratchSpace::Release(uint64_t offset, uint64_t size) {
  const std::lock_guard<std::mutex> held(*lock_);
  file_->Release(offset, size);
}

void RecordWriter::PutMore(const void* bytes, size_t n) {
  // The block is made on the first bytes; Put's fast path sees an empty held_ and lands here.
  if (held_.empty()) held_.resize(block_);
  const char* p = static_cast<const char*>(bytes);
  bytes_ += n;
  while (n > 0) {
    const size_t take = std::min(block_ - used_, n);
    std::memcpy(held_.data() + used_, p, take);
    used_ += take;
    p += take;
    n -= take;
    // With block_ 4096, used_ 4000 and n 200, 96 bytes fill the block, it is appended, and the
    // other 104 start the next block.
    if (used_ == block_) Flush();
  }
}

void RecordWriter::Flush() {
  if (used_ == 0) return;
  extents_.push_back(space_->Append(std::string_view(held_.data(), used_)));
  used_ = 0;
}

RecordReader::RecordReader(ScratchSpace& space, std::vector<Extent> extents, size_t buffer,
                           bool giveBack)
    : space_(&space),
      extents_(std::move(extents)),
      capacity_(std::max<size_t>(buffer, 64)),
      giveBack_(giveBack) {}

bool RecordReader::Fill() {
  // Dropping the taken bytes moves the rest, so views from Window no longer hold.
  buffer_.erase(0, at_);
  at_ = 0;
  while (extent_ < extents_.size() && buffer_.size() < capacity_) {
    const Extent& e = extents_[extent_];
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(e.size - inExtent_, capacity_ - buffer_.size()));
    const size_t had = buffer_.size();
    buffer_.resize(had + want);
    size_t got = 0;
    // ReadAt may return fewer bytes than asked, so it is called until want is met.
    while (got < want) {
      got += space_->ReadAt(e.offset + inExtent_ + got, buffer_.data() + had + got, want - got);
    }
    inExtent_ += want;
    if (inExtent_ == e.size) {
      if (giveBack_) space_->Release(e.offset, e.size);  // its disk goes back now
      ++extent_;
      inExtent_ = 0;
    }
  }
  return buffer_.size() > 0;
}

bool RecordReader::More(size_t least) {
  // The capacity only grows, so later fills read larger pieces.
  capacity_ = std::max(capacity_, least);
  const size_t had = buffer_.size() - at_;
  Fill();
  return buffer_.size() > had;
}

bool RecordReader::Get(void* into, size_t n) {
  char* to = static_cast<char*>(into);
  size_t done = 0;
  while (done < n) {
    if (at_ == buffer_.size() && !Fill()) {
      if (done == 0) return false;
      throw ScratchFailure("scratch space holds a record cut short");
    }
    const size_t take = std::min(n - done, buffer_.size() - at_);
    std::memcpy(to + done, buffer_.data() + at_, take);
    at_ += take;
    done += take;
  }
  return true;
}

bool RecordReader::GetNumber(uint64_t& n) {
  n = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    unsigned char byte = 0;
    if (at_ < buffer_.size()) {
      byte = static_cast<unsigned char>(buffer_[at_++]);
    } else if (!Get(&byte, 1)) {
      if (shift == 0) return false;
      throw ScratchFailure("scratch space holds a record cut short");
    }
    n |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return true;
  }
  // Ten bytes give 70 bits; a tenth byte with its high bit set means the number is too long.
  throw ScratchFailure("scratch space holds a number too long");
}

void RecordReader::GetText(std::string& text) {
  uint64_t n = 0;
  if (!GetNumber(n)) throw ScratchFailure("scratch space holds a record cut short");
  text.resize(static_cast<size_t>(n));
  if (n > 0 && !Get(text.data(), text.size())) {
    throw ScratchFailure("scratch space holds a record cut short");
  }
}

}  // namespace chenglan
