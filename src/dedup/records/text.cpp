/*
 * Orders NUL-terminated texts by unsigned bytes, with null equal to empty; the loop stops at the
 * first difference or the shared end.
 */
#include "text.h"

namespace chenglan {

int32_t CompareText(const char* a, const char* b) {
  if (a == nullptr) return (b == nullptr || *b == '\0') ? 0 : -1;
  if (b == nullptr) return *a == '\0' ? 0 : 1;
  auto* x = reinterpret_cast<const unsigned char*>(a);
  auto* y = reinterpret_cast<const unsigned char*>(b);
  while (*x != 0 && *x == *y) {
    ++x;
    ++y;
  }
  if (*x == *y) return 0;
  return *x < *y ? -1 : 1;
}

}  // namespace chenglan
