// Records of a run past memory on scratch space: streams of bytes appended in
// blocks to one scratch file, each stream a list of the places its blocks went,
// read back in order and given back to the system as they are read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runs/sorted_runs.h"
#include "system/file_system.h"

namespace chenglan {

struct Extent {
  uint64_t offset = 0;
  uint64_t size = 0;
};

// A scratch file that knows its end. Failures throw ScratchFailure. Threads
// may share it: every call to the file holds lock, which the spaces of one run
// share, so that a file system need not take calls from two threads at once.
class ScratchSpace {
 public:
  ScratchSpace(std::unique_ptr<ScratchFile> file, std::mutex& lock)
      : file_(std::move(file)), lock_(&lock) {}
  // Appends bytes at the end: where they went.
  Extent Append(std::string_view bytes);
  // Up to n bytes from offset, at least one (a read that fails or finds the
  // end throws).
  size_t ReadAt(uint64_t offset, char* into, size_t n);
  // The bytes are never read again: their disk may go back.
  void Release(uint64_t offset, uint64_t size);

 private:
  std::unique_ptr<ScratchFile> file_;
  std::mutex* lock_;
  uint64_t end_ = 0;
};

// One stream of records, gathered in a block and appended when it is full.
class RecordWriter {
 public:
  RecordWriter(ScratchSpace& space, size_t block) : space_(&space), block_(block) {}
  void Put(const void* bytes, size_t n) {
    if (n != 0 && n <= held_.size() - used_) {
      std::memcpy(held_.data() + used_, bytes, n);
      used_ += n;
      bytes_ += n;
      return;
    }
    PutMore(bytes, n);
  }
  // Seven bits to a byte, the low ones first: the small numbers of records
  // (lengths, distances between places) take a byte or two.
  void PutNumber(uint64_t n) {
    unsigned char bytes[10];
    size_t k = 0;
    for (; n >= 0x80; n >>= 7) bytes[k++] = static_cast<unsigned char>(n | 0x80);
    bytes[k++] = static_cast<unsigned char>(n);
    Put(bytes, k);
  }
  void PutText(std::string_view text) {
    PutNumber(text.size());
    Put(text.data(), text.size());
  }
  // Appends what the block holds; the stream's places are then whole.
  void Flush();
  const std::vector<Extent>& Extents() const { return extents_; }
  uint64_t Bytes() const { return bytes_; }

 private:
  void PutMore(const void* bytes, size_t n);
  ScratchSpace* space_;
  size_t block_;
  std::string held_;  // the block, made at the first bytes
  size_t used_ = 0;
  std::vector<Extent> extents_;
  uint64_t bytes_ = 0;
};

// A stream read back in order, in reads of up to buffer bytes; each block
// given back once read when the stream is read for the last time (giveBack).
class RecordReader {
 public:
  RecordReader(ScratchSpace& space, std::vector<Extent> extents, size_t buffer, bool giveBack);
  // n bytes into `into`; false at the stream's end (a record cut short throws).
  bool Get(void* into, size_t n);
  // A number as PutNumber wrote it; false at the stream's end.
  bool GetNumber(uint64_t& n);
  // A text as PutText wrote it.
  void GetText(std::string& text);

  // The bytes read and not yet taken, to be read in place: views into them
  // hold until More.
  std::string_view Window() const { return {buffer_.data() + at_, buffer_.size() - at_}; }
  void Take(size_t n) { at_ += n; }
  // Keeps the bytes not taken and reads more after them, up to at least
  // `least` bytes in all when the stream has them; false when it has no more.
  bool More(size_t least);

 private:
  bool Fill();
  ScratchSpace* space_;
  std::vector<Extent> extents_;
  size_t extent_ = 0;
  uint64_t inExtent_ = 0;  // bytes of the current extent read
  std::string buffer_;
  size_t capacity_;
  bool giveBack_;
  size_t at_ = 0;
};

}  // namespace chenglan
