// The names of the files a run is writing, kept where a signal handler, a
// console control handler or a closing window can remove them: fixed slots of
// pre-built C strings, claimed and freed with atomics, no allocation or lock.
#pragma once
#include <atomic>
#include <string>

#include "system/file_system.h"

namespace chenglan {

class LiveTemporaries final : public TemporaryWatch {
 public:
  int Named(const std::string& path) override;
  void Gone(int token) override;
  // Removes every file named now; async-signal-safe.
  void RemoveAll() noexcept;

 private:
  static constexpr int kSlots = 16;  // runs and their merges at once
  static constexpr size_t kLongest = 4096 + 64;
  struct Slot {
    std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a name
    char path[kLongest];
  };
  static_assert(std::atomic<int>::is_always_lock_free);
  Slot slots_[kSlots];
};

// Removes the file at path with one system call (unlink, DeleteFileA).
void RemoveFileNow(const char* path) noexcept;

}  // namespace chenglan
