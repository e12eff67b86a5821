// Big blocks of memory for a run's input and its line table, straight from the
// system. Where it offers large pages without privileges they are asked for:
// with 4 KiB pages, the page faults of filling a gigabyte cost more than
// reading it.
#pragma once
#include <cstddef>
#include <utility>

namespace chenglan {

class LargeBlock {
 public:
  LargeBlock() = default;
  // Throws std::bad_alloc when the memory cannot be had. Its content is zero
  // until written, and costs nothing until touched.
  explicit LargeBlock(size_t bytes);
  ~LargeBlock();
  LargeBlock(LargeBlock&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  LargeBlock& operator=(LargeBlock&& other) noexcept {
    LargeBlock gone(std::move(*this));  // frees what this held
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  LargeBlock(const LargeBlock&) = delete;
  LargeBlock& operator=(const LargeBlock&) = delete;

  char* Data() const { return static_cast<char*>(data_); }
  // Takes now, where the system can, the page faults that the first writes
  // to bytes [from, to) would take, without changing a byte: another thread
  // may take them ahead of the one that fills the block.
  void Prefault(size_t from, size_t to) const;
  size_t Size() const { return size_; }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace chenglan
