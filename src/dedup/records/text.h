// Texts and the one rule by which they compare; the engine keeps the same order.
#pragma once
#include <cstdint>
#include <string_view>

namespace chenglan {

// Byte-by-byte comparison of two NUL-terminated texts, bytes unsigned; a null
// text equals the empty text. Returns -1, 0 or 1.
int32_t CompareText(const char* a, const char* b);

// The same order for texts held as views without NUL bytes (lines are cut at
// their first NUL, so every line qualifies): a proper prefix is the smaller.
inline int32_t CompareLines(std::string_view a, std::string_view b) {
  int c = a.compare(b);  // char_traits<char>::compare compares as unsigned char
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A text is its bytes up to the first NUL.
inline std::string_view CutAtNul(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

}  // namespace chenglan
