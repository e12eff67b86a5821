// UTF-16 lists as a test writes them: code units in either byte order, and
// with their mark.
#pragma once
#include <string>
#include <string_view>

namespace chenglan::testing {

inline std::string Units(std::u16string_view text, bool bigEndian) {
  std::string bytes;
  for (const char16_t u : text) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}
inline std::string Le(std::u16string_view text) { return "\xFF\xFE" + Units(text, false); }
inline std::string Be(std::u16string_view text) { return "\xFE\xFF" + Units(text, true); }

}  // namespace chenglan::testing
