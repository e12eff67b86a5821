#include <windows.h>

#include <new>

#include "system/large_block.h"

namespace chenglan {

// Large pages on Windows need a privilege that users rarely hold: plain pages.
LargeBlock::LargeBlock(size_t bytes) : size_(bytes) {
  data_ = VirtualAlloc(nullptr, bytes ? bytes : 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (data_ == nullptr) throw std::bad_alloc();
}

LargeBlock::~LargeBlock() {
  if (data_) VirtualFree(data_, 0, MEM_RELEASE);
}

}  // namespace chenglan
