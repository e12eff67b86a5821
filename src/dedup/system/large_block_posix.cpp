#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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

void LargeBlock::Prefault(size_t from, size_t to) const {
#ifdef MADV_POPULATE_WRITE
  to = std::min(to, size_);
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  from -= from % page;
  // Advice: where it fails, the writes take the faults.
  if (from < to) ::madvise(Data() + from, to - from, MADV_POPULATE_WRITE);
#else
  (void)from;
  (void)to;
#endif
}

LargeBlock::~LargeBlock() {
  if (data_) ::munmap(data_, size_ ? size_ : 1);
}

}  // namespace chenglan
