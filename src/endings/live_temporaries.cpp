/*
 * Claims a slot by moving its state from 0 to 1, copies the name in, then publishes it as 2; the
 * slot index is the token, and -1 means too long or all sixteen taken.
 */
#include "live_temporaries.h"

#include <cstring>

namespace chenglan {

int LiveTemporaries::Named(const std::string& path) {
  if (path.size() >= kLongest) return -1;  // the system would not take it either
  for (int i = 0; i < kSlots; ++i) {
    int free = 0;
    if (!slots_[i].state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(slots_[i].path, path.c_str(), path.size() + 1);
    // The release store after the copy pairs with RemoveAll's acquire load, so a handler never
    // removes a half-written name.
    slots_[i].state.store(2, std::memory_order_release);
    return i;
  }
  return -1;
}

void LiveTemporaries::Gone(int token) {
  if (token >= 0 && token < kSlots) slots_[token].state.store(0, std::memory_order_release);
}

void LiveTemporaries::RemoveAll() noexcept {
  for (Slot& slot : slots_) {
    if (slot.state.load(std::memory_order_acquire) == 2) RemoveFileNow(slot.path);
  }
}

}  // namespace chenglan
