#include <algorithm>
#include <cstdint>

#include "system/file_system.h"

namespace chenglan {
namespace {

// Where a file that does not tell its size starts; it doubles from there.
constexpr uint64_t kFirstGuess = uint64_t{64} << 10;

bool Fail(std::string& error, const std::string& name, const char* why) {
  error = "cannot read " + name + ": " + why;
  return false;
}

}  // namespace

bool ReadToEnd(InputFile& file, const std::string& name, const GrowingMemory& memory,
               uint64_t& size, std::string& error) {
  const uint64_t told = file.Size();
  uint64_t capacity = told ? told : kFirstGuess;
  char* block = memory(capacity, 0);
  size = 0;
  for (;;) {
    if (size == capacity) {
      if (told != 0) break;  // all it said it holds is read
      capacity *= 2;
      block = memory(capacity, size);
    }
    const uint64_t room = std::min<uint64_t>(capacity - size, SIZE_MAX);
    const int64_t got = file.Read(block + size, static_cast<size_t>(room));
    if (got < 0) {
      error = file.Error();
      return false;
    }
    if (got == 0) break;
    size += static_cast<uint64_t>(got);
  }
  if (size < told) return Fail(error, name, "the file was shorter than its size");
  // A byte past the size it told means it grew while it was read.
  char probe = 0;
  if (told != 0) {
    const int64_t more = file.Read(&probe, 1);
    if (more < 0) {
      error = file.Error();
      return false;
    }
    if (more > 0) {
      error = ChangedWhileRead(name);
      return false;
    }
  }
  if (!file.Unchanged()) {
    error = file.Error();
    return false;
  }
  return true;
}

}  // namespace chenglan
