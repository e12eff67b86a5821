// The comparison rule written plainly, as the fuzzers' model of CompareText.
#pragma once
#include <string>

namespace chenglan::testing {

inline int ModelCompareText(const std::string& a, const std::string& b) {
  for (size_t i = 0;; ++i) {
    unsigned x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

}  // namespace chenglan::testing
