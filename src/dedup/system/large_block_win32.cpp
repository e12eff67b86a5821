#include <windows.h>

#include <new>

#include "system/large_block.h"

namespace chenglan {

// Large pages on Windows need a privilege that users rarely hold: plain pages.
LargeBlock::LargeBlock(size_t bytes) : size_(bytes) {
  data_ = VirtualAlloc(nullptr, bytes ? bytes : 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (data_ == nullptr) throw std::bad_alloc();
}

// Committed pages cost little at their first touch here: nothing is taken ahead.
void LargeBlock::Prefault(size_t, size_t) const {}

LargeBlock::~LargeBlock() {
  if (data_) VirtualFree(data_, 0, MEM_RELEASE);
}

}  // namespace chenglan
