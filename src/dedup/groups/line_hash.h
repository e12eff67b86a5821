// A 64-bit hash of a line's key, eight bytes at a time: what places a key in
// the table of groups, and a piece past memory. Seeded, so that a piece whose
// keys crowd one place can be spread again under another seed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace chenglan {

inline uint64_t MixBits(uint64_t h) {
  // The finalizer of MurmurHash3: every input bit reaches every output bit.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

inline uint64_t HashKey(const char* p, size_t n, uint64_t seed = 0) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = seed ^ (static_cast<uint64_t>(n) * kMul);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  if (i < n) {
    uint64_t w = 0;  // the last bytes alone: a key is never read past its end
    std::memcpy(&w, p + i, n - i);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  return MixBits(h);
}

}  // namespace chenglan
