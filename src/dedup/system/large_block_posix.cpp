#include <sys/mman.h>

#include <new>

#include "system/large_block.h"

namespace chenglan {

LargeBlock::LargeBlock(size_t bytes) : size_(bytes) {
  void* p = ::mmap(nullptr, bytes ? bytes : 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only advice: a system without transparent huge pages ignores it.
  ::madvise(p, bytes ? bytes : 1, MADV_HUGEPAGE);
#endif
  data_ = p;
}

LargeBlock::~LargeBlock() {
  if (data_) ::munmap(data_, size_ ? size_ : 1);
}

}  // namespace chenglan
