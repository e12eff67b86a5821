// Eight bytes of a text as one number: comparing two keys as unsigned numbers
// compares those bytes of the two texts as unsigned bytes, a text's end being
// smaller than any byte (texts hold no NUL).
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace chenglan {

// The bytes of a text that one key holds.
inline constexpr size_t kKeyBytes = sizeof(uint64_t);

inline uint64_t BigEndian(uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(w);
  return w;
}

// 0x80 in every zero byte of w and nowhere else (no carries between bytes).
inline uint64_t ZeroBytes(uint64_t w) {
  constexpr uint64_t k7F = 0x7F7F7F7F7F7F7F7Full;
  return ~(((w & k7F) + k7F) | w | k7F);
}

// Keeps the bytes before the first zero byte (in reading order) and clears the rest.
inline uint64_t ClearFromZeroByte(uint64_t w) {
  const uint64_t zeros = ZeroBytes(w);
  if (zeros == 0) return w;
  const int leading = std::countl_zero(zeros);
  return leading == 0 ? 0 : w & (~uint64_t{0} << (64 - leading));
}

// The key of the text at p; kKeyBytes bytes from p must be readable.
inline uint64_t KeyAt(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, kKeyBytes);
  return ClearFromZeroByte(BigEndian(w));
}

// The key of the text at p that ends at the latest after length bytes; reads no
// further.
inline uint64_t KeyOfBytes(const char* p, size_t length) {
  if (length >= kKeyBytes) return KeyAt(p);
  uint64_t w = 0;
  std::memcpy(&w, p, length);
  return ClearFromZeroByte(BigEndian(w));
}

// Where the first NUL of the eight bytes at p is, 8 when there is none.
inline size_t FirstNul(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, kKeyBytes);
  const uint64_t zeros = ZeroBytes(w);
  if (zeros == 0) return kKeyBytes;
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(zeros) / 8;
  return std::countl_zero(zeros) / 8;
}

// A key whose last byte is zero holds the whole rest of its text: two texts with
// this key are equal. Otherwise the texts may go on.
inline bool KeyEndsText(uint64_t key) { return (key & 0xFF) == 0; }

}  // namespace chenglan
